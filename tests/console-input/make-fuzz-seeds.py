#!/usr/bin/env python3
"""Writes the seed inputs of the console input fuzzer into fuzz-seeds/.

Each seed is the whole standard input of one session on the keys of
scenario.json: key 1 has PIN 1234 and three credentials, key 2 has PIN 4321,
two PIN retries and two credentials. Together they walk the main roads: the
list, a PIN, the credential list, full IDs, a deletion, wrong PINs, back and
exit, and a few inputs the console must survive.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))


def lines(*items):
    return ''.join(item + '\n' for item in items).encode()


SEEDS = {
    'exit': lines('E'),
    'update-then-exit': lines('U', 'u', 'e'),
    'delete-then-list-again': lines('1', '1234', '2', '1234', 'A', '1234', 'E'),
    'full-ids-then-delete': lines('1', '1234', 'F', 'f', '3', '1234', 'A', '1234', 'B', 'e'),
    'wrong-pin-then-retry': lines('1', '0000', 'T', '1234', 'B', 'E'),
    'wrong-pins-block-pin': lines('2', '0000', 't', '0000', '2', 'E'),
    'three-wrong-pins-in-a-row': lines('1', '1', 'T', '2', 'T', '3', 'T', 'B', 'E'),
    'wrong-pin-at-deletion': lines('1', '1234', '1', '9999', 'A', '1234', 'E'),
    'back-to-other-key': lines('1', '1234', 'B', '2', '4321', 'B', 'E'),
    'delete-every-credential': lines('2', '4321', '1', '4321', 'A', '4321', '1', '4321', 'A', '4321', 'E'),
    'end-at-pin-prompt': lines('1'),
    'end-inside-a-line': lines('1', '1234') + b'2',
    'end-at-deletion-pin': lines('2', '4321', '2'),
    'long-lines': lines('1', '9' * 3000, '1234 ' + 'x' * 1000, 'F' * 500, 'E'),
    'nul-bytes': b'1\x00\n1\n12\x0034\n1\n\x00\nE\n',
    'odd-numbers': lines('0', '3', '99999999999999999999', '-1', ' 1', '1 ', '01', 'E'),
    'carriage-returns': b'1\r\n1234\r\nF\r\nE\r\n',
    'pin-with-spaces': lines('1', '  1234  trailing words', 'B', 'E'),
}

if __name__ == '__main__':
    folder = os.path.join(HERE, 'fuzz-seeds')
    os.makedirs(folder, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(folder, name), 'wb') as out:
            out.write(data)
