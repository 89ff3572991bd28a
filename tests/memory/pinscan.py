"""What the memory scans share: the simulated program driven through pipes,
stopped where it blocks reading standard input, and its whole readable memory
searched for the PINs typed so far and for every PIN token the simulated key
handed out.

A PIN token is as strong as the PIN while it lives. The scenario is copied
with "tokens" set, so that the key appends each token it hands out to a file
beside it, which is read at every search. The key itself keeps its token only
masked with a random pad (sim/Authenticator.h) and wipes every unmasked copy
after use, so any copy found is one the program or libfido2 kept.

A PIN is searched for as it was typed and in Normalization Form C, the form
the program sends to the key (for an ASCII PIN the two are the same), each in
UTF-8 and in UTF-32, and not only whole: every 8 bytes of its UTF-8 and every
4 code points of its UTF-32, since a copy freed without a wipe keeps all but
its first 16 bytes (the allocator's). Only the pages the program can write are
searched: no copy it makes can be anywhere else.

Reading another process's memory needs ptrace rights over it; the program
makes itself non-dumpable, so only a root caller (CAP_SYS_PTRACE) can look.
Without those rights the scan is skipped (exit status 77).
"""
import fcntl
import json
import os
import re
import select
import subprocess
import struct
import sys
import termios
import time
import unicodedata

SKIP = 77
PATIENCE = 20.0
CHUNK = 1 << 20


def reading_standard_input(pid):
    """Whether the process waits in a read of its standard input. /proc/PID/syscall holds the number of
    the system call it is blocked in (read(2) is 0 on x86_64 and 63 on aarch64), then its arguments,
    the descriptor first."""
    with open(f"/proc/{pid}/syscall") as syscall:
        fields = syscall.read().split()
    return len(fields) > 1 and fields[0] in ("0", "63") and int(fields[1], 16) == 0


class Region:
    """One mapping of /proc/PID/smaps."""

    def __init__(self, header):
        fields = header.split()
        self.range = fields[0]
        self.start, self.end = (int(x, 16) for x in fields[0].split("-"))
        self.readable = fields[1][0] == "r"
        # Only a page the program can write can hold a copy it made: code, read-only data and the
        # libraries' constants cannot, and their bytes would match short pieces by chance.
        self.writable = fields[1][1] == "w"
        self.name = fields[5] if len(fields) > 5 else ""
        self.locked = False  # mlock(2)ed: where SecureString keeps its characters


class Hit:
    """A run of the program's memory that matches one or more adjacent windows of a secret."""

    def __init__(self, labels, region, offset, end):
        self.labels = labels  # the (secret, form) pairs each of its windows belongs to
        self.region = region
        self.offset = offset  # from the region's start
        self.end = end

    def secrets(self):
        return {secret for secret, _ in self.labels}

    def __str__(self):
        secret, form = sorted(self.labels)[0]
        length = self.end - self.offset
        what = f"{shown(secret)}" if form is None else f"{length} bytes of {shown_pin(secret)} ({form})"
        where = f"{what} in {self.region.name or 'anonymous'} {self.region.range} at +0x{self.offset:x}"
        return where + (" (locked page)" if self.region.locked else "")


