#!/usr/bin/env python3
"""vtxed on a pseudo-terminal that answers its graphics queries as a sixel terminal, a kitty
terminal, a text-only terminal or a silent one would. The output is captured, the pictures are
cut out of it and decoded by the tests' own decoders (inline_pictures.py), and the last one is
compared with vtxview --png --scale N of the codes the editor sent (Alt-F2 of an image.cod the
case writes): equal pixel for pixel after snapping to the palette. tmux cannot capture
pictures, hence this harness beside it.

Usage: picture_terminal.py DIR_OF_PROGRAMS
"""
import fcntl
import os
import pty
import select
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import inline_pictures as ip  # noqa: E402
import picture_cases as pc  # noqa: E402

DA1_QUERY = b"\x1b[c"
KITTY_QUERY = b"\x1b_Gi=31,"
CELL_QUERY = b"\x1b[16t"

# How each kind of terminal answers: the device attributes, kitty's answer, the cell size.
MODELS = {
    "sixel": {"da1": b"\x1b[?63;1;2;4;6;9;15;22c", "kitty": None, "cell": True},
    "kitty": {"da1": b"\x1b[?62;22c", "kitty": b"\x1b_Gi=31;OK\x1b\\", "cell": True},
    # A sixel terminal that tells its cell size only through TIOCGWINSZ's pixels.
    "sixel-winsize": {"da1": b"\x1b[?62;4c", "kitty": None, "cell": False},
    "text": {"da1": b"\x1b[?1;2c", "kitty": None, "cell": False},
    "silent": None,
}

CELL_W, CELL_H = 10, 20
ALT_F2 = b"\x1b[1;3Q"


