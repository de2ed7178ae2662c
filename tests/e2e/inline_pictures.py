#!/usr/bin/env python3
"""Decoders of the pictures the programs draw in a terminal, written apart from the programs'
own encoders: sixel (DCS ... q ... ST), the kitty graphics protocol (APC G ... ST, PNG payload)
and PNG itself (8-bit RGB or RGBA, as vtxview --png writes it). A picture is (width, height,
pixels) with pixels a list of 0xRRGGBB integers, row-major.
"""
import base64
import re
import struct
import zlib

ESC = b"\x1b"
ST = b"\x1b\\"

# The colours a page is drawn in: the eight colours and the eight grey levels of monochrome
# terminals. Decoded pixels snap to the nearest, so that a percent rounding (sixel registers)
# does not count as a difference.
GREY_PERCENT = [0, 50, 70, 90, 40, 60, 80, 100]
PALETTE = sorted(
    {((0xFF0000 if c & 1 else 0) | (0x00FF00 if c & 2 else 0) | (0x0000FF if c & 4 else 0)) for c in range(8)}
    | {(lambda v: (v << 16) | (v << 8) | v)((p * 255 + 50) // 100) for p in GREY_PERCENT}
)


def snap(pixel):
    r, g, b = (pixel >> 16) & 255, (pixel >> 8) & 255, pixel & 255

    def dist(c):
        return (r - (c >> 16)) ** 2 + (g - ((c >> 8) & 255)) ** 2 + (b - (c & 255)) ** 2

    return min(PALETTE, key=dist)


def snapped(picture):
    w, h, px = picture
    cache = {}
    out = []
    for p in px:
        if p not in cache:
            cache[p] = snap(p)
        out.append(cache[p])
    return (w, h, out)


def decode_png(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos = 8
    idat = b""
    width = height = 0
    channels = 3
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour not in (2, 6):
                raise ValueError("PNG of depth %d colour type %d" % (depth, colour))
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    raw = zlib.decompress(idat)
    stride = width * channels
    prev = bytearray(stride)
    pixels = []
    at = 0
    for _ in range(height):
        kind = raw[at]
        line = bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 255
        for x in range(width):
            o = x * channels
            pixels.append((line[o] << 16) | (line[o + 1] << 8) | line[o + 2])
        prev = line
    return (width, height, pixels)


def decode_sixel(data):
    """One DCS sixel picture (bytes from ESC P to ESC \\). Pixels never painted are -1."""
    m = re.match(rb"\x1bP([0-9;]*)q", data)
    if not m or not data.endswith(ST):
        raise ValueError("not a sixel picture")
    body = data[m.end():-2]
    width = height = 0
    at = 0
    ra = re.match(rb'"(\d+);(\d+);(\d+);(\d+)', body)
    if ra:
        width, height = int(ra.group(3)), int(ra.group(4))
        at = ra.end()
    pixels = [-1] * (width * height)
    registers = {}
    colour = 0
    x = band = 0
    while at < len(body):
        ch = body[at]
        if ch == ord("#"):
            m = re.match(rb"#(\d+)(?:;(\d+);(\d+);(\d+);(\d+))?", body[at:])
            n = int(m.group(1))
            if m.group(2) is not None:
                if m.group(2) != b"2":
                    raise ValueError("colour space %s" % m.group(2))
                r, g, b = (round(int(m.group(i)) * 255 / 100) for i in (3, 4, 5))
                registers[n] = (r << 16) | (g << 8) | b
            else:
                colour = n
            at += m.end()
            continue
        count = 1
        if ch == ord("!"):
            m = re.match(rb"!(\d+)", body[at:])
            count = int(m.group(1))
            at += m.end()
            ch = body[at]
        if ch == ord("$"):
            x = 0
        elif ch == ord("-"):
            x = 0
            band += 1
        elif 0x3F <= ch <= 0x7E:
            bits = ch - 0x3F
            for _ in range(count):
                for y in range(6):
                    py = band * 6 + y
                    if bits & (1 << y) and x < width and py < height:
                        pixels[py * width + x] = registers[colour]
                x += 1
        else:
            raise ValueError("byte %r in sixel data" % chr(ch))
        at += 1
    return (width, height, pixels)


def decode_kitty(commands):
    """The picture of a kitty transmission: the APC G commands of one image, in order."""
    payload = b""
    keys = {}
    for cmd in commands:
        m = re.match(rb"\x1b_G([^;]*);?(.*)\x1b\\\Z", cmd, re.S)
        if not m:
            raise ValueError("not a kitty graphics command")
        for kv in m.group(1).split(b","):
            if kv:
                k, _, v = kv.partition(b"=")
                keys[k.decode()] = v.decode()
        payload += m.group(2)
    if keys.get("f") != "100":
        raise ValueError("kitty format %s" % keys.get("f"))
    return decode_png(base64.b64decode(payload)), keys


def cut_pictures(stream):
    """The pictures in a terminal output stream, in order: ('sixel', bytes) and ('kitty', [commands])
    (chunks of one transmission joined). Every other byte is left."""
    out = []
    at = 0
    pending = None
    while True:
        s = stream.find(b"\x1bP", at)
        k = stream.find(b"\x1b_G", at)
        starts = [p for p in (s, k) if p >= 0]
        if not starts:
            break
        begin = min(starts)
        end = stream.find(ST, begin)
        if end < 0:
            raise ValueError("a picture that does not end")
        piece = stream[begin:end + 2]
        at = end + 2
        if begin == s:
            if re.match(rb"\x1bP[0-9;]*q", piece):
                out.append(("sixel", piece))
            continue
        if pending is None:
            pending = []
        pending.append(piece)
        if b"m=1" not in piece.split(b";", 1)[0]:
            out.append(("kitty", pending))
            pending = None
    return out


def differences(a, b):
    """How many pixels differ between two pictures after both snap to the palette (None when the
    sizes differ)."""
    if a[0] != b[0] or a[1] != b[1]:
        return None
    sa, sb = snapped(a), snapped(b)
    return sum(1 for p, q in zip(sa[2], sb[2]) if p != q)
