#!/usr/bin/env python3
"""Writes the program's icon: a 64x64 PNG drawn here (a lantern glow over a dark cave)."""
import math
import struct
import sys
import zlib


def png(width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)  # no filter
        for x in range(width):
            rows.extend(pixel(x, y))
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def pixel(x, y):
    cx, cy = 32, 30
    d = math.hypot(x - cx, y - cy)
    glow = max(0.0, 1 - d / 30)
    r = int(30 + 225 * glow ** 1.5)
    g = int(20 + 170 * glow ** 2)
    b = int(50 + 40 * glow)
    # the cave's floor
    if y > 50 + 3 * math.sin(x / 6):
        r, g, b = 40, 32, 48
    return (min(r, 255), min(g, 255), min(b, 255), 255)


if __name__ == "__main__":
    with open(sys.argv[1], "wb") as f:
        f.write(png(64, 64, pixel))
