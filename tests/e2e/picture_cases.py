#!/usr/bin/env python3
"""Inline pictures against vtxview --png: each page of the table is drawn by vtxview --sixel and
--kitty, cut out of the output, decoded by the tests' own decoders (inline_pictures.py) and
compared with the PNG of the same codes, pixel for pixel after snapping to the palette.

Usage: picture_cases.py DIR_OF_PROGRAMS
"""
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import inline_pictures as ip  # noqa: E402

ESC, US, SO, SI, FF = b"\x1b", b"\x1f", b"\x0e", b"\x0f", b"\x0c"


def glyph_bytes(rows):
    """The 14 bytes that download one glyph of 10 rows of 8 dots."""
    bits = "".join(format(r, "08b") for r in rows) + "0000"
    return bytes(0x40 + int(bits[i:i + 6], 2) for i in range(0, 84, 6))


ARROW = [0x18, 0x3C, 0x7E, 0xFF, 0x18, 0x18, 0x18, 0x18, 0x18, 0x00]

PAGES = {
    "plain": FF + US + b"\x42\x43" + ESC + b"\x54 Salut" + US + b"\x44\x41" + SO + ESC + b"\x41\x7f\x63\x30"
    + SI + US + b"\x46\x41" + ESC + b"\x5d" + b"inverse" + ESC + b"\x5c" + ESC + b"\x45 magenta",
    "separated": FF + US + b"\x43\x41" + SO + ESC + b"\x5a" + ESC + b"\x42" + b"\x7f\x7f\x6b\x35" + ESC + b"\x59"
    + b"\x7f\x7f",
    "downloaded": FF + US + b"\x23\x20\x20\x20\x42\x49" + US + b"\x23\x41\x30" + glyph_bytes(ARROW)
    + US + b"\x42\x42" + ESC + b"\x28\x20\x42" + b"AAA"
    + ESC + b"\x28\x40" + b" AB",
    "double": FF + US + b"\x43\x41" + ESC + b"\x4d" + b"HAUT" + ESC + b"\x4e" + b"LARGE" + US + b"\x46\x41"
    + ESC + b"\x4f" + ESC + b"\x46" + b"GRAND",
    "flash": FF + US + b"\x42\x41" + ESC + b"\x48" + b"clignote" + ESC + b"\x49" + b" fixe",
}

CASES = [
    # (page, scale, extra options)
    ("plain", 1, []),
    ("plain", 2, []),
    ("plain", 3, ["--grey"]),
    ("separated", 2, []),
    ("downloaded", 2, []),
    ("double", 2, []),
    ("flash", 1, []),
]


def run(cmd):
    return subprocess.run(cmd, check=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE).stdout


def follow_cases(view, work):
    """--follow --sixel / --kitty on a FIFO: the page written, the writer gone, the last picture
    drawn equals --png of the same codes."""
    failures = []
    page = PAGES["double"]
    path = os.path.join(work, "follow.vdt")
    with open(path, "wb") as f:
        f.write(page)
    png_path = os.path.join(work, "follow.png")
    run([view, "--png", png_path, "--scale", "1", path])
    with open(png_path, "rb") as f:
        want = ip.decode_png(f.read())
    for kind in ("sixel", "kitty"):
        fifo = os.path.join(work, "line-" + kind)
        os.mkfifo(fifo)
        p = subprocess.Popen([view, "--follow", "--" + kind, "--scale", "1", fifo], stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL)
        with open(fifo, "wb") as w:
            w.write(page[:10])
            w.flush()
            time.sleep(0.3)
            w.write(page[10:])
        out, _ = p.communicate(timeout=10)
        pictures = ip.cut_pictures(out)
        name = "--follow --%s" % kind
        if len(pictures) < 2:
            failures.append("%s: %d pictures, not one before and one after the rest" % (name, len(pictures)))
            continue
        last = pictures[-1]
        got = ip.decode_sixel(last[1]) if kind == "sixel" else ip.decode_kitty(last[1])[0]
        if ip.differences(want, got) != 0:
            failures.append("%s: the last picture differs from --png" % name)
        else:
            print("ok  %s (%d pictures)" % (name, len(pictures)))
    return failures


def main():
    view = os.path.join(sys.argv[1], "vtxview")
    failures = []
    with tempfile.TemporaryDirectory() as work:
        for page, scale, extra in CASES:
            path = os.path.join(work, page + ".vdt")
            with open(path, "wb") as f:
                f.write(PAGES[page])
            png_path = os.path.join(work, "%s-%d.png" % (page, scale))
            run([view, "--png", png_path, "--scale", str(scale)] + extra + [path])
            with open(png_path, "rb") as f:
                want = ip.decode_png(f.read())
            for kind in ("sixel", "kitty"):
                name = "%s scale %d %s %s" % (page, scale, " ".join(extra), kind)
                out = run([view, "--" + kind, "--scale", str(scale)] + extra + [path])
                pictures = ip.cut_pictures(out)
                if len(pictures) != 1 or pictures[0][0] != kind:
                    failures.append("%s: %d pictures in the output" % (name, len(pictures)))
                    continue
                got = ip.decode_sixel(pictures[0][1]) if kind == "sixel" else ip.decode_kitty(pictures[0][1])[0]
                if kind == "sixel" and -1 in got[2]:
                    failures.append("%s: pixels left unpainted" % name)
                diff = ip.differences(want, got)
                if diff != 0:
                    failures.append("%s: %s" % (name, "other size %dx%d" % got[:2] if diff is None else
                                                "%d pixels differ" % diff))
                else:
                    print("ok  %s (%d bytes)" % (name, len(out)))
        failures += follow_cases(view, work)
    for f in failures:
        print("FAIL " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