class Program:
    def __init__(self, command, env=None):
        self.process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, env=env)
        self.shown = b""   # standard output so far
        self.errors = b""  # standard error so far

    def may_read_memory(self):
        try:
            with open(f"/proc/{self.process.pid}/mem", "rb"):
                return True
        except PermissionError:
            return False

    def wait_for(self, text, on_error=False):
        """Collects output until standard output (or error) ends with text, then until the program has read
        all that was typed and blocks reading standard input."""
        deadline = time.monotonic() + PATIENCE
        while not (self.errors if on_error else self.shown).endswith(text):
            left = deadline - time.monotonic()
            if left <= 0:
                raise RuntimeError(f"no {text!r} within {PATIENCE} s; output ends with {self.shown[-300:]!r}, "
                                   f"standard error with {self.errors[-300:]!r}")
            self.collect(left)
        while self.input_pending() or not self.reading_standard_input():
            if time.monotonic() > deadline:
                raise RuntimeError(f"the program does not wait for input after {text!r}")
            time.sleep(0.005)

    def collect(self, timeout):
        streams = [s for s in (self.process.stdout, self.process.stderr) if not s.closed]
        ready, _, _ = select.select(streams, [], [], timeout)
        for stream in ready:
            chunk = os.read(stream.fileno(), 65536)
            if not chunk:
                stream.close()
                if stream is self.process.stdout:
                    raise RuntimeError(f"output ended early: {self.shown[-300:]!r}; "
                                       f"standard error: {self.errors[-300:]!r}")
            elif stream is self.process.stdout:
                self.shown += chunk
            else:
                self.errors += chunk

    def input_pending(self):
        """Bytes typed that the program has not read yet (FIONREAD on the pipe's end)."""
        room = fcntl.ioctl(self.process.stdin.fileno(), termios.FIONREAD, struct.pack("i", 0))
        return struct.unpack("i", room)[0]

    def reading_standard_input(self):
        return reading_standard_input(self.process.pid)

    def type(self, text):
        self.process.stdin.write(text.encode() + b"\n")
        self.process.stdin.flush()

    def regions(self):
        regions = []
        with open(f"/proc/{self.process.pid}/smaps") as smaps:
            for line in smaps:
                if re.match(r"[0-9a-f]+-[0-9a-f]+ ", line):
                    regions.append(Region(line))
                elif line.startswith("VmFlags:") and regions:
                    regions[-1].locked = "lo" in line.split()[1:]
        return regions

    def hits(self, pieces):
        """Every occurrence of the pieces (bytes: the set of (secret, form) pairs each belongs to) in every
        writable range of the program's memory, adjacent pieces of one secret's form joined into one Hit;
        and the bytes scanned. Each piece is looked for with bytes.find, which runs at memory speed; one
        regular expression of all of them would test each alternative at almost every byte."""
        hits = []
        scanned = 0
        if not pieces:
            return hits, scanned
        longest = max(len(piece) for piece in pieces)
        with open(f"/proc/{self.process.pid}/mem", "rb", buffering=0) as mem:
            for region in self.regions():
                if not (region.readable and region.writable) or region.name.startswith("[vvar"):
                    continue
                found = []
                tail = b""
                for offset in range(region.start, region.end, CHUNK):
                    data = tail + os.pread(mem.fileno(), min(CHUNK, region.end - offset), offset)
                    base = offset - len(tail) - region.start
                    for piece, labels in pieces.items():
                        at = data.find(piece)
                        while at >= 0:
                            if at + len(piece) > len(tail):
                                found.append((base + at, base + at + len(piece), frozenset(labels)))
                            at = data.find(piece, at + 1)
                    scanned += len(data) - len(tail)
                    # Keep the last bytes so that a copy across two chunks is seen once.
                    tail = data[-(longest - 1):] if longest > 1 else b""
                hits.extend(joined(found, region))
        return hits, scanned

    def finish(self):
        """Closes standard input and waits for the end, keeping what the program still writes."""
        self.process.stdin.close()
        deadline = time.monotonic() + PATIENCE
        try:
            while not self.process.stdout.closed and time.monotonic() < deadline:
                try:
                    self.collect(deadline - time.monotonic())
                except RuntimeError:
                    break
            self.process.wait(max(0.0, deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            self.process.kill()
            raise
        for stream in (self.process.stdout, self.process.stderr):
            if not stream.closed:
                rest = stream.read()
                if stream is self.process.stdout:
                    self.shown += rest
                else:
                    self.errors += rest


def joined(found, region):
    """Matches that touch or overlap, of one secret's form, as one Hit each."""
    hits = []
    for start, end, labels in sorted(set(found), key=lambda m: (m[0], m[1])):
        last = hits[-1] if hits else None
        if last is not None and last.region is region and start <= last.end and last.labels & labels:
            last.labels = last.labels & labels
            last.end = max(last.end, end)
        else:
            hits.append(Hit(labels, region, start, end))
    return hits


def shown(secret):
    """A PIN as its text (non-ASCII as escapes), a token (32 random bytes) as the start of its hex."""
    if isinstance(secret, str):
        return shown_pin(secret)
    return f"token {secret.hex().upper()[:12]}..."


def shown_pin(pin):
    return ascii(pin)


# A freed heap block loses its first 16 bytes to the allocator's own use (glibc writes its list pointers
# there), and the rest of a PIN's copy stays: so every run of 8 bytes of a PIN's UTF-8 is looked for, not
# the whole PIN alone, and every run of 4 code points (16 bytes) of its UTF-32, starting at a code point
# (8 bytes there are two code points, two small integers side by side, which tables of numbers hold by
# chance: OpenSSL's object identifiers in the heap, for one). A form no longer than its window is looked
# for whole.
UTF8_WINDOW = 8
UTF32_WINDOW, UTF32_STEP = 16, 4
UTF32 = "utf-32-le" if sys.byteorder == "little" else "utf-32-be"


def forms(pin):
    """A PIN's forms, as typed and in Normalization Form C (the form sent to the key), each in UTF-8 and
    in UTF-32 (the code points a normalisation works on), once each: {bytes: name}."""
    out = {}
    nfc = unicodedata.normalize("NFC", pin)
    for text, typed in ((pin, "as typed"), (nfc, "NFC")):
        for codec, name in (("utf-8", "UTF-8"), (UTF32, "UTF-32")):
            out.setdefault(text.encode(codec), f"{name}, {typed}" if nfc != pin else name)
    return out


def windows(data, form):
    size, step = (UTF32_WINDOW, UTF32_STEP) if form.startswith("UTF-32") else (UTF8_WINDOW, 1)
    if len(data) <= size:
        return [data]
    return [data[i:i + size] for i in range(0, len(data) - size + 1, step)]


def pieces_of(pins, tokens):
    """What is searched for: every window of every form of each PIN, each token whole; each piece with the
    (secret, form) pairs it belongs to (form None for a token)."""
    pieces = {}
    for pin in pins:
        for data, form in forms(pin).items():
            for piece in windows(data, form):
                pieces.setdefault(piece, set()).add((pin, form))
    for token in tokens:
        pieces.setdefault(token, set()).add((token, None))
    return pieces


def with_token_log(scenario, folder):
    """A copy of the scenario whose keys append every PIN token they hand out to a file in folder."""
    with open(scenario) as f:
        content = json.load(f)
    content["tokens"] = os.path.join(folder, "tokens.txt")
    copy = os.path.join(folder, "scenario.json")
    with open(copy, "w") as f:
        json.dump(content, f)
    return copy, content["tokens"]


def tokens_handed_out(log):
    try:
        with open(log) as f:
            return [bytes.fromhex(line.strip()) for line in f if line.strip()]
    except FileNotFoundError:
        return []


class Search:
    """The PINs typed so far and the tokens handed out, searched for at each stop."""

    def __init__(self, program, token_log):
        self.program = program
        self.token_log = token_log
        self.typed = []
        self.failures = 0
        self.scans = 0
        self.seconds = 0.0
        # Other secrets, searched for whole like the tokens, that must never be in memory at all: a
        # large blob's contents.
        self.never = []

    def enter_pin(self, prompt, text, on_error=False):
        self.program.wait_for(prompt, on_error)
        self.typed.append(text)
        self.program.type(text)

    def scan(self, where, held=()):
        """Fails on any piece of a PIN typed or on a token handed out, but one whole copy of each PIN in
        `held`, as typed, in UTF-8: the SecureString the program keeps it in for its next step, which must
        lie on a locked page."""
        started = time.monotonic()
        tokens = tokens_handed_out(self.token_log)
        pins = list(dict.fromkeys(self.typed))
        hits, scanned = self.program.hits(pieces_of(pins, tokens + self.never))
        counts = ", ".join(f"{ascii(p)}: {sum(p in h.secrets() for h in hits)}" for p in pins)
        if self.never:
            counts += "; the secrets never to be kept " + ", ".join(
                f"{ascii(n.decode(errors='replace'))}: {sum(n in h.secrets() for h in hits)}" for n in self.never)
        token_copies = sum(bool(h.secrets() & set(tokens)) for h in hits)
        self.seconds += time.monotonic() - started
        self.scans += 1
        print(f"{where:<40} {scanned / 1048576:6.1f} MiB in {time.monotonic() - started:5.2f} s; pieces of the PINs "
              f"{counts}; of the {len(tokens)} PIN tokens handed out: {token_copies}")
        for pin in held:
            whole = pin.encode()
            kept = [h for h in hits if (pin, forms(pin)[whole]) in h.labels and h.end - h.offset == len(whole)]
            print(f"    held: {', '.join(str(h) for h in kept) or shown(pin) + ' not found'}")
            if len(kept) == 1 and kept[0].region.locked:
                hits.remove(kept[0])
            else:
                print(f"    expected the held PIN {shown(pin)} once, whole, on a locked page")
                self.failures += 1
        for hit in hits:
            print(f"    {hit}")
        self.failures += len(hits)

    def absent_before_typing(self, pins):
        """Whether no piece of a PIN to be typed is in memory yet: otherwise a copy found later would prove
        nothing."""
        hits, _ = self.program.hits(pieces_of(pins, []))
        for hit in hits:
            print(f"before any PIN was typed: {hit}")
        return not hits

    def timing(self):
        return f"{self.scans} scans in {self.seconds:.2f} s"


def skip_unless_readable(program):
    if not program.may_read_memory():
        program.process.kill()
        print("cannot read the program's memory: run as root to scan it")
        sys.exit(SKIP)
