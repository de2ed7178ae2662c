#!/usr/bin/env python3
"""Keystroke cost, start-up time and peak memory, on a pseudo-terminal.

Drives the real programs on an 80x25 pseudo-terminal as a terminal would: the
key's bytes are written to the master side, and the frame that answers them is
read back. A key's time runs from just before its bytes are written to the
arrival of the last byte of its frame; the frame ends when no byte has come
for QUIET seconds (the quiet wait itself is not counted). Bytes per key are all
the bytes that came back for it.

The same typing runs in vim (`vim -u NONE -N`) in the same run, when vim is
installed, so the two can be put side by side.

vtxview prints one screen and exits: its start-up runs to its last byte, and
its peak memory comes from bench/peak_rss (a process that exits leaves no
/proc entry to read).

usage: keys_bench.py --vtxed PATH [--vtxview PATH --peak-rss PATH] --out FILE.json

vtxed finds its start-up screen and help pages beside its executable.
"""
import argparse
import fcntl
import json
import os
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time
from dataclasses import dataclass, field

ROWS, COLS = 25, 80
QUIET = 0.015          # a frame has ended when nothing came for this long
START_QUIET = 0.25     # the same for the first frame of a program
KEY_TIMEOUT = 2.0      # longest wait for the first byte of a frame
STARTS = 10            # start-ups measured per program

# Keys as an xterm sends them; `ss3` when the program asked for the
# application cursor keys (vim does, with ESC [ ? 1 h).
CSI_ARROWS = {"up": b"\x1b[A", "down": b"\x1b[B", "right": b"\x1b[C", "left": b"\x1b[D"}
SS3_ARROWS = {"up": b"\x1bOA", "down": b"\x1bOB", "right": b"\x1bOC", "left": b"\x1bOD"}
PGDN = b"\x1b[6~"
F9 = b"\x1b[20~"
F8 = b"\x1b[19~"
# In the painter (F8): block keys, '+' and moves over the canvas, each one a
# canvas edit or move and a frame of the painter's screen.
PAINTER_KEYS = [b"q", b"w", b"a", b"s", b"z", b"x", b"+", "right", b"+", "left"] * 20
TYPED = "abcdefghijklmnopqrstuvwx"  # 24 characters a line
TYPED_LINES = 8
MOVES = ["right"] * 10 + ["left"] * 10 + ["down"] * 5 + ["up"] * 5
MOVE_ROUNDS = 7
ENTERS = 100
PGDNS = 50


@dataclass
class Session:
    pid: int
    fd: int
    ss3: bool = False       # application cursor keys asked for


@dataclass
class KeyStats:
    times: list = field(default_factory=list)   # seconds, one per key
    sizes: list = field(default_factory=list)   # bytes, one per key


def spawn(argv, cwd, env):
    """Starts argv on a new 80x25 pseudo-terminal, which becomes its
    controlling terminal. posix_spawn keeps the harness's own share of the
    start-up small (a fork of Python costs milliseconds)."""
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLS, 0, 0))
    tty = os.ttyname(slave)
    os.close(slave)
    # After setsid, opening the terminal makes it the controlling one.
    actions = [(os.POSIX_SPAWN_OPEN, 0, tty, os.O_RDWR, 0),
               (os.POSIX_SPAWN_DUP2, 0, 1), (os.POSIX_SPAWN_DUP2, 0, 2)]
    here = os.getcwd()
    os.chdir(cwd)
    try:
        pid = os.posix_spawn(argv[0], argv, env, file_actions=actions, setsid=True)
    finally:
        os.chdir(here)
    return Session(pid, master)


