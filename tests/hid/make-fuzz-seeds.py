#!/usr/bin/env python3
"""Writes the seed inputs of the HID channel fuzzer into fuzz-seeds/.

An input is: the request length (one byte; 0xE0 and above take two more),
the shape byte, the number of records answering INIT, then records of a
control byte and its bytes (see script() in ChannelFuzzer.cpp).
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))


def frame(command, length, data):
    """An initial frame whose channel ID the fuzzer stamps when it is read."""
    return (bytes([0, 0, 0, 0, command, length >> 8, length & 0xFF]) + bytes(data) + bytes(64))[:64]


def on_channel(report, control=0x02):
    return bytes([control]) + report


def run(count, data):
    return bytes([0x04, count]) + (bytes(data) + bytes(59))[:59]


INIT = bytes([0x05, 0x42])  # INIT answered, assigning channel 0x01000042

SEEDS = {
    'serial-answer': bytes([5, 0, 1]) + INIT + on_channel(frame(0xC1, 10, bytes(range(1, 9)) + b'\x90\x00')),
    'init-ignored': bytes([5, 0, 0]) + on_channel(frame(0xC1, 2, b'\x90\x00'), 0x0A),
    'two-frames': bytes([5, 0, 1]) + INIT + on_channel(frame(0xC1, 100, range(57))) + run(1, range(59)),
    'error-frame': bytes([5, 0, 1]) + INIT + on_channel(frame(0xBF, 1, b'\x0b')),
    'two-transactions': bytes([5, 1, 1]) + INIT + on_channel(frame(0xC1, 2, b'\x6a\x82'))
    + bytes([0x45, 0x43]) + on_channel(frame(0xC1, 2, b'\x90\x00'), 0x42),
    'long-request': bytes([0xE1, 0x10, 0x02, 0, 1]) + INIT + on_channel(frame(0xC1, 3, b'\x01\x90\x00')),
    'length-5000': bytes([5, 0, 1]) + INIT + on_channel(frame(0xC1, 5000, bytes(57))) + run(85, range(59)),
    'no-status-word': bytes([5, 8, 1]) + INIT + on_channel(frame(0xC1, 3, b'\x01\x90\x00')),
}

if __name__ == '__main__':
    os.makedirs(os.path.join(HERE, 'fuzz-seeds'), exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(HERE, 'fuzz-seeds', name), 'wb') as out:
            out.write(data)
