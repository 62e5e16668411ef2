#!/usr/bin/env python3
"""Renders the bubble shadow as a nine-patch PNG: a rounded rectangle of the bubble's corner
radius, blurred as a box shadow of the given blur radius, in black at full opacity (the QML
sets the strength). Usage: make-bubble-shadow.py OUT.png [radius blur]

The app's image: make-bubble-shadow.py client/chat/bubbles/qml/assets/bubble_shadow.png 16 10
(a smaller radius than the bubble's 20, so that its borders fit the lowest bubbles)."""
import math
import struct
import sys
import zlib


def render(radius, blur):
    sigma = blur * 0.57735 + 0.5
    pad = int(math.ceil(sigma * 3))
    side = 2 * radius + 2
    size = side + 2 * pad
    # Coverage of the shape, four by four samples a pixel.
    cover = [[0.0] * size for _ in range(size)]
    for y in range(size):
        for x in range(size):
            hits = 0
            for sy in range(4):
                for sx in range(4):
                    px = x + (sx + 0.5) / 4 - pad
                    py = y + (sy + 0.5) / 4 - pad
                    if px < 0 or py < 0 or px > side or py > side:
                        continue
                    cx = min(max(px, radius), side - radius)
                    cy = min(max(py, radius), side - radius)
                    if (px - cx) ** 2 + (py - cy) ** 2 <= radius * radius:
                        hits += 1
            cover[y][x] = hits / 16
    reach = pad
    kernel = [math.exp(-(i * i) / (2 * sigma * sigma)) for i in range(-reach, reach + 1)]
    total = sum(kernel)
    kernel = [k / total for k in kernel]

    def blur_rows(src):
        out = [[0.0] * size for _ in range(size)]
        for y in range(size):
            row = src[y]
            for x in range(size):
                acc = 0.0
                for i, k in enumerate(kernel):
                    xx = x + i - reach
                    if 0 <= xx < size:
                        acc += row[xx] * k
                out[y][x] = acc
        return out

    rows = blur_rows(cover)
    cols = blur_rows([list(c) for c in zip(*rows)])
    alpha = [list(c) for c in zip(*cols)]
    return size, pad, alpha


def write_png(path, size, alpha):
    raw = bytearray()
    for row in alpha:
        raw.append(0)
        for a in row:
            raw += bytes((0, 0, 0, max(0, min(255, round(a * 255)))))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    radius = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    blur = float(sys.argv[3]) if len(sys.argv) > 3 else 10
    size, pad, alpha = render(radius, blur)
    write_png(sys.argv[1], size, alpha)
    print(f"{sys.argv[1]}: {size} x {size}, border {pad + radius}")
