#!/usr/bin/env python3
"""Runs end-to-end cases (tests/e2e/cases/*.case by default) against the real
vtxed in tmux, one after the other, each in a fresh directory and a fresh
pane. ctest runs each case file on its own, in parallel.

Usage: run_cases.py path/to/vtxed [file.case ...]
       run_cases.py --steps       (the steps, one a line: name, kind, arguments, meaning)
With E2E_KEEP=1 the cases' directories are kept (and named) for a look; with
E2E_TRACE=1 each step is shown with the time it starts.

A case is a list of steps, one a line; '#' starts a comment line. Before
`start`, the steps set the scene; after it they press keys and check what
came out. Every check polls (up to `timeout` seconds, 10 by default) until it
holds, so no step sleeps for longer than it must.

TEXT arguments are taken to the end of the line; surrounding single quotes
are removed (to keep leading or trailing spaces; double quotes are the text
marker of the source language and stay as they are) and printf %b escapes
apply (\\xNN for any byte). HEX arguments are bytes in hex, spaces allowed.
In every argument ${W} is the case's directory (the program's current
directory), ${PID} the process id of the running vtxed and ${WKEY} the key
that ties a backup copy to a file in ${W} (vtxed-backup-PID-${WKEY}-NAME).

The steps are the table STEPS below; `--steps` lists it.
"""
import difflib
import glob
import json
import os
import re
import resource
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SELF = os.path.abspath(__file__)

KEYS = {
    "F1": "1b4f50", "F2": "1b4f51", "F3": "1b4f52", "F4": "1b4f53", "F5": "1b5b31357e", "F6": "1b5b31377e",
    "F7": "1b5b31387e", "F8": "1b5b31397e", "F9": "1b5b32307e", "F10": "1b5b32317e",
    "Alt-F1": "1b5b313b3350", "Alt-F2": "1b5b313b3351", "Alt-F3": "1b5b313b3352", "Alt-F4": "1b5b313b3353",
    "Alt-F5": "1b5b31353b337e", "Alt-F6": "1b5b31373b337e", "Alt-F7": "1b5b31383b337e",
    "Alt-F8": "1b5b31393b337e", "Alt-F9": "1b5b32303b337e", "Alt-F10": "1b5b32313b337e",
    "Alt-1": "1b31", "Alt-2": "1b32", "Alt-3": "1b33", "Alt-4": "1b34", "Alt-5": "1b35",
    "Alt-6": "1b36", "Alt-7": "1b37", "Alt-8": "1b38", "Alt-9": "1b39", "Alt-0": "1b30",
    "Enter": "0d", "BS": "7f", "Space": "20", "Up": "1b5b41", "Down": "1b5b42", "Right": "1b5b43",
    "Left": "1b5b44", "PgUp": "1b5b357e", "PgDn": "1b5b367e", "Home": "1b5b48", "End": "1b5b46",
    "Ins": "1b5b327e", "Del": "1b5b337e",
}


class CaseFailed(Exception):
    pass


# ---- text arguments -----------------------------------------------------------

def folder_key(path):
    """The key of a folder in the names of the backup copies made of its files:
    the FNV-1a 32 hash of its absolute path, links resolved, in 8 hex digits."""
    h = 2166136261
    for b in os.fsencode(os.path.realpath(path)):
        h = ((h ^ b) * 16777619) & 0xFFFFFFFF
    return "%08x" % h


def to_bytes(s):
    return s.encode("utf-8", "surrogateescape")


def to_text(b):
    return b.decode("utf-8", "surrogateescape")


_SIMPLE_ESCAPES = {"a": b"\a", "b": b"\b", "e": b"\x1b", "E": b"\x1b", "f": b"\f", "n": b"\n", "r": b"\r",
                   "t": b"\t", "v": b"\v", "\\": b"\\"}


def expand_escapes(s, format_string=False):
    """The bytes of `s` with the backslash escapes of printf: those of %b
    (\\0NNN octal), or those of a format string (\\NNN octal)."""
    out = bytearray()
    i = 0
    while i < len(s):
        c = s[i]
        if c != "\\" or i + 1 >= len(s):
            out += to_bytes(c)
            i += 1
            continue
        e = s[i + 1]
        if e in _SIMPLE_ESCAPES:
            out += _SIMPLE_ESCAPES[e]
            i += 2
        elif e == "c" and not format_string:
            break  # %b: nothing more is written
        elif e == '"' and format_string:
            out += b'"'
            i += 2
        elif e == "x" and re.match(r"[0-9A-Fa-f]", s[i + 2:i + 3]):
            digits = re.match(r"[0-9A-Fa-f]{1,2}", s[i + 2:]).group(0)
            out.append(int(digits, 16))
            i += 2 + len(digits)
        elif e in "uU" and re.match(r"[0-9A-Fa-f]", s[i + 2:i + 3]):
            digits = re.match(r"[0-9A-Fa-f]{1,%d}" % (4 if e == "u" else 8), s[i + 2:]).group(0)
            out += chr(int(digits, 16)).encode("utf-8", "surrogatepass")
            i += 2 + len(digits)
        elif (e == "0" and not format_string) or (format_string and e in "01234567"):
            start = i + 2 if not format_string else i + 1
            digits = re.match(r"[0-7]{0,3}", s[start:]).group(0)
            out.append(int(digits or "0", 8) & 0xFF)
            i = start + len(digits)
        else:
            out += to_bytes(c)
            i += 1
    return bytes(out)


def printf_one(fmt, arg):
    """printf FMT ARG for a format holding one conversion (%d, %03d, %s, ...)."""
    out = bytearray()
    pos = 0
    for m in re.finditer(r"%([-+ #0]*\d*(?:\.\d+)?)([diouxXsc%])", fmt):
        out += expand_escapes(fmt[pos:m.start()], format_string=True)
        flags, conv = m.group(1), m.group(2)
        if conv == "%":
            out += b"%"
        elif conv == "s" or conv == "c":
            out += to_bytes(("%" + flags + "s") % (arg if conv == "s" else arg[:1]))
        else:
            out += to_bytes(("%" + flags + ("d" if conv in "iu" else conv)) % int(arg or "0"))
        pos = m.end()
    out += expand_escapes(fmt[pos:], format_string=True)
    return bytes(out)


