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
    frames, palette = waiting_frames()
    write_gif(os.path.join(images, "Waiting.gif"), frames, palette, 10)
    conf = "name:默认皮肤,Color:14478818,skinImge:0,exeName:医院管理软件v3,"
    with open(os.path.join(out, "skin.conf"), "wb") as f:
        f.write(conf.encode("gbk"))


if __name__ == "__main__":
    main()
