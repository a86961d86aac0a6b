#!/usr/bin/env python3
"""Writes data/vapor_masks.json: the 42 dust masks, run-length outlines of our own shapes.

Each mask is a silhouette of overlapping ellipses (a body, a head, arms or lumps) on a grid
of 2 x 2 pixel cells, written in the stored form: clear runs "V".."y" (1..36 cells), white
runs ")".."L" (1..36 cells), "}" ending each row, line breaks every so often (they add no
cells) and "}~~~" at the end. Mask 0 is 57 x 101 cells; the others draw their sizes from
21..183 cells wide and 35..144 rows high, the extremes included. Deterministic: the same
file every run.  Usage: tools/gen_vapor_masks.py [--out data/vapor_masks.json]
"""
import argparse
import json
import pathlib
import random

COUNT = 42


def shape(rng, w, h):
    """Ellipses as (cx, cy, rx, ry) in cells, filling most of the w x h box."""
    parts = [(w / 2, h * 0.6, w * 0.5, h * 0.38)]           # body, touching both sides
    parts.append((w / 2, h * 0.2, w * 0.25, h * 0.18))     # head
    for _ in range(rng.randint(1, 4)):                     # arms, ears, lumps
        rx, ry = w * rng.uniform(0.08, 0.2), h * rng.uniform(0.05, 0.15)
        parts.append((rng.uniform(rx, w - rx), rng.uniform(ry, h - ry), rx, ry))
    return parts


def inside(parts, x, y):
    return any(((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1 for cx, cy, rx, ry in parts)


def runs(code_base, n):
    out = []
    while n > 0:
        k = min(n, 36)
        out.append(chr(code_base + k))
        n -= k
    return out


def encode(rng, w, h):
    parts = shape(rng, w, h)
    codes = []
    for y in range(h):
        row = [inside(parts, x + 0.5, y + 0.5) for x in range(w)]
        while row and not row[-1]:
            row.pop()  # a row may end early
        x = 0
        while x < len(row):
            v = row[x]
            n = 1
            while x + n < len(row) and row[x + n] == v:
                n += 1
            codes += runs(40 if v else 85, n)
            x += n
        codes.append("}")
    text, line = [], 0
    for c in codes:
        text.append(c)
        line += 1
        if line >= 64 and c == "}":
            text.append("\r\n")
            line = 0
    return "".join(text) + "~~~"


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", default=str(pathlib.Path(__file__).resolve().parent.parent / "data" / "vapor_masks.json"))
    args = ap.parse_args()
    rng = random.Random(4145)
    sizes = [(57, 101), (21, 35), (183, 144), (21, 144), (183, 35)]
    while len(sizes) < COUNT:
        sizes.append((rng.randint(21, 183), rng.randint(35, 144)))
    rows = [{"n": n, "w": w, "h": h, "data": encode(rng, w, h)} for n, (w, h) in enumerate(sizes)]
    with open(args.out, "w", encoding="utf-8") as f:
        f.write('{"masks": [\n' + ",\n".join("  " + json.dumps(r) for r in rows) + "\n]}\n")


if __name__ == "__main__":
    main()
