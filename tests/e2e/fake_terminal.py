#!/usr/bin/env python3
"""A fake videotex terminal on a pseudo-terminal: it answers the host as the
terminal's documented tables say, and its keyboard sends what a test asks.

Usage: fake_terminal.py LINK RECORD CONTROL MODEL
       fake_terminal.py --check TABLE

LINK becomes a symbolic link to the slave (the editor's COM1); every byte that
arrives on the master is appended to RECORD (created when ready). MODEL is
  1     a terminal that answers nothing of the protocol (a Minitel 1, or
        nothing on the line);
  1B    a Minitel 1B: ENQROM, statuses, routings, speeds 300 to 4800;
  2     a Minitel 2: the same and 9600;
  MODEL@BAUD  that model set to BAUD on its own keys (not 1200 at start).
A reply goes out at the terminal's speed: it is written once the slave's
speed is that speed (the host switched to it), and if the slave stays at
another speed for 300 ms the reply is lost and a byte of rubbish arrives
instead, as a line read at the wrong speed gives.

CONTROL is a FIFO of commands, one a line:
  send HEX      the keyboard sends these bytes (13 41: Envoi)
  parity        the terminal reports a parity error (1A)
  garbage N     N bytes that are no sequence at all
  flood N       N bytes as fast as the master takes them
  hangup        the line goes away: the master is closed, the helper ends

--check runs the answer table (tests/e2e/terminal_answers.txt) against this
terminal's own answers and reports each row that differs.
"""
import os
import random
import select
import sys
import termios
import time

SPEEDS = {300: 0x52, 1200: 0x64, 4800: 0x76, 9600: 0x7F}
RATE_BITS = {1: 75, 2: 300, 4: 1200, 6: 4800, 7: 9600}
MAX_BAUD = {"1": 1200, "1B": 4800, "2": 9600}
IDENT = {"1B": b"\x01Cu<\x04", "2": b"\x01Cv5\x04"}
ROUTING_ON = {0x58: 0x4D, 0x59: 0x42, 0x5A: 0x46, 0x5B: 0x4A}
TERMIOS_BAUD = {getattr(termios, "B%d" % b): b for b in (300, 1200, 2400, 4800, 9600, 19200, 38400)}


class Terminal:
    """The protocol side of the terminal: bytes from the host in, replies out
    with the speed each is sent at."""

    def __init__(self, model):
        self.model = model
        self.speed = SPEEDS[1200]
        self.seq = b""
        self.row, self.col = 1, 1
        self.power_modes()

    def power_modes(self):
        self.function = 0x40
        self.keyboard = 0x40
        self.protocol = 0x43
        self.routing = dict(ROUTING_ON)

    def baud(self):
        return RATE_BITS.get(self.speed & 7, 0)

    def quiet(self):
        return self.protocol & 0x08

    def cursor_moves(self, b):
        if b in (0x0C, 0x1E):
            self.row, self.col = 1, 1
        elif 0x20 <= b < 0x7F:
            self.col += 1
            if self.col > 40:
                self.col = 1
                self.row = self.row % 24 + 1

    def host_byte(self, b):
        """Returns the reply the byte completes (b"" for none)."""
        b &= 0x7F
        if b == 0:
            return b""
        if self.model == "1":
            return b""
        if b == 0x1B:
            self.seq = b"\x1b"
            return b""
        if self.seq[:1] == b"\x1f":
            if b < 0x40:
                self.seq = b""
            else:
                self.seq += bytes([b])
                if len(self.seq) == 3:
                    self.row, self.col = self.seq[1] - 0x40, self.seq[2] - 0x40
                    self.seq = b""
            return b""
        if not self.seq:
            if b == 0x1F:
                self.seq = b"\x1f"
            else:
                self.cursor_moves(b)
            return b""
        if b < 0x20:
            self.seq = b""
            self.cursor_moves(b)
            return b""
        self.seq += bytes([b])
        want = {0x39: 3, 0x3A: 4, 0x3B: 5, 0x61: 2}.get(self.seq[1], 0)
        if want == 0:
            self.seq = b""
            return b""
        if len(self.seq) < want:
            return b""
        seq, self.seq = self.seq, b""
        return self.command(seq)

    def ack(self, reply):
        return b"" if self.quiet() else reply

    def command(self, s):
        kind = s[1]
        if kind == 0x61:
            return bytes([0x1F, 0x40 + self.row, 0x40 + self.col])
        if kind == 0x39:
            x = s[2]
            if x == 0x7B:
                return IDENT[self.model]
            if x == 0x70:
                return b"\x1b\x3a\x71\x40"
            if x == 0x72:
                return bytes([0x1B, 0x3A, 0x73, self.function])
            if x == 0x74:
                return bytes([0x1B, 0x3A, 0x75, self.speed])
            if x == 0x76:
                return bytes([0x1B, 0x3A, 0x77, self.protocol])
            if x == 0x7F:
                self.power_modes()
                return b"\x13\x5e"
            return b""
        if kind == 0x3A:
            x, y = s[2], s[3]
            if x == 0x6B:
                rate = RATE_BITS.get(y & 7, 0)
                if y & 0x40 and RATE_BITS.get((y >> 3) & 7) == rate and 300 <= rate <= MAX_BAUD[self.model]:
                    self.speed = SPEEDS[rate]
                return self.ack(bytes([0x1B, 0x3A, 0x75, self.speed]))
            if x == 0x72 and y == 0x59:
                return bytes([0x1B, 0x3B, 0x73, 0x59, self.keyboard])
            if x == 0x62 and 0x58 <= y <= 0x5B:
                return bytes([0x1B, 0x3B, 0x63, y, self.routing[y]])
            if x in (0x69, 0x6A) and y in (0x43, 0x45):
                bit = 0x02 if y == 0x43 else 0x08
                self.function = self.function | bit if x == 0x69 else self.function & ~bit
                return self.ack(bytes([0x1B, 0x3A, 0x73, self.function]))
            if (x, y) == (0x64, 0x53):
                self.protocol |= 0x08
                return b""
            if (x, y) == (0x65, 0x53):
                self.protocol &= ~0x08
                return bytes([0x1B, 0x3A, 0x77, self.protocol])
            return b""
        x, r, e = s[2], s[3], s[4]
        if x in (0x60, 0x61) and 0x58 <= r <= 0x5B and (0x50 <= e <= 0x53 or 0x58 <= e <= 0x5B):
            bit = 1 << (e & 0x03)
            self.routing[r] = self.routing[r] | bit if x == 0x61 else self.routing[r] & ~bit
            return self.ack(bytes([0x1B, 0x3B, 0x63, r, self.routing[r]]))
        if x in (0x69, 0x6A) and r == 0x59 and e in (0x41, 0x43):
            bit = 0x01 if e == 0x41 else 0x04
            self.keyboard = self.keyboard | bit if x == 0x69 else self.keyboard & ~bit
            return self.ack(bytes([0x1B, 0x3B, 0x73, 0x59, self.keyboard]))
        return b""


