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
the program sends to the key; for an ASCII PIN the two are the same bytes.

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


class Region:
    """One mapping of /proc/PID/smaps."""

    def __init__(self, header):
        fields = header.split()
        self.range = fields[0]
        self.start, self.end = (int(x, 16) for x in fields[0].split("-"))
        self.readable = fields[1][0] == "r"
        self.name = fields[5] if len(fields) > 5 else ""
        self.locked = False  # mlock(2)ed: where SecureString keeps its characters


class Hit:
    def __init__(self, secret, region, offset):
        self.secret = secret
        self.region = region
        self.offset = offset

    def __str__(self):
        where = f"{shown(self.secret)} in {self.region.name or 'anonymous'} {self.region.range} at +0x{self.offset:x}"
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
        # /proc/PID/syscall: the number of the system call it is blocked in, then its arguments.
        # read(2) is 0 on x86_64 and 63 on aarch64; its first argument is the descriptor.
        fields = open(f"/proc/{self.process.pid}/syscall").read().split()
        return len(fields) > 1 and fields[0] in ("0", "63") and int(fields[1], 16) == 0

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

    def hits(self, secrets):
        """Every occurrence of each secret in every readable range of the program's memory, and the bytes
        scanned."""
        hits = []
        scanned = 0
        longest = max(len(secret) for secret in secrets)
        with open(f"/proc/{self.process.pid}/mem", "rb", buffering=0) as mem:
            for region in self.regions():
                if not region.readable or region.name.startswith("[vvar") or region.name == "[vsyscall]":
                    continue
                tail = b""
                for offset in range(region.start, region.end, CHUNK):
                    data = tail + os.pread(mem.fileno(), min(CHUNK, region.end - offset), offset)
                    base = offset - len(tail)
                    for secret in secrets:
                        for hit in re.finditer(re.escape(secret), data):
                            if hit.start() + len(secret) > len(tail):
                                hits.append(Hit(secret, region, base + hit.start() - region.start))
                    scanned += len(data) - len(tail)
                    # Keep the last bytes so that a copy across two chunks is seen once.
                    tail = data[-(longest - 1):] if longest > 1 else b""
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


def shown(secret):
    """A PIN as its text (non-ASCII as escapes), a token (32 random bytes) as the start of its hex."""
    try:
        text = secret.decode("utf-8")
        if text.isprintable():
            return ascii(text)
    except UnicodeDecodeError:
        pass
    return f"token {secret.hex().upper()[:12]}..."


def forms(pin):
    """A PIN's bytes as typed and as sent (NFC), once each."""
    return list(dict.fromkeys([pin.encode(), unicodedata.normalize("NFC", pin).encode()]))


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
        # Other secrets that must never be in memory at all: a large blob's contents.
        self.never = []

    def enter_pin(self, prompt, text, on_error=False):
        self.program.wait_for(prompt, on_error)
        self.typed.append(text)
        self.program.type(text)

    def scan(self, where, held=()):
        """Fails on any copy of a PIN typed or a token handed out, but one of each PIN in `held`, as typed:
        the SecureString the program keeps it in for its next step, which must lie on a locked page."""
        tokens = tokens_handed_out(self.token_log)
        pins = list(dict.fromkeys(form for pin in self.typed for form in forms(pin)))
        allowed = {pin.encode() for pin in held}
        hits, scanned = self.program.hits(pins + tokens + self.never)
        counts = ", ".join(f"{ascii(p.decode())}: {sum(h.secret == p for h in hits)}" for p in pins + self.never)
        token_copies = sum(h.secret in tokens for h in hits)
        print(f"{where:<34} {scanned / 1048576:7.1f} MiB scanned; copies {counts}; "
              f"of the {len(tokens)} PIN tokens handed out: {token_copies}")
        for secret in pins + tokens + self.never:
            found = [h for h in hits if h.secret == secret]
            if secret in allowed:
                print(f"    held: {', '.join(str(h) for h in found) or shown(secret) + ' not found'}")
                if len(found) == 1 and found[0].region.locked:
                    continue
                print(f"    expected the held PIN {shown(secret)} once, on a locked page")
                self.failures += 1
                continue
            for hit in found:
                print(f"    {hit}")
            self.failures += len(found)

    def absent_before_typing(self, pins):
        """Whether no PIN to be typed is in memory yet: otherwise a copy found later would prove nothing."""
        hits, _ = self.program.hits([form for pin in pins for form in forms(pin)])
        for hit in hits:
            print(f"before any PIN was typed: {hit}")
        return not hits


def skip_unless_readable(program):
    if not program.may_read_memory():
        program.process.kill()
        print("cannot read the program's memory: run as root to scan it")
        sys.exit(SKIP)
