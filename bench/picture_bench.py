#!/usr/bin/env python3
"""The preview as a picture, on a pseudo-terminal that answers as a sixel terminal would
(130 x 27 cells of 10 x 20 pixels: the page at scale 1).

- Typed keys while the picture is shown: time from the key to the last byte of its frame
  (QUIET seconds of silence end it), and whether a picture came with it (typing sends no code,
  so none should).
- End on a long page: pictures drawn per second while the codes go out (at most ten are
  wanted), and their bytes.

usage: picture_bench.py --vtxed PATH --out FILE.json
"""
import argparse
import fcntl
import json
import os
import pty
import select
import signal
import statistics
import struct
import sys
import tempfile
import termios
import time

COLS, ROWS, CELL_W, CELL_H = 130, 27, 10, 20
QUIET = 0.015
DA1 = b"\x1b[?62;4c"
END_KEY = b"\x1b[F"
F9 = b"\x1b[20~"
END_SECONDS = 5.0
TYPED = 100


def spawn(vtxed, cwd):
    pid, fd = pty.fork()
    if pid == 0:
        try:
            os.chdir(cwd)
            env = {k: v for k, v in os.environ.items() if not k.startswith("VTXED_") and k != "TMUX"}
            env["TERM"] = "xterm-256color"
            os.execve(vtxed, [vtxed], env)
        finally:
            os._exit(127)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLS, COLS * CELL_W, ROWS * CELL_H))
    return pid, fd


class Reader:
    def __init__(self, fd):
        self.fd = fd
        self.answered = False

    def read(self, quiet, timeout):
        """Bytes until `quiet` seconds pass without one: (data, time of the last byte)."""
        data = bytearray()
        last = None
        deadline = time.perf_counter() + timeout
        while True:
            wait = quiet if last is not None else max(0.0, deadline - time.perf_counter())
            ready, _, _ = select.select([self.fd], [], [], wait)
            if not ready:
                break
            try:
                chunk = os.read(self.fd, 65536)
            except OSError:
                break
            if not chunk:
                break
            last = time.perf_counter()
            data += chunk
            if not self.answered and b"\x1b[c" in data:
                os.write(self.fd, DA1)
                self.answered = True
        return bytes(data), last

    def read_for(self, seconds):
        """Every byte that comes within `seconds`, however steadily it comes."""
        data = bytearray()
        end = time.perf_counter() + seconds
        while True:
            left = end - time.perf_counter()
            if left <= 0:
                return bytes(data)
            ready, _, _ = select.select([self.fd], [], [], left)
            if ready:
                try:
                    chunk = os.read(self.fd, 65536)
                except OSError:
                    return bytes(data)
                if not chunk:
                    return bytes(data)
                data += chunk


def long_page(workdir):
    lines = ["EFFACE"]
    for n in range(1, 200):
        row = 1 + n % 24
        lines += ["POS %02d 01" % row, '"Ligne %03d de la page, ' % n]
    with open(os.path.join(workdir, "long.src"), "wb") as f:
        for line in lines[:999]:
            f.write(line.encode("ascii").ljust(25)[:25])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--vtxed", required=True)
    ap.add_argument("--out", required=True)
    args = ap.parse_args()
    result = {}
    with tempfile.TemporaryDirectory(prefix="vtxed-picture-") as workdir:
        long_page(workdir)
        pid, fd = spawn(os.path.abspath(args.vtxed), workdir)
        r = Reader(fd)
        try:
            first, _ = r.read(0.3, 5)
            # A first picture: the start sends the cursor-on code, then F9 loads the long page.
            os.write(fd, F9)
            r.read(QUIET, 2)
            os.write(fd, b"long\r")
            loaded, _ = r.read(0.3, 2)
            result["first_picture"] = b"\x1bP" in first + loaded
            times, with_picture = [], 0
            for i in range(TYPED):
                r.read(0.002, 0)
                start = time.perf_counter()
                os.write(fd, b"\x1b[C" if i % 2 == 0 else b"\x1b[D")
                data, last = r.read(QUIET, 2)
                if last is not None:
                    times.append(last - start)
                if b"\x1bP" in data:
                    with_picture += 1
            ordered = sorted(times)
            result["keys"] = {"count": TYPED, "median_ms": statistics.median(ordered) * 1000,
                              "p99_ms": ordered[min(len(ordered) - 1, int(0.99 * len(ordered)))] * 1000,
                              "with_picture": with_picture}
            # End: the page goes out at line pace; pictures are counted for END_SECONDS.
            os.write(fd, END_KEY)
            data = r.read_for(END_SECONDS)
            pictures = data.count(b"\x1bP")
            picture_bytes = 0
            at = 0
            while True:
                b = data.find(b"\x1bP", at)
                if b < 0:
                    break
                e = data.find(b"\x1b\\", b)
                if e < 0:
                    break
                picture_bytes += e + 2 - b
                at = e + 2
            result["end"] = {"seconds": END_SECONDS, "pictures": pictures,
                             "pictures_per_s": pictures / END_SECONDS,
                             "picture_bytes_per_s": picture_bytes / END_SECONDS}
            os.write(fd, b"\x1b")  # stops the send
            time.sleep(0.2)
        finally:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
            os.close(fd)
    with open(args.out, "w") as f:
        json.dump(result, f, indent=1)


if __name__ == "__main__":
    sys.exit(main())