def read_frame(s, quiet=QUIET, timeout=KEY_TIMEOUT):
    """Bytes until `quiet` seconds pass without one; (data, time of last byte)."""
    data = bytearray()
    last = None
    deadline = time.perf_counter() + timeout
    while True:
        wait = quiet if last is not None else max(0.0, deadline - time.perf_counter())
        ready, _, _ = select.select([s.fd], [], [], wait)
        if not ready:
            break
        try:
            chunk = os.read(s.fd, 65536)
        except OSError:  # the program has gone: EIO on the master
            break
        if not chunk:
            break
        last = time.perf_counter()
        data += chunk
    if b"\x1b[?1h" in data:
        s.ss3 = True
    if b"\x1b[?1l" in data:
        s.ss3 = False
    return bytes(data), last


def press(s, key, stats=None):
    """Writes one key and reads its frame; with `stats`, records the cost."""
    read_frame(s, quiet=0.002, timeout=0)  # nothing left over from before
    start = time.perf_counter()
    os.write(s.fd, key)
    data, last = read_frame(s)
    if stats is not None:
        stats.times.append((last - start) if last is not None else None)
        stats.sizes.append(len(data))
    return data


def arrow(s, name):
    return (SS3_ARROWS if s.ss3 else CSI_ARROWS)[name]


