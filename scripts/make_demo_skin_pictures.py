#!/usr/bin/env python3
"""Draws the demo skin's pictures into data/skin/Default (run once; the results are checked in).

Plain Python without imaging libraries: a small raster, PNG, BMP and GIF writers.
"""
import math
import os
import struct
import sys
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "skin", "Default")


class Raster:
    def __init__(self, w, h, fill):
        self.w, self.h = w, h
        self.px = [[fill] * w for _ in range(h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, c)

    def disc(self, cx, cy, r, c):
        for y in range(self.h):
            for x in range(self.w):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                    self.set(x, y, c)

    def ring(self, cx, cy, r, width, c):
        for y in range(self.h):
            for x in range(self.w):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                if r - width / 2 <= d <= r + width / 2:
                    self.set(x, y, c)

    def line(self, x0, y0, x1, y1, width, c):
        for y in range(self.h):
            for x in range(self.w):
                px, py = x + 0.5, y + 0.5
                dx, dy = x1 - x0, y1 - y0
                t = max(0.0, min(1.0, ((px - x0) * dx + (py - y0) * dy) / (dx * dx + dy * dy)))
                if math.hypot(px - (x0 + t * dx), py - (y0 + t * dy)) <= width / 2:
                    self.set(x, y, c)

    def polygon(self, pts, c):
        for y in range(self.h):
            for x in range(self.w):
                if inside(pts, x + 0.5, y + 0.5):
                    self.set(x, y, c)


def inside(pts, x, y):
    hit = False
    for i in range(len(pts)):
        (x0, y0), (x1, y1) = pts[i], pts[i - 1]
        if (y0 > y) != (y1 > y) and x < (x1 - x0) * (y - y0) / (y1 - y0) + x0:
            hit = not hit
    return hit


def write_png(path, r):
    rows = b"".join(b"\0" + bytes(v for c in row for v in c) for row in r.px)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    head = struct.pack(">IIBBBBB", r.w, r.h, 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) +
                chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def write_bmp(path, r):
    stride = (r.w * 3 + 3) & ~3
    pixels = b""
    for row in reversed(r.px):
        line = b"".join(bytes((b, g, rr)) for (rr, g, b) in row)
        pixels += line + b"\0" * (stride - len(line))
    head = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, r.w, r.h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(head + info + pixels)


def gif_data(indices):
    # Literal codes only, with a clear code often enough that the code size stays 5 bits.
    clear, end, bits, nbits, out = 16, 17, 0, 0, bytearray()

    def emit(code):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += 5
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8

    for i, v in enumerate(indices):
        if i % 12 == 0:
            emit(clear)
        emit(v)
    emit(end)
    if nbits:
        out.append(bits & 0xFF)
    blocks = bytearray([4])
    for i in range(0, len(out), 255):
        part = out[i:i + 255]
        blocks += bytes([len(part)]) + part
    return bytes(blocks + b"\0")


def write_gif(path, frames, palette, delay):
    w, h = frames[0].w, frames[0].h
    pal = b"".join(bytes(c) for c in palette) + b"\0" * (3 * (16 - len(palette)))
    data = b"GIF89a" + struct.pack("<HHBBB", w, h, 0xF3, 0, 0) + pal
    data += b"\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00"
    for fr in frames:
        data += b"\x21\xf9\x04\x04" + struct.pack("<H", delay) + b"\0\0"
        data += b"\x2c" + struct.pack("<HHHHB", 0, 0, w, h, 0)
        data += gif_data([palette.index(c) for row in fr.px for c in row])
    with open(path, "wb") as f:
        f.write(data + b"\x3b")


WHITE = (255, 255, 255)


# ---- baseline JPEG (4:4:4, standard tables, quality 85), enough for preview pictures ----

_ZIGZAG = [0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5, 12, 19, 26, 33, 40, 48,
           41, 34, 27, 20, 13, 6, 7, 14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15,
           23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63]
_LUMA_Q = [16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55, 14, 13, 16, 24, 40,
           57, 69, 56, 14, 17, 22, 29, 51, 87, 80, 62, 18, 22, 37, 56, 68, 109, 103, 77, 24, 35,
           55, 64, 81, 104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112,
           100, 103, 99]
_CHROMA_Q = [17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99,
             99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99] + [99] * 32
_DC_L = ([0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0], list(range(12)))
_DC_C = ([0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0], list(range(12)))
_AC_L = ([0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d], bytes.fromhex(
    "01020300041105122131410613516107227114328191a1082342b1c11552d1f02433627282090a161718191a"
    "25262728292a3435363738393a434445464748494a535455565758595a636465666768696a737475767778"
    "797a838485868788898a92939495969798999aa2a3a4a5a6a7a8a9aab2b3b4b5b6b7b8b9bac2c3c4c5c6c7"
    "c8c9cad2d3d4d5d6d7d8d9dae1e2e3e4e5e6e7e8e9eaf1f2f3f4f5f6f7f8f9fa"))
_AC_C = ([0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77], bytes.fromhex(
    "000102031104052131061241510761711322328108144291a1b1c109233352f0156272d10a162434e125"
    "f11718191a262728292a35363738393a434445464748494a535455565758595a636465666768696a737475"
    "767778797a82838485868788898a92939495969798999aa2a3a4a5a6a7a8a9aab2b3b4b5b6b7b8b9bac2c3"
    "c4c5c6c7c8c9cad2d3d4d5d6d7d8d9dae2e3e4e5e6e7e8e9eaf2f3f4f5f6f7f8f9fa"))


def _scaled(table, quality=85):
    f = 5000 // quality if quality < 50 else 200 - 2 * quality
    return [max(1, min(255, (q * f + 50) // 100)) for q in table]


def _codes(spec):
    counts, symbols = spec
    table, code, k = {}, 0, 0
    for length in range(1, 17):
        for _ in range(counts[length - 1]):
            table[symbols[k]] = (code, length)
            code += 1
            k += 1
        code <<= 1
    return table


class _Bits:
    def __init__(self):
        self.out = bytearray()
        self.acc, self.n = 0, 0

    def put(self, value, length):
        for i in range(length - 1, -1, -1):
            self.acc = (self.acc << 1) | ((value >> i) & 1)
            self.n += 1
            if self.n == 8:
                self.out.append(self.acc)
                if self.acc == 0xFF:
                    self.out.append(0)
                self.acc, self.n = 0, 0

    def flush(self):
        if self.n:
            self.put((1 << (8 - self.n)) - 1, 8 - self.n)


_COS = [[math.cos((2 * x + 1) * u * math.pi / 16) for x in range(8)] for u in range(8)]


def _fdct(block):
    out = [0.0] * 64
    for v in range(8):
        for u in range(8):
            s = 0.0
            for y in range(8):
                cy = _COS[v][y]
                row = block[y * 8:(y + 1) * 8]
                for x in range(8):
                    s += row[x] * _COS[u][x] * cy
            cu = math.sqrt(0.5) if u == 0 else 1.0
            cv = math.sqrt(0.5) if v == 0 else 1.0
            out[v * 8 + u] = 0.25 * cu * cv * s
    return out


def _magnitude(v):
    n = abs(v).bit_length()
    return n, (v if v >= 0 else v + (1 << n) - 1)


def write_jpeg(path, r):
    """r holds (red, green, blue) tuples."""
    quant = [_scaled(_LUMA_Q), _scaled(_CHROMA_Q)]
    dc = [_codes(_DC_L), _codes(_DC_C)]
    ac = [_codes(_AC_L), _codes(_AC_C)]
    bits = _Bits()
    prev = [0, 0, 0]
    for by in range(0, r.h, 8):
        for bx in range(0, r.w, 8):
            planes = [[], [], []]
            for y in range(8):
                for x in range(8):
                    red, green, blue = r.px[min(by + y, r.h - 1)][min(bx + x, r.w - 1)]
                    planes[0].append(0.299 * red + 0.587 * green + 0.114 * blue - 128)
                    planes[1].append(-0.168736 * red - 0.331264 * green + 0.5 * blue)
                    planes[2].append(0.5 * red - 0.418688 * green - 0.081312 * blue)
            for c in range(3):
                t = 0 if c == 0 else 1
                coef = _fdct(planes[c])
                q = [int(round(coef[_ZIGZAG[i]] / quant[t][_ZIGZAG[i]])) for i in range(64)]
                diff = q[0] - prev[c]
                prev[c] = q[0]
                n, m = _magnitude(diff)
                bits.put(*dc[t][n])
                if n:
                    bits.put(m, n)
                run = 0
                for i in range(1, 64):
                    if q[i] == 0:
                        run += 1
                        continue
                    while run > 15:
                        bits.put(*ac[t][0xF0])
                        run -= 16
                    n, m = _magnitude(q[i])
                    bits.put(*ac[t][(run << 4) | n])
                    bits.put(m, n)
                    run = 0
                if run:
                    bits.put(*ac[t][0x00])
    bits.flush()

    def segment(marker, data):
        return struct.pack(">BBH", 0xFF, marker, len(data) + 2) + data

    head = b"\xff\xd8" + segment(0xE0, b"JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00")
    for t in range(2):
        head += segment(0xDB, bytes([t]) + bytes(quant[t][_ZIGZAG[i]] for i in range(64)))
    head += segment(0xC0, struct.pack(">BHHB", 8, r.h, r.w, 3) +
                    bytes([1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1]))
    for cls, t, spec in ((0, 0, _DC_L), (1, 0, _AC_L), (0, 1, _DC_C), (1, 1, _AC_C)):
        head += segment(0xC4, bytes([(cls << 4) | t]) + bytes(spec[0]) + bytes(spec[1]))
    head += segment(0xDA, bytes([3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0]))
    with open(path, "wb") as f:
        f.write(head + bytes(bits.out) + b"\xff\xd9")


def search(state):
    ink = [(58, 88, 140), (28, 118, 220), (18, 58, 118), (160, 160, 160)][state]
    back = [WHITE, (232, 242, 255), (210, 225, 245), WHITE][state]
    r = Raster(16, 16, back)
    r.ring(6.5, 6.5, 4.2, 1.6, ink)
    r.line(9.6, 9.6, 14.2, 14.2, 2.4, ink)
    return r


def filter_face(r):
    r.rect(1, 1, 15, 15, (160, 160, 160))
    r.rect(2, 2, 14, 14, (244, 244, 244))
    r.rect(2, 9, 14, 14, (230, 230, 230))
    for x, y in ((1, 1), (15, 1), (1, 15), (15, 15)):
        r.set(x, y, WHITE)


def filter_button():
    r = Raster(17, 17, WHITE)
    filter_face(r)
    r.polygon([(4.5, 6.5), (12.5, 6.5), (8.5, 11)], (50, 50, 50))
    return r


def filtered_button():
    r = Raster(17, 17, WHITE)
    filter_face(r)
    r.polygon([(8, 3.5), (15, 3.5), (12.5, 7.5), (12.5, 12.5), (10.5, 12.5), (10.5, 7.5)],
              (36, 92, 200))
    r.polygon([(2.5, 10.5), (7.5, 10.5), (5, 13.5)], (50, 50, 50))
    return r


def list_edit():
    r = Raster(16, 16, WHITE)
    r.line(4, 12, 12, 4, 3.2, (236, 170, 40))
    r.line(11, 3, 13, 5, 3.2, (200, 80, 80))
    r.polygon([(2, 14), (3, 10.5), (5.5, 13)], (70, 70, 70))
    return r


def list_view():
    r = Raster(16, 16, WHITE)
    r.polygon([(1, 8)] + [(8 + 7 * math.cos(a / 10 * math.pi), 8 - 4.5 * math.sin(a / 10 * math.pi))
                          for a in range(0, 21)], (70, 110, 170))
    r.polygon([(8 + 5.5 * math.cos(a / 10 * math.pi), 8 - 3.2 * math.sin(a / 10 * math.pi))
               for a in range(0, 21)], WHITE)
    r.disc(8, 8, 2.6, (40, 60, 110))
    return r


def waiting_frames():
    back = (255, 255, 225)  # the wait window's info-tip background
    shades = [(40, 90, 170), (80, 120, 190), (120, 150, 205), (160, 180, 220),
              (195, 205, 230), (215, 220, 232), (225, 228, 230), (230, 232, 228)]
    frames = []
    for f in range(8):
        r = Raster(48, 48, back)
        for d in range(8):
            a = (d + f) % 8 * math.pi / 4
            r.disc(24 + 15 * math.cos(a), 24 + 15 * math.sin(a), 4.2 - d * 0.25, shades[d])
        frames.append(r)
    return frames, [back] + shades


def caption_button(kind):
    """Caption-bar buttons, 22 x 14 as the bar's image list holds them."""
    ink = (60, 60, 60) if kind != "close" else (180, 40, 40)
    r = Raster(22, 14, WHITE)
    if kind == "min":
        r.rect(7, 9, 14, 10, ink)
    elif kind == "max":
        r.rect(6, 2, 15, 11, ink)
        r.rect(7, 4, 14, 10, WHITE)
    elif kind == "restore":
        r.rect(8, 1, 16, 8, ink)
        r.rect(9, 3, 15, 7, WHITE)
        r.rect(5, 5, 13, 12, ink)
        r.rect(6, 7, 12, 11, WHITE)
    else:
        r.line(7, 2, 15, 11, 1.8, ink)
        r.line(15, 2, 7, 11, 1.8, ink)
    return r


def tab_close(state):
    """Close picture of a tab: 0 pressed/hot, 1 under the mouse, 2 plain."""
    back = [(200, 60, 60), (240, 200, 200), WHITE][state]
    ink = [WHITE, (160, 40, 40), (110, 110, 110)][state]
    r = Raster(12, 12, WHITE)
    if state < 2:
        r.disc(6, 6, 5.8, back)
    r.line(3.5, 3.5, 8.5, 8.5, 1.6, ink)
    r.line(8.5, 3.5, 3.5, 8.5, 1.6, ink)
    return r


def tab_slices():
    """A three-slice tab background: rounded ends on magenta (transparent), a plain middle."""
    magenta = (255, 0, 255)
    r = Raster(24, 20, magenta)
    for y in range(20):
        shade = 255 - y * 3
        for x in range(24):
            inside_left = x >= 8 or (x - 8) ** 2 + (y - 8) ** 2 <= 64 or y >= 8
            inside_right = x < 16 or (x - 15) ** 2 + (y - 8) ** 2 <= 64 or y >= 8
            if inside_left and inside_right:
                r.set(x, y, (shade, shade, 255))
    return r


def page_strip(enabled):
    """Five 24 x 24 paging buttons stacked vertically (first, previous, next, last, settings) on
    black, the strip's transparent colour."""
    ink = (30, 100, 200) if enabled else (150, 150, 150)
    r = Raster(24, 5 * 24, (0, 0, 0))
    for i in range(5):
        y = i * 24
        if i in (0, 1):
            r.polygon([(16, y + 6), (16, y + 18), (8, y + 12)], ink)
        if i in (2, 3):
            r.polygon([(8, y + 6), (8, y + 18), (16, y + 12)], ink)
        if i == 0:
            r.rect(5, y + 6, 6, y + 17, ink)
        if i == 3:
            r.rect(17, y + 6, 18, y + 17, ink)
        if i == 4:
            r.ring(12, y + 12, 5.5, 2.4, ink)
            r.disc(12, y + 12, 1.6, ink)
    return r


def status_strip(flash):
    """The main window's state pictures (connection, message, lock), 16 x 16 stacked
    vertically on white; the flash strip draws the same shapes in signal colours."""
    r = Raster(16, 48, WHITE)
    r.disc(8, 8, 5.5, (230, 160, 0) if flash else (40, 160, 70))
    r.rect(2, 16 + 4, 13, 16 + 11, (220, 40, 40) if flash else (40, 90, 180))
    r.line(2, 16 + 4, 8, 16 + 8, 1.2, WHITE)
    r.line(8, 16 + 8, 14, 16 + 4, 1.2, WHITE)
    r.rect(4, 32 + 7, 11, 32 + 13, (220, 40, 40) if flash else (120, 120, 120))
    r.ring(8, 32 + 6, 3, 1.4, (220, 40, 40) if flash else (120, 120, 120))
    return r


def save_button():
    r = Raster(16, 16, WHITE)
    r.rect(1, 1, 14, 14, (30, 90, 190))
    r.rect(4, 1, 11, 5, WHITE)
    r.rect(9, 2, 10, 4, (30, 90, 190))
    r.rect(4, 9, 11, 14, (220, 225, 235))
    return r


MAGENTA = (255, 0, 255)


def glyph(kind, size, ink):
    """One tool-bar picture on magenta (the lists' transparent colour)."""
    r = Raster(size, size, MAGENTA)
    k = size / 16.0
    if kind == "add":
        r.rect(int(7 * k), int(2 * k), int(8 * k), int(13 * k), ink)
        r.rect(int(2 * k), int(7 * k), int(13 * k), int(8 * k), ink)
    elif kind == "modify":
        r.line(3 * k, 13 * k, 12 * k, 4 * k, 2.6 * k, ink)
        r.polygon([(2 * k, 14 * k), (2.6 * k, 11 * k), (5 * k, 13.4 * k)], (70, 70, 70))
    elif kind == "delete":
        r.line(3 * k, 3 * k, 13 * k, 13 * k, 2.4 * k, ink)
        r.line(13 * k, 3 * k, 3 * k, 13 * k, 2.4 * k, ink)
    elif kind == "save":
        r.rect(int(2 * k), int(2 * k), int(13 * k), int(13 * k), ink)
        r.rect(int(5 * k), int(2 * k), int(10 * k), int(6 * k), WHITE)
        r.rect(int(4 * k), int(9 * k), int(11 * k), int(13 * k), (220, 225, 235))
    elif kind == "search":
        r.ring(6.5 * k, 6.5 * k, 4.2 * k, 1.6 * k, ink)
        r.line(9.6 * k, 9.6 * k, 14 * k, 14 * k, 2.4 * k, ink)
    elif kind == "refresh":
        r.ring(8 * k, 8 * k, 5 * k, 1.8 * k, ink)
        r.polygon([(11 * k, 1 * k), (15 * k, 4 * k), (10 * k, 6 * k)], ink)
    elif kind == "print":
        r.rect(int(4 * k), int(2 * k), int(11 * k), int(6 * k), WHITE)
        r.rect(int(1 * k), int(6 * k), int(14 * k), int(11 * k), ink)
        r.rect(int(4 * k), int(10 * k), int(11 * k), int(14 * k), WHITE)
    elif kind == "close":
        r.rect(int(2 * k), int(2 * k), int(13 * k), int(13 * k), ink)
        r.line(5 * k, 5 * k, 11 * k, 11 * k, 1.8 * k, WHITE)
        r.line(11 * k, 5 * k, 5 * k, 11 * k, 1.8 * k, WHITE)
    elif kind == "folder":
        r.rect(int(1 * k), int(4 * k), int(14 * k), int(13 * k), ink)
        r.rect(int(1 * k), int(3 * k), int(6 * k), int(4 * k), ink)
    elif kind == "leaf":
        r.rect(int(3 * k), int(1 * k), int(12 * k), int(14 * k), WHITE)
        r.rect(int(3 * k), int(1 * k), int(12 * k), int(1 * k), ink)
        for y in (4, 7, 10):
            r.rect(int(5 * k), int(y * k), int(10 * k), int(y * k), ink)
    else:  # "page": a window for the tabs
        r.rect(int(1 * k), int(2 * k), int(14 * k), int(13 * k), ink)
        r.rect(int(2 * k), int(5 * k), int(13 * k), int(12 * k), WHITE)
    return r


def grey(c):
    if c == MAGENTA:
        return c
    v = (c[0] * 3 + c[1] * 6 + c[2]) // 10
    v = 150 + v // 3
    return (v, v, v)


def strip(kinds, size, disabled=False):
    """Pictures stacked vertically, each size x size, as the image lists read them."""
    colours = [(40, 140, 60), (220, 150, 30), (200, 50, 50), (30, 90, 190), (58, 88, 140),
               (30, 150, 170), (90, 90, 110), (180, 40, 40), (230, 180, 60), (80, 110, 170),
               (70, 120, 200)]
    r = Raster(size, size * len(kinds), MAGENTA)
    for i, kind in enumerate(kinds):
        g = glyph(kind, size, colours[i % len(colours)])
        for y in range(size):
            for x in range(size):
                c = g.px[y][x]
                r.set(x, i * size + y, grey(c) if disabled else c)
    return r


TOOLS = ["add", "modify", "delete", "save", "search", "refresh", "print", "close"]


def error_sign():
    r = Raster(32, 32, WHITE)
    r.disc(16, 16, 15, (205, 40, 40))
    r.line(10, 10, 22, 22, 3.5, WHITE)
    r.line(22, 10, 10, 22, 3.5, WHITE)
    return r


def info_sign():
    r = Raster(32, 32, WHITE)
    r.disc(16, 16, 15, (40, 100, 200))
    r.disc(16, 9, 2.2, WHITE)
    r.rect(14, 13, 17, 24, WHITE)
    return r


def page_button(kind, enabled):
    """Record navigator buttons (24 x 24): triangles with a bar for first and last; blue
    when enabled, grey when not."""
    face = (40, 110, 200) if enabled else (175, 178, 185)
    r = Raster(24, 24, WHITE)
    r.ring(12, 12, 10.5, 1.5, face)
    left = kind in ("First", "Previous")
    if left:
        r.polygon([(15.5, 6), (15.5, 18), (7.5, 12)], face)
    else:
        r.polygon([(8.5, 6), (8.5, 18), (16.5, 12)], face)
    if kind == "First":
        r.rect(6, 6, 7, 17, face)
    elif kind == "Last":
        r.rect(16, 6, 17, 17, face)
    return r


# ---- navigation desk: bar backgrounds, module and report icons, flow pages ----

NAV_DARK = (38, 92, 160)
NAV_LIGHT = (214, 230, 248)


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def gradient(w, h, top, bottom, vertical=True):
    r = Raster(w, h, top)
    for y in range(h):
        for x in range(w):
            t = (y / max(1, h - 1)) if vertical else (x / max(1, w - 1))
            r.px[y][x] = mix(top, bottom, t)
    return r


def medical_cross(r, cx, cy, size, c):
    arm = size // 3
    r.rect(cx - arm // 2, cy - size // 2, cx + arm // 2, cy + size // 2, c)
    r.rect(cx - size // 2, cy - arm // 2, cx + size // 2, cy + arm // 2, c)


def ctrl_logo():
    """Top bar's logo (300 x 70): a white cross in a disc on the dark band."""
    r = gradient(300, 70, NAV_DARK, (70, 130, 200), vertical=False)
    r.disc(35, 35, 24, WHITE)
    medical_cross(r, 35, 35, 30, (200, 40, 40))
    for i, x in enumerate(range(75, 290, 36)):
        r.rect(x, 27 + (i % 2) * 4, x + 24, 31 + (i % 2) * 4, (190, 215, 245))
    return r


def ctrl_head():
    """Top bar's body: the band continued, lighter to the right."""
    return gradient(64, 70, (70, 130, 200), (96, 150, 214), vertical=False)


def column_body():
    return gradient(170, 64, NAV_LIGHT, (236, 243, 252), vertical=False)


def ctrl_bbzx():
    """Report column head (170 x 40): a small bar chart on a dark band."""
    r = gradient(170, 40, NAV_DARK, (70, 130, 200))
    for i, hgt in enumerate((10, 18, 14, 24)):
        r.rect(12 + i * 8, 32 - hgt, 17 + i * 8, 32, WHITE)
    r.rect(50, 19, 158, 21, (190, 215, 245))
    return r


def ctrl_bottom():
    """Foot of the side columns (170 x 160): light fading into the band colour."""
    r = gradient(170, 160, (236, 243, 252), (160, 192, 230))
    medical_cross(r, 140, 130, 24, (200, 220, 242))
    return r


def ctrl_down():
    """The flow area (400 x 300, stretched): a soft vertical gradient with a faint grid."""
    r = gradient(400, 300, (250, 252, 255), (226, 236, 248))
    for x in range(0, 400, 40):
        for y in range(300):
            r.px[y][x] = mix(r.px[y][x], (200, 214, 232), 0.5)
    for y in range(0, 300, 40):
        for x in range(400):
            r.px[y][x] = mix(r.px[y][x], (200, 214, 232), 0.5)
    return r


def module_icon():
    """A module (48 x 48 on white): a blue folder with a cross."""
    r = Raster(48, 48, WHITE)
    r.rect(4, 10, 20, 16, (70, 130, 200))
    r.rect(4, 14, 43, 41, NAV_DARK)
    r.rect(6, 17, 41, 39, (70, 130, 200))
    medical_cross(r, 24, 28, 15, WHITE)
    return r


def report_icon():
    """A report (16 x 16 on white): a page with lines."""
    r = Raster(16, 16, WHITE)
    r.rect(3, 1, 12, 14, (90, 90, 90))
    r.rect(4, 2, 11, 13, WHITE)
    for y in (4, 7, 10):
        r.rect(5, y, 10, y, NAV_DARK)
    return r


def fold_box(expand):
    """Fold pictures (16 x 16 on fuchsia): a box with plus (folded) or minus."""
    r = Raster(16, 16, MAGENTA)
    r.rect(2, 2, 13, 13, (110, 110, 110))
    r.rect(3, 3, 12, 12, WHITE)
    r.rect(5, 7, 10, 8, (40, 40, 40))
    if expand:
        r.rect(7, 5, 8, 10, (40, 40, 40))
    return r


def flag_add():
    """The placeholder flag's picture (16 x 16 on fuchsia): a green plus."""
    r = Raster(16, 16, MAGENTA)
    r.rect(6, 2, 9, 13, (40, 150, 60))
    r.rect(2, 6, 13, 9, (40, 150, 60))
    return r


def flag_del():
    """A flag's close mark (8 x 8 on fuchsia): a red cross."""
    r = Raster(8, 8, MAGENTA)
    r.line(1, 1, 7, 7, 1.6, (200, 40, 40))
    r.line(7, 1, 1, 7, 1.6, (200, 40, 40))
    return r


def flow_record(name, kind, a, b, caption="", icon="", tag="", line_width=1,
                line_color=0, arrows=(0, 0), arrow_len=0, arrow_width=0, design=(800, 500)):
    """One 240-byte flow layout record (little-endian, short strings of up to 40 bytes)."""
    def short(text):
        data = text.encode("gbk")[:40]
        return (bytes([len(data)]) + data).ljust(41, b"\0")
    rec = short(name) + bytes([kind]) + b"\0\0"
    rec += struct.pack("<ii", *design) + struct.pack("<iiii", a[0], a[1], b[0], b[1])
    rec += struct.pack("<iiii", a[0], a[1], b[0], b[1])
    rec += struct.pack("<iI", line_width, line_color) + bytes(arrows) + b"\0\0"
    rec += struct.pack("<ii", arrow_len, arrow_width)
    rec += short(caption) + short(icon) + short(tag) + b"\0"
    rec += struct.pack("<ii", 0, 0) + bytes([0, 1]) + b"\0\0"
    assert len(rec) == 240
    return rec


def flow_button(n, x, y, caption, tag):
    return flow_record("flow_%d" % n, 0, (x, y), (x + 96, y + 80), caption, "ModuleIcon", tag)


def flow_arrow(n, a, b):
    return flow_record("line_%d" % n, 1, a, b, line_width=2, line_color=0xA06428,
                       arrows=(0, 1), arrow_len=8, arrow_width=4)


def write_flow(path, records):
    with open(path, "wb") as f:
        f.write(struct.pack("<i", 240) + b"".join(records))


def demo_flows():
    """One flow page per module of the demo navigation ("sys_Workflow")."""
    demo = [flow_button(1, 120, 200, "演示病人列表", "89990001"),
            flow_arrow(1, (216, 240), (332, 240)),
            flow_button(2, 340, 200, "演示对话框", "89990002"),
            flow_arrow(2, (436, 240), (552, 240)),
            flow_button(3, 560, 200, "演示拒绝窗口", "89990003")]
    # My desktop: empty places the user's favourites fill, the last one the settings button.
    desk = [flow_button(i + 1, 80 + (i % 4) * 170, 120 + (i // 4) * 160, "", "")
            for i in range(8)]
    setup = [flow_button(1, 220, 200, "系统设置", "80189000"),
             flow_arrow(1, (316, 240), (452, 240)),
             flow_button(2, 460, 200, "反启用", "80198003")]
    return {"md_demo.flow": demo, "md_wdzm.flow": desk, "md_xtcsh.flow": setup}


def navigation(out):
    images = os.path.join(out, "images")
    write_bmp(os.path.join(images, "CTRL_LOGO.bmp"), ctrl_logo())
    write_bmp(os.path.join(images, "CTRL_HEAD.bmp"), ctrl_head())
    write_bmp(os.path.join(images, "CTRL_BBZX.bmp"), ctrl_bbzx())
    write_bmp(os.path.join(images, "CTRL_RIGHT.bmp"), column_body())
    write_bmp(os.path.join(images, "CTRL_BODY.bmp"), column_body())
    write_bmp(os.path.join(images, "CTRL_BOTTOM.bmp"), ctrl_bottom())
    write_png(os.path.join(images, "CTRL_DOWN.png"), ctrl_down())
    write_png(os.path.join(images, "ModuleIcon.png"), module_icon())
    write_png(os.path.join(images, "reportIcon.png"), report_icon())
    write_bmp(os.path.join(images, "ExpandBox.bmp"), fold_box(True))
    write_bmp(os.path.join(images, "CollapseBox.bmp"), fold_box(False))
    write_bmp(os.path.join(images, "FlagAdd.bmp"), flag_add())
    write_bmp(os.path.join(images, "FlagDel.bmp"), flag_del())
    flows = os.path.join(out, "Flow")
    os.makedirs(flows, exist_ok=True)
    for name, records in demo_flows().items():
        write_flow(os.path.join(flows, name), records)


def about_link():
    """Background of the contact panel: a light card with a band at the top."""
    r = Raster(480, 360, (250, 250, 252))
    r.rect(0, 0, 479, 119, (40, 96, 160))
    r.rect(0, 120, 479, 123, (230, 160, 40))
    r.rect(0, 359, 479, 359, (180, 180, 190))
    r.disc(420, 60, 36, (70, 130, 200))
    r.ring(420, 60, 36, 4, (255, 255, 255))
    return r


def skin_preview(base, accent, page):
    """A sketch of the main window in a pack's colours (page 1: navigation, 2: a window)."""
    r = Raster(320, 200, (250, 250, 250))
    r.rect(0, 0, 319, 17, base)
    r.rect(0, 18, 319, 27, (236, 236, 236))
    for i, x in enumerate((6, 54, 102)):
        r.rect(x, 19, x + 44, 27, accent if i == 0 else (214, 214, 214))
    if page == 1:
        r.rect(0, 28, 59, 189, tuple(min(255, c + 40) for c in base))
        for i in range(6):
            r.disc(30, 48 + i * 24, 8, accent)
        for row in range(3):
            for col in range(4):
                r.rect(80 + col * 58, 44 + row * 46, 124 + col * 58, 78 + row * 46, accent)
    else:
        r.rect(8, 34, 311, 183, (255, 255, 255))
        r.rect(8, 34, 311, 47, tuple(min(255, c + 60) for c in base))
        for row in range(8):
            r.rect(8, 50 + row * 16, 311, 50 + row * 16, (210, 210, 210))
        r.rect(240, 186, 311, 197, accent)
    r.rect(0, 190, 319, 199, base)
    return r


def backdrop(w, h, top, bottom, band):
    r = Raster(w, h, top)
    for y in range(h):
        t = y / max(1, h - 1)
        c = tuple(int(top[i] + (bottom[i] - top[i]) * t) for i in range(3))
        r.rect(0, y, w - 1, y, c)
    r.rect(0, 0, w - 1, 69, band)
    r.rect(0, h - 40, w - 1, h - 1, band)
    r.ring(w - 70, 35, 22, 5, (255, 255, 255))
    r.rect(w - 73, 22, w - 67, 48, (255, 255, 255))
    r.rect(w - 83, 32, w - 57, 38, (255, 255, 255))
    return r


def checkbox(ticked):
    r = Raster(16, 16, (255, 255, 255))
    for i in range(16):
        for c in ((i, 0), (i, 15), (0, i), (15, i)):
            r.set(c[0], c[1], (90, 110, 140))
    if ticked:
        for i in range(4):
            r.rect(3 + i, 7 + i, 4 + i, 8 + i, (30, 120, 40))
        for i in range(6):
            r.rect(7 + i, 10 - i, 8 + i, 11 - i, (30, 120, 40))
    return r


def bed(used):
    """The card board's bed picture: a bed frame, with a sleeper when used."""
    r = Raster(24, 24, (255, 255, 255))
    frame = (70, 110, 170)
    r.rect(2, 14, 21, 16, frame)
    r.rect(2, 8, 3, 20, frame)
    r.rect(20, 12, 21, 20, frame)
    r.rect(4, 11, 8, 13, (230, 236, 244))
    if used:
        r.disc(6.5, 10.5, 2.5, (220, 150, 110))
        r.rect(9, 11, 19, 13, (60, 150, 90))
    return r


NURSING = {1: (200, 40, 40), 2: (230, 150, 30), 3: (60, 150, 90)}


def nursing(level):
    """The card board's nursing-level mark: a coloured disc with a white cross."""
    r = Raster(24, 24, (255, 255, 255))
    r.disc(12, 12, 11, NURSING[level])
    r.rect(10, 5, 13, 18, (255, 255, 255))
    r.rect(5, 10, 18, 13, (255, 255, 255))
    return r


def card_pictures(images):
    write_png(os.path.join(images, "bed_empty.png"), bed(False))
    write_png(os.path.join(images, "bed_used.png"), bed(True))
    for level in NURSING:
        write_png(os.path.join(images, "nurse_%d.png" % level), nursing(level))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else OUT
    images = os.path.join(out, "images")
    os.makedirs(images, exist_ok=True)
    for i in range(4):
        write_bmp(os.path.join(images, "Search%d.bmp" % i), search(i))
    write_png(os.path.join(images, "FilterButton.png"), filter_button())
    write_png(os.path.join(images, "FilteredButton.png"), filtered_button())
    write_png(os.path.join(images, "list_Edit.png"), list_edit())
    write_png(os.path.join(images, "list_view.png"), list_view())
    write_png(os.path.join(images, "btnSave.png"), save_button())
    write_png(os.path.join(images, "error.png"), error_sign())
    write_png(os.path.join(images, "info.png"), info_sign())
    for kind in ("First", "Previous", "Next", "Last"):
        for enabled in (0, 1):
            write_png(os.path.join(images, "btn_Page%s%d.png" % (kind, enabled)),
                      page_button(kind, enabled))
    for kind, name in (("min", "fbBtnMinimized"), ("restore", "fbBtnResrote"),
                       ("max", "fbBtnMaximized"), ("close", "fbBtnClose")):
        write_bmp(os.path.join(images, name + ".bmp"), caption_button(kind))
    for i in range(3):
        write_png(os.path.join(images, "TABCLOSE%d.png" % i), tab_close(i))
    write_bmp(os.path.join(images, "TabActive.bmp"), tab_slices())
    write_bmp(os.path.join(images, "ImageListPage1.bmp"), page_strip(True))
    write_bmp(os.path.join(images, "ImageListPage0.bmp"), page_strip(False))
    write_bmp(os.path.join(images, "ilSB.bmp"), status_strip(False))
    write_bmp(os.path.join(images, "ilSB2.bmp"), status_strip(True))
    frames, palette = waiting_frames()
    write_gif(os.path.join(images, "Waiting.gif"), frames, palette, 10)
    login = os.path.join(out, "Login")
    os.makedirs(login, exist_ok=True)
    write_png(os.path.join(login, "Splash.png"),
              backdrop(520, 300, (214, 230, 246), (160, 196, 232), (40, 96, 160)))
    write_png(os.path.join(login, "main.png"),
              backdrop(520, 320, (232, 240, 250), (190, 212, 238), (40, 96, 160)))
    write_png(os.path.join(login, "main_1.png"),
              backdrop(520, 320, (236, 236, 236), (200, 200, 200), (90, 90, 90)))
    write_png(os.path.join(login, "checkbox0.png"), checkbox(False))
    write_png(os.path.join(login, "checkbox1.png"), checkbox(True))
    lists = os.path.join(out, "ImageList")
    os.makedirs(lists, exist_ok=True)
    write_bmp(os.path.join(lists, "ImageList32.bmp"), strip(TOOLS, 32))
    write_bmp(os.path.join(lists, "ImageList32_un.bmp"), strip(TOOLS, 32, True))
    write_bmp(os.path.join(lists, "ImageList16.bmp"), strip(TOOLS, 16))
    write_bmp(os.path.join(lists, "ImageList16_un.bmp"), strip(TOOLS, 16, True))
    write_bmp(os.path.join(lists, "ImageListTV.bmp"), strip(["folder", "folder", "leaf"], 16))
    write_bmp(os.path.join(lists, "ImageListTab.bmp"), strip(["page", "page"], 16))
    # Positions of the splash and login windows' parts (values of 5 or less, and sizes of
    # 10 or less, leave a part where its window put it).
    conf = ("name:默认皮肤,Color:14478818,skinImge:2,exeName:医院管理软件v3,"
            "Splash_Width:520,Splash_Height:300,Splash_lblHint_Top:268,Splash_lblHint_Left:16,"
            "Login_Width:520,Login_Height:320,Login_lbVers_Top:290,Login_lbVers_Left:16,"
            "Login_lbVers_Colort:8421504,Login_edtCode_Top:120,Login_edtCode_Left:200,"
            "Login_edtPasswd_Top:156,Login_edtPasswd_Left:200,Login_edtIP_Top:192,"
            "Login_edtIP_Left:200,Login_lblHint_Top:230,Login_lblHint_Left:200,"
            "Splash_JPG:\\Login\\Splash.png,Login_imgPass_Top:226,Login_imgPass_Left:200,"
            "Login_imgOK_Top:254,Login_imgOK_Left:200,Login_imgExit_Top:254,"
            "Login_imgExit_Left:310,")
    with open(os.path.join(out, "skin.conf"), "wb") as f:
        f.write(conf.encode("gbk"))
    navigation(out)
    write_png(os.path.join(images, "about_link.png"), about_link())
    card_pictures(images)
    # The skin chooser shows these for the Default pack (the one a new client starts with).
    previews = os.path.join(out, "skinImge")
    os.makedirs(previews, exist_ok=True)
    for page in (1, 2):
        write_jpeg(os.path.join(previews, "%d.jpg" % page),
                   skin_preview((72, 128, 96), (60, 110, 190), page))

    # The second pack: its own name, colour and preview pictures; the build lays them over
    # the Default pack's files (data/CMakeLists.txt).
    blue = os.path.join(os.path.dirname(out), "Blue")
    previews = os.path.join(blue, "skinImge")
    os.makedirs(previews, exist_ok=True)
    for page in (1, 2):
        write_jpeg(os.path.join(previews, "%d.jpg" % page),
                   skin_preview((40, 96, 160), (230, 160, 40), page))
    with open(os.path.join(blue, "skin.conf"), "wb") as f:
        f.write(conf.replace("name:默认皮肤,Color:14478818,skinImge:2,",
                             "name:蓝色海洋,Color:16247774,skinImge:2,").encode("gbk"))


if __name__ == "__main__":
    main()