def check(table):
    failures = 0
    term, model = None, None
    for n, line in enumerate(open(table), 1):
        if not line.strip() or line.startswith("#"):
            continue
        fields = [f.strip() for f in line.split("|")]
        if fields[0] != model:
            model, term = fields[0], Terminal(fields[0])
        request = bytes.fromhex(fields[1])
        want = b"" if fields[2] == "-" else bytes.fromhex(fields[2])
        got = b"".join(term.host_byte(b) for b in request)
        if got != want or term.baud() != int(fields[3]):
            print("line %d: got %s at %d, want %s at %s" % (n, got.hex(" ") or "-", term.baud(),
                                                           fields[2], fields[3]))
            failures += 1
    return 1 if failures else 0


def slave_baud(slave):
    try:
        return TERMIOS_BAUD.get(termios.tcgetattr(slave)[5], 0)
    except termios.error:
        return 0


def write_all(fd, data):
    while data:
        try:
            n = os.write(fd, data)
        except BlockingIOError:
            select.select([], [fd], [], 0.05)
            continue
        data = data[n:]


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        return check(sys.argv[2])
    if len(sys.argv) != 5:
        sys.stderr.write(__doc__)
        return 2
    link, record, control, model = sys.argv[1:]
    model, _, speed = model.partition("@")
    term = Terminal(model)
    if speed:
        term.speed = SPEEDS[int(speed)]
    master, slave = os.openpty()
    os.set_blocking(master, False)
    tmp = link + ".new"
    if os.path.lexists(tmp):
        os.unlink(tmp)
    os.symlink(os.ttyname(slave), tmp)
    os.replace(tmp, link)
    if not os.path.exists(control):
        os.mkfifo(control)
    ctl = os.open(control, os.O_RDWR | os.O_NONBLOCK)
    out = os.open(record, os.O_WRONLY | os.O_CREAT | os.O_APPEND, 0o644)
    pending = []  # [reply, baud, deadline]
    ctl_buf = b""
    rng = random.Random(1)
    while True:
        readable, _, _ = select.select([master, ctl], [], [], 0.005)
        if master in readable:
            try:
                data = os.read(master, 4096)
            except OSError:
                return 1
            if not data:
                return 0
            os.write(out, data)
            for b in data:
                reply = term.host_byte(b)
                if reply:
                    pending.append([reply, term.baud(), time.monotonic() + 0.3])
        if ctl in readable:
            ctl_buf += os.read(ctl, 4096)
            while b"\n" in ctl_buf:
                line, ctl_buf = ctl_buf.split(b"\n", 1)
                words = line.decode().split()
                if not words:
                    continue
                if words[0] == "send":
                    write_all(master, bytes.fromhex("".join(words[1:])))
                elif words[0] == "parity":
                    write_all(master, b"\x1a")
                elif words[0] == "garbage":
                    write_all(master, bytes(rng.choice((0x1b, 0x13, 0x19, 0x01, 0x1f, 0x7f, 0x3a, 0x9b))
                                            for _ in range(int(words[1]))))
                elif words[0] == "flood":
                    write_all(master, bytes(rng.randrange(256) for _ in range(int(words[1]))))
                elif words[0] == "hangup":
                    os.close(master)
                    return 0
        now = time.monotonic()
        host = slave_baud(slave)
        for p in list(pending):
            if host == p[1]:
                write_all(master, p[0])
                pending.remove(p)
            elif now > p[2]:
                write_all(master, b"\xff")
                pending.remove(p)


if __name__ == "__main__":
    sys.exit(main())