class Terminal:
    """vtxed on the slave of a pty; the master's output is kept whole and queries answered."""

    def __init__(self, vtxed, cwd, model, cols, rows, env_extra=None, winsize_pixels=True):
        self.model = MODELS[model]
        self.out = b""
        self.answered = set()
        self.hold = True  # answers wait until released, so keys can be typed before them
        pid, fd = pty.fork()
        if pid == 0:
            try:
                os.chdir(cwd)
                env = {k: v for k, v in os.environ.items() if not k.startswith("VTXED_") and k != "TMUX"}
                env.update({"TERM": "xterm-256color", "LC_ALL": "C.UTF-8", "HOME": cwd})
                env.update(env_extra or {})
                os.execve(vtxed, [vtxed], env)
            finally:
                os._exit(127)
        self.pid, self.fd = pid, fd
        xpix, ypix = (cols * CELL_W, rows * CELL_H) if winsize_pixels else (0, 0)
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, xpix, ypix))
        self.started = time.monotonic()

    def pump(self, seconds):
        end = time.monotonic() + seconds
        while True:
            left = end - time.monotonic()
            if left <= 0:
                return
            r, _, _ = select.select([self.fd], [], [], left)
            if not r:
                continue
            try:
                data = os.read(self.fd, 65536)
            except OSError:
                return
            if not data:
                return
            self.out += data
            self.answer()

    def answer(self):
        if self.model is None or self.hold:
            return
        for query, key in ((KITTY_QUERY, "kitty"), (CELL_QUERY, "cell"), (DA1_QUERY, "da1")):
            if key in self.answered or query not in self.out:
                continue
            self.answered.add(key)
            reply = self.model[key]
            if key == "cell":
                reply = b"\x1b[6;%d;%dt" % (CELL_H, CELL_W) if reply else None
            if reply:
                os.write(self.fd, reply)

    def send(self, data):
        os.write(self.fd, data)

    def wait_for(self, pattern, seconds):
        end = time.monotonic() + seconds
        while pattern not in self.out and time.monotonic() < end:
            self.pump(0.05)
        return pattern in self.out

    def close(self):
        try:
            os.kill(self.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        os.waitpid(self.pid, 0)
        os.close(self.fd)


def picture_of(kind, piece):
    return ip.decode_sixel(piece) if kind == "sixel" else ip.decode_kitty(piece)[0]


# (name, model, window columns, rows, page, pixels from TIOCGWINSZ, picture wanted, env)
CASES = [
    ("plain page, sixel", "sixel", 130, 27, "plain", True, True, {}),
    ("plain page, kitty", "kitty", 130, 27, "plain", True, True, {}),
    ("downloaded glyph, sixel", "sixel", 130, 27, "downloaded", True, True, {}),
    ("double sizes, kitty, wide window: scale 2", "kitty", 150, 27, "double", True, True, {}),
    ("flash phase, sixel", "sixel", 130, 27, "flash", True, True, {}),
    ("cell size from the window's pixels", "sixel-winsize", 130, 27, "plain", True, True, {}),
    ("narrow window: no picture", "sixel", 110, 27, "plain", True, False, {}),
    ("text-only terminal: the sextant preview", "text", 130, 27, "plain", True, False, {}),
    ("VTXED_GRAPHICS=text on a sixel terminal", "sixel", 130, 27, "plain", True, False, {"VTXED_GRAPHICS": "text"}),
    ("VTXED_GRAPHICS=sixel on a silent terminal", "silent", 130, 27, "plain", True, True, {"VTXED_GRAPHICS": "sixel"}),
]


def run_case(programs, work, case):
    name, model, cols, rows, page, winsize_pixels, want_picture, env = case
    folder = tempfile.mkdtemp(dir=work)
    with open(os.path.join(folder, "image.cod"), "wb") as f:
        f.write(pc.PAGES[page])
    env = dict(env, VTXED_SCREEN_DUMP=os.path.join(folder, "dump"))
    term = Terminal(os.path.join(programs, "vtxed"), folder, model, cols, rows, env, winsize_pixels)
    try:
        # The start-up screen; keys typed before the answers to the queries and after them; then
        # the replay of the page at line pace.
        if not term.wait_for(b"\x1b[", 5):
            return "no frame from vtxed"
        term.pump(0.3)
        term.send(b"ab")
        term.pump(0.2)
        term.hold = False
        term.answer()
        term.send(b"c")
        term.pump(0.5)
        with open(os.path.join(folder, "dump"), "rb") as f:
            dump = f.read()
        typed = bytes(dump[(7 * 80 + 47 + i) * 2] for i in range(4))
        if typed != b"ABC ":
            return "keys around the answers came out as %r" % typed
        start = len(term.out)
        term.send(ALT_F2)
        seconds = len(pc.PAGES[page]) / 120 + 1.5
        term.pump(seconds)
        if page == "flash":
            term.pump(1.5)  # both phases
        out = term.out[start:]
    finally:
        term.close()
    pictures = ip.cut_pictures(out)
    if not want_picture:
        if pictures or b"\x1bP" in out or b"\x1b_G" in out:
            return "picture bytes where none was wanted"
        # The sextant preview draws the page's mosaics as sextant characters (U+1FB21 here).
        if cols >= 122 and page == "plain" and "\U0001FB21".encode() not in out:
            return "no sextant preview"
        return None
    if not pictures:
        return "no picture"
    scale = min((cols - 81) * CELL_W // 320, 25 * CELL_H // 250)
    png_path = os.path.join(folder, "want.png")
    wanted = []
    for extra in ([], ["--flash-off"]) if page == "flash" else ([],):
        subprocess.run([os.path.join(programs, "vtxview"), "--png", png_path, "--scale", str(scale)] + extra +
                       [os.path.join(folder, "image.cod")], check=True)
        with open(png_path, "rb") as f:
            wanted.append(ip.decode_png(f.read()))
    kind, piece = pictures[-1]
    got = picture_of(kind, piece)
    if kind != ("kitty" if model == "kitty" else "sixel"):
        return "a %s picture from a %s terminal" % (kind, model)
    if min(ip.differences(w, got) if ip.differences(w, got) is not None else 1 << 30 for w in wanted) != 0:
        return "the last picture differs from vtxview --png --scale %d (%dx%d)" % (scale, got[0], got[1])
    if page == "flash":
        # Both phases were drawn, each equal to vtxview's picture of it.
        phases = set()
        for k, p in pictures:
            g = picture_of(k, p)
            for i, w in enumerate(wanted):
                if ip.differences(w, g) == 0:
                    phases.add(i)
        if phases != {0, 1}:
            return "not both flash phases among %d pictures" % len(pictures)
    return None


# The painter: F8 on an empty page, a white full block at row 1 column 1, a green one beside it,
# the top left block of column 3, a corner marked there and the cursor one row down.
F8, F1, F5, RIGHT, DOWN = b"\x1b[19~", b"\x1bOP", b"\x1b[15~", b"\x1b[C", b"\x1b[B"
PAINTER_KEYS = [F8, b"+", RIGHT, F5, b"v", b"+", RIGHT, b"q", F1, DOWN]
# The same cells as codes, for vtxview: rows and columns 1-based, mosaics, ink white then green.
PAINTER_CODES = b"\x0c\x1f\x41\x41\x0e\x1b\x47\x7f\x1b\x42\x7f\x21"
CURSOR_MARK, SELECTION_MARK = 0xFF8000, 0x00A0FF


def near(pixel, colour):
    return all(abs(((pixel >> s) & 255) - ((colour >> s) & 255)) <= 4 for s in (0, 8, 16))


def canvas_pictures(out):
    """The canvas' pictures: those placed at the screen's top left (the preview's lie right of it)."""
    found = []
    at = out.find(b"\x1b[1;1H")
    while at >= 0:
        rest = out[at + 6:]
        if rest.startswith(b"\x1bP") or rest.startswith(b"\x1b_G"):
            found.append(ip.cut_pictures(rest)[0])
        at = out.find(b"\x1b[1;1H", at + 1)
    return found


def run_painter_case(programs, work, model):
    folder = tempfile.mkdtemp(dir=work)
    term = Terminal(os.path.join(programs, "vtxed"), folder, model, 130, 27)
    try:
        if not term.wait_for(b"\x1b[", 5):
            return "no frame from vtxed"
        term.hold = False
        term.pump(0.3)
        start = len(term.out)
        for key in PAINTER_KEYS:
            term.send(key)
            term.pump(0.05)
        term.pump(0.6)
        out = term.out[start:]
    finally:
        term.close()
    if model == "text":
        if b"\x1bP" in out or b"\x1b_G" in out:
            return "picture bytes from the painter on a text-only terminal"
        if "\u2588".encode() not in out:
            return "no text canvas"
        return None
    pictures = canvas_pictures(out)
    if not pictures:
        return "no picture of the canvas"
    kind, piece = pictures[-1]
    w, h, got = picture_of(kind, piece)
    cod = os.path.join(folder, "canvas.cod")
    with open(cod, "wb") as f:
        f.write(PAINTER_CODES)
    png_path = os.path.join(folder, "want.png")
    subprocess.run([os.path.join(programs, "vtxview"), "--png", png_path, "--scale", "1", cod], check=True)
    with open(png_path, "rb") as f:
        want = ip.snapped(ip.decode_png(f.read()))
    if (w, h) != (want[0], want[1]):
        return "a canvas picture of %dx%d" % (w, h)
    # Dots of the page at scale 1: the cursor's cell is row 2, column 3; the marked rectangle
    # rows 1-2 of column 3.
    cursor, selection, other = set(), set(), 0
    for i, p in enumerate(got):
        xy = (i % w, i // w)
        if near(p, CURSOR_MARK):
            cursor.add(xy)
        elif near(p, SELECTION_MARK):
            selection.add(xy)
        elif ip.snap(p) != want[2][i]:
            other += 1
    if other:
        return "%d pixels differ from vtxview --png outside the marks" % other
    xs, ys = {x for x, _ in cursor}, {y for _, y in cursor}
    if not cursor or len(xs) != 4 or len(ys) not in (3, 4) or len(cursor) != len(xs) * len(ys):
        return "the cursor is no block: %d dots" % len(cursor)
    if not (16 <= min(xs) and max(xs) < 24 and 20 <= min(ys) and max(ys) < 30):
        return "the cursor's block lies outside row 2, column 3"
    frame = {(x, y) for x in range(16, 24) for y in range(10, 30)
             if x in (16, 23) or y in (10, 29)}
    if selection != frame - cursor:
        return "the marked rectangle's outline is not where it should be (%d dots)" % len(selection)
    return None


PAINTER_CASES = [("painter's canvas, sixel", "sixel"), ("painter's canvas, kitty", "kitty"),
                 ("painter on a text-only terminal: no picture", "text")]


def main():
    programs = os.path.abspath(sys.argv[1])
    failures = 0
    with tempfile.TemporaryDirectory() as work:
        for case in CASES:
            problem = run_case(programs, work, case)
            print(("FAIL %s: %s" % (case[0], problem)) if problem else "ok   %s" % case[0])
            failures += problem is not None
        for name, model in PAINTER_CASES:
            problem = run_painter_case(programs, work, model)
            print(("FAIL %s: %s" % (name, problem)) if problem else "ok   %s" % name)
            failures += problem is not None
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