def peak_rss_kib(s):
    """The process's peak resident set so far (VmHWM). rusage's ru_maxrss
    would also count the forked Python before the exec."""
    try:
        with open(f"/proc/{s.pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def finish(s, quit_keys, pause=0.0):
    for k in quit_keys:
        os.write(s.fd, k)
        time.sleep(pause)
    deadline = time.perf_counter() + 5
    while os.waitpid(s.pid, os.WNOHANG) == (0, 0):
        if time.perf_counter() > deadline:
            os.kill(s.pid, signal.SIGKILL)
            os.waitpid(s.pid, 0)
            break
        time.sleep(0.01)
    os.close(s.fd)


def summary(stats):
    times = [t for t in stats.times if t is not None]
    out = {"keys": len(stats.times), "silent": len(stats.times) - len(times)}
    if times:
        ordered = sorted(times)
        out["median_ms"] = statistics.median(ordered) * 1000
        out["p99_ms"] = ordered[min(len(ordered) - 1, int(0.99 * len(ordered)))] * 1000
    out["bytes_per_key"] = sum(stats.sizes) / len(stats.sizes) if stats.sizes else 0
    return out


def document_lines():
    # 999 lines that begin with a space: the compiler takes them as blank, so
    # Enter sends no codes and the keys measure the editor alone.
    return [f" ligne {n:03d} de la page" for n in range(1, 1000)]


def write_documents(workdir):
    lines = document_lines()
    with open(os.path.join(workdir, "doc.src"), "wb") as f:
        for line in lines:
            f.write(line.encode("ascii").ljust(25)[:25])
    with open(os.path.join(workdir, "doc.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


def run_env():
    env = {k: v for k, v in os.environ.items() if not k.startswith("VTXED_")}
    env["TERM"] = "xterm-256color"
    env.pop("COLORTERM", None)
    return env


def vtxed_keys(vtxed, workdir):
    s = spawn([vtxed], workdir, run_env())
    read_frame(s, quiet=START_QUIET, timeout=5)
    # F9, the name, Enter: the 999-line document is loaded.
    press(s, F9)
    for ch in b"doc":
        press(s, bytes([ch]))
    loaded = press(s, b"\r")
    if b"001" not in loaded:
        raise RuntimeError("vtxed did not show the loaded document")
    typed, moves, enters, pgdns = KeyStats(), KeyStats(), KeyStats(), KeyStats()
    # Typing: over lines 1..8 from position 1, so each stays a blank line.
    for _ in range(TYPED_LINES):
        press(s, arrow(s, "right"))
        for ch in TYPED:
            press(s, ch.encode(), typed)
        press(s, b"\r")
    # Cursor moves within the window (cursor on row 15: five rows either way).
    for _ in range(MOVE_ROUNDS):
        for m in MOVES:
            press(s, arrow(s, m), moves)
    # Enter on the bottom row: every one scrolls the window by a line.
    for _ in range(6):
        press(s, b"\r")
    for _ in range(ENTERS):
        press(s, b"\r", enters)
    for _ in range(PGDNS):
        press(s, PGDN, pgdns)
    painter = KeyStats()
    opened = press(s, F8)
    if "PEINTRE".encode() not in opened:
        raise RuntimeError("F8 did not open the painter")
    for k in PAINTER_KEYS:
        press(s, arrow(s, k) if isinstance(k, str) else k, painter)
    os.write(s.fd, b"\x1b")  # the painter left without a change
    time.sleep(0.2)
    read_frame(s)
    peak = peak_rss_kib(s)
    finish(s, [b"\x1b"])
    return {"peak_rss_kib": peak, "typed": summary(typed), "moves": summary(moves), "enter": summary(enters),
            "pgdn": summary(pgdns), "painter": summary(painter)}


def vim_keys(vim, workdir):
    s = spawn([vim, "-u", "NONE", "-N", "doc.txt"], workdir, run_env())
    read_frame(s, quiet=START_QUIET, timeout=5)
    typed, moves, enters, pgdns = KeyStats(), KeyStats(), KeyStats(), KeyStats()
    # Typing: new lines opened above line 1, each character appended at the
    # end of its line (vim inserts; vtxed overwrites: both draw one cell).
    press(s, b"O")
    for i in range(TYPED_LINES):
        for ch in TYPED:
            press(s, ch.encode(), typed)
        if i + 1 < TYPED_LINES:
            press(s, b"\r")
    # Escape waits for 'timeoutlen' (1 s) before it leaves insert mode.
    os.write(s.fd, b"\x1b")
    time.sleep(1.5)
    read_frame(s)
    press(s, b"j")
    press(s, b"0")
    for _ in range(MOVE_ROUNDS):
        for m in MOVES:
            press(s, arrow(s, m), moves)
    # Normal-mode Enter on the bottom line moves down a line and scrolls.
    press(s, b"L")
    for _ in range(ENTERS):
        press(s, b"\r", enters)
    for _ in range(PGDNS):
        press(s, PGDN, pgdns)
    peak = peak_rss_kib(s)
    finish(s, [b":qa!\r"])
    return {"peak_rss_kib": peak, "typed": summary(typed), "moves": summary(moves), "enter": summary(enters), "pgdn": summary(pgdns)}


def start_once(argv, workdir, quit_keys, pause=0.0):
    """One start: seconds from the start to the end of the first frame, and
    the peak resident set at that moment (KiB)."""
    start = time.perf_counter()
    s = spawn(argv, workdir, run_env())
    data, last = read_frame(s, quiet=START_QUIET, timeout=5)
    if last is None:
        finish(s, quit_keys, pause)
        raise RuntimeError(f"{argv[0]} drew nothing")
    peak = peak_rss_kib(s) or 0
    finish(s, quit_keys, pause)
    return last - start, peak


def startups(programs, workdir):
    """Median start-up of each program, STARTS runs each, interleaved (one
    start of each in turn) so a change in the machine's load falls on all
    of them alike. programs: {name: (argv, quit_keys)}. A program that fails
    is left out of the result, its error under "NAME_error"."""
    times = {name: [] for name in programs}
    peaks = {name: [] for name in programs}
    errors = {}
    for _ in range(STARTS):
        for name, (argv, quit_keys) in programs.items():
            if name in errors:
                continue
            try:
                t, peak = start_once(argv, workdir, quit_keys)
            except (OSError, RuntimeError) as e:
                errors[name] = str(e)
                continue
            times[name].append(t)
            peaks[name].append(peak)
    result = {}
    for name in programs:
        if name in errors:
            result[name + "_error"] = errors[name]
        else:
            result[name] = {"median_ms": statistics.median(times[name]) * 1000, "peak_rss_kib": max(peaks[name]),
                            "runs": STARTS, "interleaved": len(programs) > 1}
    return result


def full_page():
    """A page that writes every cell of rows 1..24: twelve rows of text in
    four colours, twelve rows of mosaics, one colour change a row."""
    out = bytearray(b"\x0c")
    for r in range(1, 25):
        out += bytes([0x1F, 0x40 + r, 0x41, 0x1B, 0x40 + 1 + r % 7])
        if r <= 12:
            out += f"Ligne {r:02d} du texte, suite de la ligne".ljust(40)[:40].encode("ascii")
        else:
            out += b"\x0e" + bytes([0x21 + (r * 7 + c) % 0x3F for c in range(40)]) + b"\x0f"
    return bytes(out)


def oneshot(argv, workdir, helper):
    """A program that draws one screen and exits: median time from the start
    to its last byte, and its peak resident set through the helper."""
    times = []
    for _ in range(STARTS):
        start = time.perf_counter()
        s = spawn(argv, workdir, run_env())
        _, last = read_frame(s, quiet=START_QUIET, timeout=5)
        finish(s, [])
        if last is None:
            raise RuntimeError(f"{argv[0]} drew nothing")
        times.append(last - start)
    out = {"median_ms": statistics.median(times) * 1000, "runs": STARTS, "peak_rss_kib": None}
    if helper:
        peak_file = os.path.join(workdir, "peak.txt")
        s = spawn([helper, peak_file] + argv, workdir, run_env())
        read_frame(s, quiet=START_QUIET, timeout=5)
        finish(s, [])
        with open(peak_file) as f:
            out["peak_rss_kib"] = int(f.read())
        s = spawn([helper, peak_file, "/bin/true"], workdir, run_env())
        read_frame(s, quiet=START_QUIET, timeout=1)
        finish(s, [])
        with open(peak_file) as f:
            out["peak_rss_floor_kib"] = int(f.read())
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--vtxed", required=True)
    ap.add_argument("--vtxview")
    ap.add_argument("--peak-rss", help="bench/peak_rss, for the peak memory of vtxview")
    ap.add_argument("--out", required=True)
    args = ap.parse_args()
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)

    result = {}
    with tempfile.TemporaryDirectory(prefix="vtxed-keys-") as workdir:
        write_documents(workdir)
        vtxed = os.path.abspath(args.vtxed)
        result["vtxed"] = vtxed_keys(vtxed, workdir)
        vim = shutil.which("vim")
        programs = {"vtxed": ([vtxed], [b"\x1b"])}
        if vim:
            # vim is the reference only: a failure there leaves vtxed's figures.
            try:
                result["vim"] = vim_keys(vim, workdir)
                version = subprocess.run([vim, "--version"], capture_output=True, text=True).stdout.splitlines()
                result["vim_version"] = version[0] if version else "vim"
                programs["vim"] = ([vim, "-u", "NONE", "-N", "doc.txt"], [b":qa!\r"])
            except (OSError, RuntimeError) as e:
                result.pop("vim", None)
                result["vim_error"] = str(e)
        starts = startups(programs, workdir)
        if "vtxed_error" in starts:
            raise RuntimeError(starts["vtxed_error"])
        result["vtxed_start"] = starts["vtxed"]
        if "vim" in starts:
            result["vim_start"] = starts["vim"]
        elif "vim_error" in starts:
            result["vim_error"] = starts["vim_error"]
        if args.vtxview and os.path.exists(args.vtxview):
            with open(os.path.join(workdir, "page.vdt"), "wb") as f:
                f.write(full_page())
            helper = os.path.abspath(args.peak_rss) if args.peak_rss else None
            result["vtxview_start"] = oneshot([os.path.abspath(args.vtxview), "page.vdt"], workdir, helper)
    with open(args.out, "w") as f:
        json.dump(result, f, indent=1)


if __name__ == "__main__":
    sys.exit(main())