def record_bytes(data):
    """One 25-byte source record (printf %-25.25s of a command substitution:
    trailing line ends and NUL bytes dropped, then cut or padded)."""
    data = data.replace(b"\0", b"").rstrip(b"\n")
    return data[:25].ljust(25, b" ")


def norm_hex(h):
    return re.sub(r"\s", "", h).lower()


def read_file(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


def file_hex(path):
    data = read_file(path)
    return data.hex() if data is not None else ""


def file_size(path):
    try:
        return os.stat(path).st_size
    except OSError:
        return None


def tty_speed(path):
    """The output speed in baud of a tty, read without taking it as controlling terminal."""
    try:
        fd = os.open(path, os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
    except OSError:
        return ""
    try:
        ospeed = termios.tcgetattr(fd)[5]
    except termios.error:
        return ""
    finally:
        os.close(fd)
    return next((n[1:] for n in dir(termios) if n[0] == "B" and n[1:].isdigit() and getattr(termios, n) == ospeed),
                "?")


def screen_rows(dump):
    """The dump as text, for messages."""
    if dump is None:
        return ""
    lines = []
    for r in range(25):
        row = dump[r * 160:(r + 1) * 160:2]
        lines.append("%2d|" % r + "".join(chr(c) if 32 <= c < 127 else "." for c in row))
    return "\n".join(lines)


def split_args(rest, n):
    """The first n-1 words of `rest` and the rest of it, words parted by
    spaces, tabs or line ends (as the shell's `read -r a b ...` does)."""
    rest = rest.strip(" \t\n")
    parts = re.split(r"[ \t\n]+", rest, maxsplit=n - 1) if rest else []
    return parts + [""] * (n - len(parts))


def words(rest):
    return split_args(rest, 1 + len(re.findall(r"[ \t\n]+", rest.strip(" \t\n"))))


def alive(pid):
    try:
        os.kill(pid, 0)
        return True
    except (OSError, ValueError):
        return False


# ---- one case -----------------------------------------------------------------

class Case:
    def __init__(self, runner, path):
        self.runner = runner
        self.name = os.path.splitext(os.path.basename(path))[0]
        self.path = path
        self.meta = os.path.join(runner.root, self.name + ".meta")
        self.dir = os.path.join(runner.root, self.name)
        self.step = ""
        self.cols, self.rows = 80, 25
        self.limit = 10.0
        self.started = False
        self.helpers = {}  # pid -> Popen: the case's helper processes

    # -- helpers --
    def m(self, name):
        return os.path.join(self.meta, name)

    def d(self, name):
        return os.path.join(self.dir, name)

    def tm(self, *args):
        return self.runner.tm(*args)

    def fail(self, *message):
        text = ["FAIL: %s: %s" % (self.name, self.step), "  " + " ".join(message)]
        if self.tm("has-session", "-t", self.name).returncode == 0:
            text.append("  --- terminal ---")
            text += ["  |" + line for line in self.pane_text().split("\n")[:-1]]
        err = read_file(self.m("err"))
        if err:
            text.append("  --- stderr ---")
            text += ["  |" + line for line in to_text(err).rstrip("\n").split("\n")]
        raise CaseFailed("\n".join(text))

    def poll(self, cond):
        """True once `cond()` holds, False when it still does not after the limit."""
        end = time.monotonic() + self.limit
        while True:
            if cond():
                return True
            if time.monotonic() >= end:
                return False
            time.sleep(0.05)

    def subst(self, s):
        pid = to_text(read_file(self.m("pid")) or b"").strip()
        return s.replace("${W}", self.dir).replace("${PID}", pid).replace("${WKEY}", folder_key(self.dir))

    def text_arg(self, s):
        s = self.subst(s)
        if len(s) >= 2 and s[0] == "'" and s[-1] == "'":
            s = s[1:-1]
        return s

    def text_bytes(self, s):
        return expand_escapes(self.text_arg(s))

    def dump(self):
        return read_file(self.m("dump"))

    def dump_cells(self, row, col, n, attrs):
        d = self.dump() or b""
        off = (row * 80 + col) * 2
        return d[off + attrs:off + 2 * n:2].hex()

    def pane_text(self):
        r = self.tm("capture-pane", "-p", "-t", self.name)
        return to_text(r.stdout) if r.returncode == 0 else ""

    def display(self, fmt):
        return to_text(self.tm("display", "-p", "-t", self.name, fmt).stdout).strip("\n")

    def bell_count(self):
        return (read_file(self.m("pane.raw")) or b"").count(b"\a")

    def vtxed_pid(self):
        text = to_text(read_file(self.m("pid")) or b"").strip()
        return int(text) if text.isdigit() else None

    def send_hex(self, h):
        h = norm_hex(h)
        if h:
            self.tm("send-keys", "-t", self.name, "-H", *[h[i:i + 2] for i in range(0, len(h), 2)])

    def spawn(self, argv, **kw):
        p = subprocess.Popen(argv, **kw)
        self.helpers[p.pid] = p
        return p

    def helper_pid(self, kind, rec):
        text = to_text(read_file(self.m("%s.%s" % (kind, rec))) or b"").strip()
        return int(text) if text.isdigit() else None

    def signal_helper(self, kind, rec, sig, what):
        pid = self.helper_pid(kind, rec)
        try:
            os.kill(pid, sig)
        except (OSError, TypeError):
            self.fail("no %s for %s" % (what, rec))
        return pid

    def helper_ended(self, pid):
        p = self.helpers.get(pid)
        return p.poll() is not None if p is not None else not alive(pid)

    def start_vtxed(self, how=""):
        command = " ".join(shlex.quote(a) for a in
                           [sys.executable, SELF, "--pane", self.meta, self.dir, self.runner.vtxed])
        if self.tm("new-session", "-d", "-s", self.name, "-x", str(self.cols), "-y", str(self.rows),
                   command).returncode != 0:
            self.fail("tmux did not start")
        if self.tm("pipe-pane", "-t", self.name, "-o",
                   "cat >>" + shlex.quote(self.m("pane.raw"))).returncode != 0:
            self.fail("pipe-pane failed")
        open(self.m("go"), "w").close()
        if how == "nowait":
            return
        # A program that ends before its first screen ends the wait at once.
        if not self.poll(lambda: file_size(self.m("dump")) or os.path.exists(self.m("status"))):
            self.fail("no screen dump")
        if not file_size(self.m("dump")):
            self.fail("vtxed ended with status %s before its first screen"
                      % to_text(read_file(self.m("status")) or b"").strip())

    def terminal_given_back(self):
        return self.display("#{alternate_on} #{cursor_flag}") == "0 1"

    # -- the run --
    def run(self):
        os.makedirs(self.m("home"), exist_ok=True)
        os.makedirs(self.dir, exist_ok=True)
        # vtxed gets a HOME of its own (a case may set another): a rescue file
        # that falls back to $HOME stays out of the tester's home directory.
        with open(self.m("env"), "w") as f:
            f.write("HOME=%s\n" % self.m("home"))
        open(self.m("pane.raw"), "w").close()
        t0 = time.monotonic()
        with open(self.path, "rb") as f:
            lines = to_text(f.read()).split("\n")
        if lines and lines[-1] == "":
            lines.pop()
        for num, line in enumerate(lines, 1):
            line = line.lstrip(" \t\n\r\v\f")
            if not line or line.startswith("#"):
                continue
            self.step = "line %d: %s" % (num, line)
            if os.environ.get("E2E_TRACE"):
                t = time.time()
                sys.stderr.write("%s.%03d %s\n" % (time.strftime("%H:%M:%S", time.localtime(t)), t % 1 * 1000,
                                                   self.step))
            self.run_step(line)
        self.step = "end of case"
        if re.search(rb"Sanitizer|runtime error:", read_file(self.m("err")) or b""):
            self.fail("sanitizer report")
        self.tm("kill-session", "-t", self.name)
        self.stop_helpers()
        print("ok   %s (%d s)" % (self.name, time.monotonic() - t0), flush=True)

    def run_step(self, line):
        op, rest = split_args(line, 2)
        step = STEP_TABLE.get(op)
        if step is None:
            self.fail("unknown step '%s'" % op)
        try:
            step.run(self, rest)
        except ValueError as e:  # a number or HEX argument that is none
            self.fail("bad argument: %s" % e)

    def stop_helpers(self):
        try:
            os.chmod(self.dir, os.stat(self.dir).st_mode | 0o200)
        except OSError:
            pass
        for p in self.helpers.values():
            if p.poll() is None:
                p.terminate()
        for p in self.helpers.values():
            try:
                p.wait(timeout=2)
            except subprocess.TimeoutExpired:
                p.kill()
        self.helpers = {}


# ---- the steps ----------------------------------------------------------------
# Each takes the case and the rest of its line. Checks never change what they
# look at.

def scene_size(c, rest):
    cols, rows = split_args(rest, 2)
    c.cols, c.rows = int(cols), int(rows)


def scene_env(c, rest):
    with open(c.m("env"), "ab") as f:
        f.write(to_bytes(c.subst(rest) + "\n"))


def scene_arg(c, rest):
    with open(c.m("args"), "ab") as f:
        f.write(to_bytes(c.text_arg(rest) + "\n"))


def scene_pty(c, rest):
    link, rec = split_args(rest, 2)
    if os.path.exists(c.d(rec)):
        c.fail("record %s is in use: give each pseudo-terminal its own" % rec)
    p = c.spawn([sys.executable, os.path.join(HERE, "pty_line.py"), c.d(link), c.d(rec),
                 c.m("pty.%s.stopped" % rec)])
    with open(c.m("pty." + rec), "w") as f:
        f.write("%d\n" % p.pid)
    if not c.poll(lambda: os.path.exists(c.d(rec))):
        c.fail("pseudo-terminal helper did not start")


def scene_close_pty(c, rest):
    pid = c.signal_helper("pty", rest, signal.SIGTERM, "helper")
    if not c.poll(lambda: c.helper_ended(pid)):
        c.fail("helper did not end")


def scene_stop_pty(c, rest):
    c.signal_helper("pty", rest, signal.SIGUSR1, "helper")
    if not c.poll(lambda: os.path.exists(c.m("pty.%s.stopped" % rest))):
        c.fail("the line's output was not suspended")


def scene_resume_pty(c, rest):
    c.signal_helper("pty", rest, signal.SIGUSR2, "helper")
    if not c.poll(lambda: not os.path.exists(c.m("pty.%s.stopped" % rest))):
        c.fail("the line's output was not resumed")


def scene_minitel(c, rest):
    link, rec, model = split_args(rest, 3)
    if os.path.exists(c.d(rec)):
        c.fail("record %s is in use: give each terminal its own" % rec)
    p = c.spawn([sys.executable, os.path.join(HERE, "fake_terminal.py"), c.d(link), c.d(rec),
                 c.m("minitel.%s.ctl" % rec), model])
    with open(c.m("minitel." + rec), "w") as f:
        f.write("%d\n" % p.pid)
    if not c.poll(lambda: os.path.exists(c.d(rec))):
        c.fail("fake terminal did not start")


def minitel_command(c, rec, line):
    ctl = c.m("minitel.%s.ctl" % rec)
    if not os.path.exists(ctl):
        c.fail("no fake terminal for " + rec)
    fd = os.open(ctl, os.O_WRONLY | os.O_NONBLOCK)
    try:
        os.write(fd, to_bytes(line + "\n"))
    finally:
        os.close(fd)


def scene_minitel_keys(c, rest):
    rec, hexes = split_args(rest, 2)
    minitel_command(c, rec, "send " + hexes)


def scene_minitel_do(c, rest):
    rec, what = split_args(rest, 2)
    minitel_command(c, rec, what)
    if what.split()[0] == "hangup":
        pid = c.helper_pid("minitel", rec)
        if not c.poll(lambda: c.helper_ended(pid)):
            c.fail("fake terminal did not hang up")


def scene_lock(c, rest):
    ready = c.m("lock.%d" % len(c.helpers))
    c.spawn([sys.executable, SELF, "--hold-lock", c.d(rest), ready])
    if not c.poll(lambda: os.path.exists(ready)):
        c.fail("could not lock " + rest)


def scene_fifo(c, rest):
    try:
        os.mkfifo(c.d(rest))
    except OSError:
        c.fail("mkfifo")


def scene_reader(c, rest):
    fifo, rec = split_args(rest, 2)
    with open(c.d(rec), "ab") as out:
        p = c.spawn(["cat", c.d(fifo)], stdout=out)
    with open(c.m("reader." + rec), "w") as f:
        f.write("%d\n" % p.pid)


def scene_close_reader(c, rest):
    c.signal_helper("reader", rest, signal.SIGTERM, "reader")


def put_file(c, rest, mode, record=False):
    name, text = split_args(rest, 2)
    data = c.text_bytes(text)
    with open(c.d(c.subst(name)), mode) as f:
        f.write(record_bytes(data) if record else data)


def scene_file(c, rest):
    if c.started:
        check_file(c, rest)
    else:
        put_file(c, rest, "wb")


def scene_write(c, rest):
    put_file(c, rest, "wb")


def scene_append(c, rest):
    put_file(c, rest, "ab")


def scene_record(c, rest):
    put_file(c, rest, "ab", record=True)


def numbered(c, rest, record):
    name, first, last, fmt = split_args(rest, 4)
    fmt = c.text_arg(fmt)
    with open(c.d(name), "ab") as f:
        for n in range(int(first), int(last) + 1):
            data = printf_one(fmt, str(n))
            f.write(record_bytes(data) if record else data)


def scene_records(c, rest):
    numbered(c, rest, record=True)


def scene_lines(c, rest):
    numbered(c, rest, record=False)


def scene_remove(c, rest):
    try:
        os.unlink(c.d(rest))
    except OSError:
        pass


def scene_mkdir(c, rest):
    try:
        os.makedirs(c.d(rest), exist_ok=True)
    except OSError:
        c.fail("mkdir")


def scene_read_only_dir(c, rest):
    try:
        os.chmod(c.dir, os.stat(c.dir).st_mode & ~0o222)
        open(c.m("no-override"), "w").close()
    except OSError:
        c.fail("chmod")


def scene_ulimit_f(c, rest):
    with open(c.m("ulimit-f"), "w") as f:
        f.write(rest + "\n")


def scene_shell_text(c, rest):
    with open(c.m("shell-text"), "ab") as f:
        f.write(c.text_bytes(rest))


def scene_job_control(c, rest):
    open(c.m("jobs"), "w").close()


def scene_start(c, rest):
    c.started = True
    c.start_vtxed(rest)


def scene_restart(c, rest):
    if not os.path.exists(c.m("status")):
        c.fail("vtxed still runs")
    c.tm("kill-session", "-t", c.name)
    for name in ("go", "status", "dump", "pid", "before", "after"):
        try:
            os.unlink(c.m(name))
        except OSError:
            pass
    open(c.m("pane.raw"), "w").close()
    c.start_vtxed()


def key_type(c, rest):
    c.send_hex(c.text_bytes(rest).hex())


def key_key(c, rest):
    for name in words(rest):
        if name == "Esc":
            time.sleep(0.05)
            c.send_hex("1b")
            time.sleep(0.15)
        elif name in KEYS:
            c.send_hex(KEYS[name])
        else:
            c.fail("unknown key " + name)


def key_hex(c, rest):
    c.send_hex(rest)


def key_resize(c, rest):
    cols, rows = split_args(rest, 2)
    c.tm("resize-window", "-t", c.name, "-x", cols, "-y", rows)


def key_signal(c, rest):
    sig = int(rest) if rest.isdigit() else getattr(signal, "SIG" + rest, None)
    try:
        os.kill(c.vtxed_pid(), sig)
    except (OSError, TypeError):
        c.fail("cannot signal vtxed")


def key_change_stty(c, rest):
    tty = c.display("#{pane_tty}")
    if subprocess.run(["stty", "-F", tty] + words(rest)).returncode != 0:
        c.fail("stty " + rest)
    with open(c.m("before"), "wb") as f:
        f.write(subprocess.run(["stty", "-F", tty, "-g"], capture_output=True).stdout)


def key_fg(c, rest):
    if not os.path.exists(c.m("stopped")):
        c.fail("vtxed is not stopped")
    open(c.m("fg"), "w").close()
    if not c.poll(lambda: not os.path.exists(c.m("stopped"))):
        c.fail("vtxed was not resumed")


def key_close_terminal(c, rest):
    pid = c.vtxed_pid()
    if c.tm("kill-session", "-t", c.name).returncode != 0:
        c.fail("cannot close the terminal")
    if not c.poll(lambda: pid is None or not alive(pid)):
        c.fail("vtxed still runs without its terminal")


def key_sleep(c, rest):
    time.sleep(float(rest))


def key_timeout(c, rest):
    c.limit = float(rest)


def key_snapshot(c, rest):
    if not c.poll(lambda: file_size(c.m("dump"))):
        c.fail("no dump")
    time.sleep(0.2)  # the terminal shows the last frame
    shutil.copyfile(c.m("dump"), c.m("snap." + rest))
    with open(c.m("snap.%s.pane" % rest), "wb") as f:
        f.write(to_bytes(c.pane_text()))


def check_screen(c, rest):
    row, col, text = split_args(rest, 3)
    want = c.text_bytes(text).hex()
    n = len(want) // 2
    if not c.poll(lambda: c.dump_cells(int(row), int(col), n, 0) == want):
        c.fail("row %s col %s: expected '%s', dump has %s" % (row, col, c.text_arg(text),
                                                              c.dump_cells(int(row), int(col), n, 0)),
               screen_rows(c.dump()))


def check_attr(c, rest):
    row, col, n, attr = split_args(rest, 4)
    want = norm_hex(attr) * int(n)
    if not c.poll(lambda: c.dump_cells(int(row), int(col), int(n), 1) == want):
        c.fail("row %s col %s: attributes %s, expected %s x %s" % (row, col, c.dump_cells(int(row), int(col), int(n), 1),
                                                                   n, attr))


def check_cursor(c, rest):
    col, row = split_args(rest, 2)
    if not c.poll(lambda: c.display("#{cursor_x} #{cursor_y}") == "%s %s" % (col, row)):
        c.fail("cursor at %s, expected %s %s" % (c.display("#{cursor_x} #{cursor_y}"), col, row))


def pane_row(c, row):
    lines = c.pane_text().split("\n")
    return lines[row] if 0 <= row < len(lines) else None


def check_pane(c, rest):
    row, text = split_args(rest, 2)
    want = c.text_arg(text)
    if not c.poll(lambda: want in (pane_row(c, int(row)) or "") and pane_row(c, int(row)) is not None):
        c.fail("terminal row %s: no '%s'" % (row, want))


def check_pane_has(c, rest):
    want = c.text_arg(rest)
    if not c.poll(lambda: any(want in line for line in c.pane_text().split("\n")[:-1])):
        c.fail("terminal does not show '%s'" % want)


def check_same_screen(c, rest):
    pane = to_text(read_file(c.m("snap.%s.pane" % rest)) or b"")
    if not c.poll(lambda: c.dump() is not None and c.dump() == read_file(c.m("snap." + rest))
                  and c.pane_text().rstrip("\n") == pane.rstrip("\n")):
        diff = difflib.unified_diff(pane.split("\n"), c.pane_text().split("\n"), lineterm="")
        c.fail("screen differs from snapshot %s: %s" % (rest, "\n".join(list(diff)[:20])))


def check_line(c, rest):
    rec, h = split_args(rest, 2)
    want = norm_hex(h)
    if not c.poll(lambda: file_hex(c.d(rec)) == want):
        c.fail("line %s: got %s, expected %s" % (rec, file_hex(c.d(rec)), want))


def check_line_has(c, rest):
    rec, h = split_args(rest, 2)
    want = bytes.fromhex(norm_hex(h))
    if not c.poll(lambda: want in (read_file(c.d(rec)) or b"")):
        c.fail("line %s: got %s, no %s" % (rec, file_hex(c.d(rec)), want.hex()))


def check_line_speed(c, rest):
    link, baud = split_args(rest, 2)
    if not c.poll(lambda: tty_speed(c.d(link)) == baud):
        c.fail("line %s: speed %s, expected %s" % (link, tty_speed(c.d(link)), baud))


def check_line_min(c, rest):
    rec, n = split_args(rest, 2)
    if not c.poll(lambda: (file_size(c.d(rec)) or 0) >= int(n) and file_size(c.d(rec)) is not None):
        c.fail("line %s: %s bytes, expected %s" % (rec, file_size(c.d(rec)), n))


def check_bells(c, rest):
    if not c.poll(lambda: c.bell_count() >= int(rest)):
        c.fail("%d bells, expected %s" % (c.bell_count(), rest))
    time.sleep(0.3)
    if c.bell_count() != int(rest):
        c.fail("%d bells, expected %s" % (c.bell_count(), rest))


def check_file(c, rest):
    name, text = split_args(rest, 2)
    name = c.subst(name)
    want = c.text_bytes(text)
    if not c.poll(lambda: read_file(c.d(name)) == want):
        c.fail("file %s: %s, expected %s" % (name, file_hex(c.d(name)), want.hex()))


def check_file_same(c, rest):
    a, b = (c.subst(x) for x in split_args(rest, 2))
    if not c.poll(lambda: read_file(c.d(a)) is not None and read_file(c.d(a)) == read_file(c.d(b))):
        c.fail("%s and %s differ: %s and %s bytes" % (a, b, file_size(c.d(a)), file_size(c.d(b))))


def check_file_size(c, rest):
    name, n = split_args(rest, 2)
    name = c.subst(name)
    if not c.poll(lambda: str(file_size(c.d(name))) == n):
        c.fail("file %s: %s bytes, expected %s" % (name, file_size(c.d(name)), n))


def check_file_record(c, rest):
    name, k, text = split_args(rest, 3)
    name = c.subst(name)
    want = record_bytes(c.text_bytes(text))
    got = lambda: (read_file(c.d(name)) or b"")[(int(k) - 1) * 25:int(k) * 25]
    if not c.poll(lambda: got() == want):
        c.fail("record %s of %s: '%s'" % (k, name, to_text(got())))


def check_json_cell(c, rest):
    name, row, col, fields = split_args(rest, 4)
    name = c.subst(name)
    vtxview = os.path.join(os.path.dirname(c.runner.vtxed), "vtxview")
    want = dict(f.split("=", 1) for f in fields.split())

    def cell():
        if not os.path.exists(c.d(name)):
            return None
        out = subprocess.run([vtxview, "--json", c.d(name)], capture_output=True)
        if out.returncode != 0:
            return None
        return json.loads(out.stdout)["rows"][int(row)][int(col) - 1]

    got = {}

    def matches():
        nonlocal got
        got = cell() or {}
        return all(str(got.get(k)) == v for k, v in want.items())

    if not c.poll(matches):
        c.fail("cell %s %s of %s: %s" % (row, col, name, " ".join("%s=%s" % (k, got.get(k)) for k in want)))


def check_no_file(c, rest):
    found = glob.glob(c.subst(rest), root_dir=c.dir)
    if found:
        c.fail("unexpected file: " + " ".join(sorted(found)))


def shown_text(text):
    """A pane's text without the blank rows at its end (their number changes with the size)."""
    return text.rstrip("\n")


def check_pane_as_before(c, rest):
    before = shown_text(to_text(read_file(c.m("pane.before")) or b""))
    cursor = to_text(read_file(c.m("cursor.before")) or b"").strip()
    shown = lambda: (shown_text(c.pane_text()), c.display("#{cursor_x} #{cursor_y}"))
    if not c.poll(lambda: shown() == (before, cursor)):
        text, now = shown()
        diff = difflib.unified_diff(before.split("\n"), text.split("\n"), "before", "after", lineterm="")
        c.fail("the terminal is not as before the start: cursor %s, before %s;" % (now, cursor),
               "\n".join(list(diff)[:30]))


def check_alive(c, rest):
    pid = c.vtxed_pid()
    if pid is None or not alive(pid) or os.path.exists(c.m("status")):
        c.fail("vtxed is not running")


def check_stopped(c, rest, any_terminal=False):
    if not c.poll(lambda: os.path.exists(c.m("stopped"))):
        c.fail("vtxed did not stop")
    if any_terminal:
        return
    if read_file(c.m("before")) != read_file(c.m("stopped.stty")):
        c.fail("stty before '%s' while stopped '%s'" % (to_text(read_file(c.m("before")) or b"").strip(),
                                                         to_text(read_file(c.m("stopped.stty")) or b"").strip()))
    if not c.terminal_given_back():
        c.fail("alternate screen or hidden cursor left while stopped")


def check_stopped_any(c, rest):
    check_stopped(c, rest, any_terminal=True)


def check_alt_screen(c, rest):
    if not c.poll(lambda: c.display("#{alternate_on}") == "1"):
        c.fail("no alternate screen")


def ended_status(c):
    if not c.poll(lambda: os.path.exists(c.m("status"))):
        c.fail("vtxed did not end within %gs" % c.limit)
    return to_text(read_file(c.m("status")) or b"").strip()


def check_exit(c, rest):
    status = ended_status(c)
    if status != rest:
        c.fail("exit status %s, expected %s" % (status, rest))
    before, after = read_file(c.m("before")), read_file(c.m("after"))
    if before is None or before != after:
        c.fail("stty before '%s' after '%s'" % (to_text(before or b"").strip(), to_text(after or b"").strip()))
    if not c.terminal_given_back():
        c.fail("alternate screen or hidden cursor left behind")


def check_ended(c, rest):
    status = ended_status(c)
    if status != rest:
        c.fail("exit status %s, expected %s" % (status, rest))


def check_no_alt(c, rest):
    if b"\x1b[?1049h" in (read_file(c.m("pane.raw")) or b""):
        c.fail("vtxed took the alternate screen")


def check_stderr(c, rest):
    want = to_bytes(c.text_arg(rest))
    if not c.poll(lambda: want in (read_file(c.m("err")) or b"")):
        c.fail("stderr: '%s', expected '%s'" % (to_text(read_file(c.m("err")) or b""), to_text(want)))


class Step:
    def __init__(self, name, kind, args, doc, run):
        self.name, self.kind, self.args, self.doc, self.run = name, kind, args, doc, run


# A scene step sets up what vtxed meets or acts on it (keys, signals, the
# terminal); a check looks, polls until what it expects holds, and fails the
# case at its line otherwise.
SCENE, CHECK = "scene", "check"

STEPS = [
    # The scene.
    Step("size", SCENE, "COLS ROWS", "terminal size at start (default 80 25)", scene_size),
    Step("env", SCENE, "NAME=VALUE", "environment of vtxed (VTXED_COM1 and VTXED_COM2 are unset unless set "
         "here; HOME is a directory of the case's own, outside ${W}, unless set here)", scene_env),
    Step("arg", SCENE, "TEXT", "one more command-line argument of vtxed", scene_arg),
    Step("pty", SCENE, "LINK REC", "a pseudo-terminal (pty_line.py): LINK is a symbolic link to its slave, REC "
         "records what arrives on its master; again later with a new REC: a new device behind the same LINK",
         scene_pty),
    Step("close-pty", SCENE, "REC", "the master of that pseudo-terminal closed", scene_close_pty),
    Step("stop-pty", SCENE, "REC", "its output suspended (tcflow); waits until it is", scene_stop_pty),
    Step("resume-pty", SCENE, "REC", "its output resumed; waits until it is", scene_resume_pty),
    Step("minitel", SCENE, "LINK REC MODEL", "a fake terminal on a pseudo-terminal (fake_terminal.py): LINK is a "
         "symbolic link to its slave, REC records what arrives; MODEL 1 answers nothing, 1B and 2 answer as those "
         "models", scene_minitel),
    Step("minitel-keys", SCENE, "REC HEX", "that terminal's keyboard sends the bytes HEX", scene_minitel_keys),
    Step("minitel-do", SCENE, "REC WHAT", "that terminal misbehaves: parity, garbage N, flood N (bytes), hangup "
         "(waits until the line is gone)", scene_minitel_do),
    Step("lock", SCENE, "PATH", "another process holds an exclusive flock on PATH", scene_lock),
    Step("fifo", SCENE, "NAME", "a FIFO, no reader", scene_fifo),
    Step("reader", SCENE, "FIFO REC", "a reader on the FIFO appending to REC", scene_reader),
    Step("close-reader", SCENE, "REC", "that reader ends", scene_close_reader),
    Step("file", SCENE, "NAME TEXT", "writes a file before `start`; after it, the check that the file holds "
         "exactly TEXT", scene_file),
    Step("write", SCENE, "NAME TEXT", "writes a file, before or after `start` (a file planted while vtxed runs "
         "or between two runs)", scene_write),
    Step("append", SCENE, "NAME TEXT", "appends to a file", scene_append),
    Step("record", SCENE, "NAME TEXT", "appends one 25-byte source record, space-padded", scene_record),
    Step("records", SCENE, "NAME FROM TO FMT", "appends records printf FMT n for n = FROM..TO", scene_records),
    Step("lines", SCENE, "NAME FROM TO FMT", "appends printf FMT n for n = FROM..TO, unpadded", scene_lines),
    Step("remove", SCENE, "NAME", "removes a file or link", scene_remove),
    Step("mkdir", SCENE, "NAME", "makes a directory", scene_mkdir),
    Step("read-only-dir", SCENE, "", "the case's directory loses its write permission (and vtxed runs without "
         "the capabilities that would let root write there all the same)", scene_read_only_dir),
    Step("ulimit-f", SCENE, "BLOCKS", "vtxed may write no file past BLOCKS KiB", scene_ulimit_f),
    Step("shell-text", SCENE, "TEXT", "the terminal shows TEXT (\\n: a line end) when vtxed starts, as the "
         "output of a shell before it", scene_shell_text),
    Step("job-control", SCENE, "", "vtxed runs as a job of its own in the terminal's foreground "
         "(job_control.py), so that it can stop itself and be resumed", scene_job_control),
    Step("start", SCENE, "[nowait]", "starts vtxed (waits for its first screen dump)", scene_start),
    Step("restart", SCENE, "", "once vtxed has ended: a new pane, vtxed started again in the same directory",
         scene_restart),
    # Keys and other acts on the running program.
    Step("type", SCENE, "TEXT", "the bytes of TEXT as typed", key_type),
    Step("key", SCENE, "NAME...", "named keys (F1..F10, Alt-F1.., Alt-1.., Enter, BS, Space, Up, Down, Left, "
         "Right, PgUp, PgDn, Home, End, Ins, Del); Esc goes alone and is followed by a pause", key_key),
    Step("hex", SCENE, "HEX", "raw bytes", key_hex),
    Step("resize", SCENE, "COLS ROWS", "resizes the terminal", key_resize),
    Step("signal", SCENE, "NAME", "sends the signal to vtxed (at once: check the screen first when keys must "
         "have been read)", key_signal),
    Step("change-stty", SCENE, "ARGS", "changes the terminal's settings from outside (stty ARGS, while vtxed is "
         "stopped): they are then the ones vtxed must put back", key_change_stty),
    Step("fg", SCENE, "", "resumes vtxed stopped under job-control (SIGCONT with the terminal given back, as "
         "`fg` does)", key_fg),
    Step("close-terminal", SCENE, "", "the terminal goes away (the tmux pane is killed); waits until vtxed has "
         "ended", key_close_terminal),
    Step("sleep", SCENE, "SECONDS", "a pause (only where nothing can be polled)", key_sleep),
    Step("timeout", SCENE, "SECONDS", "the limit of the following checks", key_timeout),
    Step("snapshot", SCENE, "LABEL", "keeps the screen dump and the pane's text", key_snapshot),
    # Checks.
    Step("screen", CHECK, "ROW COL TEXT", "cells of the screen dump hold TEXT's characters", check_screen),
    Step("attr", CHECK, "ROW COL N HH", "N cells from there have attribute HH", check_attr),
    Step("cursor", CHECK, "COL ROW", "the terminal's cursor stands there (0-based)", check_cursor),
    Step("pane", CHECK, "ROW TEXT", "row ROW of the terminal (0-based) contains TEXT", check_pane),
    Step("pane-has", CHECK, "TEXT", "the terminal shows TEXT somewhere", check_pane_has),
    Step("same-screen", CHECK, "LABEL", "dump and terminal text as at the snapshot", check_same_screen),
    Step("line", CHECK, "REC HEX", "the bytes received are exactly HEX", check_line),
    Step("line-has", CHECK, "REC HEX", "the bytes received contain HEX", check_line_has),
    Step("line-min", CHECK, "REC N", "at least N bytes received", check_line_min),
    Step("line-speed", CHECK, "LINK BAUD", "the output speed of the tty LINK points at", check_line_speed),
    Step("bells", CHECK, "N", "exactly N bells in the terminal output so far", check_bells),
    Step("file-same", CHECK, "NAME1 NAME2", "the two files are identical", check_file_same),
    Step("file-size", CHECK, "NAME N", "the file has N bytes", check_file_size),
    Step("file-record", CHECK, "NAME K TEXT", "record K (from 1) of a source file is TEXT", check_file_record),
    Step("json-cell", CHECK, "NAME ROW COL K=V...", "the code file NAME as `vtxview --json` decodes it: the cell "
         "at ROW (00..24), COL (1..40) has these fields", check_json_cell),
    Step("no-file", CHECK, "GLOB", "no file matches (in the case's directory)", check_no_file),
    Step("pane-as-before", CHECK, "", "the terminal shows what it showed just before vtxed started: the same "
         "text (rows past the end of it blank, whatever the size now), the cursor where it stood",
         check_pane_as_before),
    Step("alive", CHECK, "", "vtxed is still running", check_alive),
    Step("stopped", CHECK, "", "vtxed is stopped (job-control) and has given the terminal back: `stty -g` as "
         "before the start, alternate screen left, cursor shown", check_stopped),
    Step("stopped-any", CHECK, "", "vtxed is stopped, the terminal as it may be", check_stopped_any),
    Step("alt-screen", CHECK, "", "the terminal shows the alternate screen", check_alt_screen),
    Step("exit", CHECK, "STATUS", "vtxed ended with STATUS; `stty -g` as before the start; alternate screen "
         "left, cursor shown", check_exit),
    Step("ended", CHECK, "STATUS", "vtxed ended with STATUS (a kill: the terminal as it may be)", check_ended),
    Step("no-alt", CHECK, "", "vtxed never switched to the alternate screen", check_no_alt),
    Step("stderr", CHECK, "TEXT", "vtxed's standard error contains TEXT", check_stderr),
]


def step_table(steps):
    table = {}
    for s in steps:
        # A name given twice would only ever reach one of its meanings.
        if s.name in table:
            raise SystemExit("run_cases.py: step '%s' is in the table twice" % s.name)
        table[s.name] = s
    return table


STEP_TABLE = step_table(STEPS)


# ---- the runner ---------------------------------------------------------------

class Runner:
    def __init__(self, vtxed):
        self.vtxed = vtxed
        self.sock = "vtxed-cases-%d-%d" % (os.getpid(), int.from_bytes(os.urandom(2), "little"))
        self.root = tempfile.mkdtemp()
        self.case = None

    def tm(self, *args):
        return subprocess.run(["tmux", "-L", self.sock, "-f", "/dev/null"] + list(args), capture_output=True)

    def cleanup(self):
        if self.case is not None:
            self.case.stop_helpers()
        self.tm("kill-server")
        for top, dirs, _ in os.walk(self.root):
            for d in dirs:
                try:
                    path = os.path.join(top, d)
                    os.chmod(path, os.stat(path).st_mode | 0o700)
                except OSError:
                    pass
        if os.environ.get("E2E_KEEP"):
            sys.stderr.write("kept: %s\n" % self.root)
        else:
            shutil.rmtree(self.root, ignore_errors=True)

    def run(self, cases):
        # One server for all the cases: it stays when a case's session goes,
        # so the next case never meets a server still on its way out.
        if self.tm("start-server", ";", "set", "-g", "exit-empty", "off").returncode != 0:
            raise CaseFailed("tmux did not start its server")
        for path in cases:
            self.case = Case(self, path)
            self.case.run()
            self.case = None
        print("cases e2e: %d cases ok" % len(cases))


def main(argv):
    if len(argv) >= 1 and argv[0] == "--steps":
        for s in STEPS:
            print("%-14s %-6s %-18s %s" % (s.name, s.kind, s.args, s.doc))
        return 0
    if len(argv) < 1:
        sys.stderr.write("usage: run_cases.py path/to/vtxed [file.case ...]\n")
        return 2
    for tool in ("tmux",):
        if shutil.which(tool) is None:
            sys.stderr.write("%s is needed\n" % tool)
            return 1
    vtxed = os.path.realpath(argv[0])
    if not (os.path.isfile(vtxed) and os.access(vtxed, os.X_OK)):
        sys.stderr.write("run_cases.py: %s is no program to run\n" % argv[0])
        return 2
    cases = argv[1:] or sorted(glob.glob(os.path.join(HERE, "cases", "*.case")))
    runner = Runner(vtxed)
    try:
        runner.run(cases)
        return 0
    except CaseFailed as e:
        sys.stderr.write(str(e) + "\n")
        return 1
    finally:
        runner.cleanup()


# ---- the helpers the runner starts --------------------------------------------

def note_pane(meta, written):
    """The pane's text and cursor, as this wrapper inside it sees them once
    tmux shows the last line of what was written."""
    last = to_text(written).rstrip("\n").rsplit("\n", 1)[-1].rstrip()
    tmux = lambda *args: subprocess.run(["tmux"] + list(args), capture_output=True).stdout
    pane_id = os.environ.get("TMUX_PANE", "")
    for _ in range(100):
        text = tmux("capture-pane", "-p", "-t", pane_id)
        if last in to_text(text):
            break
        time.sleep(0.02)
    with open(os.path.join(meta, "pane.before"), "wb") as f:
        f.write(text)
    with open(os.path.join(meta, "cursor.before"), "wb") as f:
        f.write(tmux("display", "-p", "-t", pane_id, "#{cursor_x} #{cursor_y}"))


def pane(meta, directory, vtxed):
    """What the pane runs: it waits until the output is being recorded, notes
    `stty -g` before and after vtxed, and keeps the pane open afterwards."""
    m = lambda name: os.path.join(meta, name)
    os.chdir(directory)
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
    env = {k: v for k, v in os.environ.items() if k not in ("VTXED_COM1", "VTXED_COM2")}
    while not os.path.exists(m("go")):
        time.sleep(0.02)
    shell_text = read_file(m("shell-text"))
    if shell_text:
        os.write(1, shell_text)
    note_pane(meta, shell_text or b"")
    stty = lambda: subprocess.run(["stty", "-g"], stdin=0, capture_output=True).stdout
    with open(m("before"), "wb") as f:
        f.write(stty())
    for line in to_text(read_file(m("env")) or b"").split("\n"):
        name, _, value = line.partition("=")
        if name:
            env[name] = value
    env["VTXED_SCREEN_DUMP"] = m("dump")
    # Permission bits bind root too: it runs without the capabilities that pass them by.
    prefix = []
    if os.path.exists(m("no-override")) and os.getuid() == 0:
        prefix = ["setpriv", "--bounding-set=-dac_override,-dac_read_search"]
    fsize = read_file(m("ulimit-f"))
    if os.path.exists(m("jobs")):
        argv = prefix + [sys.executable, os.path.join(HERE, "job_control.py"), meta, vtxed]
    else:
        args = to_text(read_file(m("args")) or b"").split("\n")[:-1]
        argv = prefix + [vtxed] + args

    def in_child():
        if fsize is not None:
            blocks = int(fsize)
            resource.setrlimit(resource.RLIMIT_FSIZE, (blocks * 1024, blocks * 1024))
        if not os.path.exists(m("jobs")):
            with open(m("pid"), "w") as f:
                f.write("%d\n" % os.getpid())

    with open(m("err"), "wb") as err:
        p = subprocess.Popen(argv, env=env, stderr=err, preexec_fn=in_child)
    status = p.wait()
    with open(m("status.tmp"), "w") as f:
        f.write("%d\n" % (status if status >= 0 else 128 - status))
    with open(m("after"), "wb") as f:
        f.write(stty())
    os.rename(m("status.tmp"), m("status"))
    os.execvp("sleep", ["sleep", "600"])


def hold_lock(path, ready):
    """Holds an exclusive lock on the file (as another program using the line would)."""
    import fcntl
    fd = os.open(path, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    fcntl.flock(fd, fcntl.LOCK_EX)
    open(ready, "w").close()
    time.sleep(600)


if __name__ == "__main__":
    if len(sys.argv) == 5 and sys.argv[1] == "--pane":
        pane(*sys.argv[2:])
    elif len(sys.argv) == 4 and sys.argv[1] == "--hold-lock":
        hold_lock(*sys.argv[2:])
    else:
        sys.exit(main(sys.argv[1:]))
