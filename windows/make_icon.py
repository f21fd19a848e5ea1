#!/usr/bin/env python3
"""Draws the Korvane logo and writes the icon files the Windows build embeds.

A lime lightning bolt on a near-black rounded square. Outputs, relative to this folder:
  icons/korvane-32.png, icons/korvane-128.png, icons/korvane-256.png
  korvane.ico   (PNG-compressed 16, 32, 48 and 256 pixel images)

The outputs are committed, so builds do not run this. Run it again after changing the drawing;
`--check` only compares the committed files with what it would write and fails on a difference.
Python 3 standard library only.
"""

import struct
import sys
import zlib
from pathlib import Path

HERE = Path(__file__).resolve().parent

BACKGROUND = (0x0B, 0x0B, 0x0C)
BOLT_TOP = (0xB7, 0xFF, 0x38)
BOLT_BOTTOM = (0x9B, 0xE0, 0x1C)

# Geometry in a unit square, y pointing down.
SQUARE_INSET = 0.03
CORNER_RADIUS = 0.22
BOLT = [
    (0.60, 0.10),
    (0.26, 0.56),
    (0.47, 0.56),
    (0.40, 0.90),
    (0.75, 0.43),
    (0.54, 0.43),
]

PNG_SIZES = (32, 128, 256)
ICO_SIZES = (16, 32, 48, 256)


def inside_rounded_square(x, y):
    lo, hi = SQUARE_INSET, 1.0 - SQUARE_INSET
    if x < lo or x > hi or y < lo or y > hi:
        return False
    # Distance into the nearest corner's circle, when in a corner region.
    cx = min(max(x, lo + CORNER_RADIUS), hi - CORNER_RADIUS)
    cy = min(max(y, lo + CORNER_RADIUS), hi - CORNER_RADIUS)
    return (x - cx) ** 2 + (y - cy) ** 2 <= CORNER_RADIUS ** 2


def inside_polygon(x, y, points):
    inside = False
    j = len(points) - 1
    for i, (xi, yi) in enumerate(points):
        xj, yj = points[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


def mix(a, b, t):
    return tuple(round(a[k] + (b[k] - a[k]) * t) for k in range(3))


def render(size):
    """RGBA rows, each pixel the average of a grid of samples (straight, not premultiplied, alpha)."""
    grid = 4 if size >= 64 else 8
    step = 1.0 / (size * grid)
    bolt_top = min(p[1] for p in BOLT)
    bolt_bottom = max(p[1] for p in BOLT)
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            square = bolt = 0
            for sy in range(grid):
                y = (py * grid + sy + 0.5) * step
                for sx in range(grid):
                    x = (px * grid + sx + 0.5) * step
                    if inside_rounded_square(x, y):
                        square += 1
                        if inside_polygon(x, y, BOLT):
                            bolt += 1
            if square == 0:
                row += bytes(4)
                continue
            yc = (py + 0.5) / size
            t = min(max((yc - bolt_top) / (bolt_bottom - bolt_top), 0.0), 1.0)
            lime = mix(BOLT_TOP, BOLT_BOTTOM, t)
            colour = mix(BACKGROUND, lime, bolt / square)
            alpha = round(255 * square / (grid * grid))
            row += bytes(colour) + bytes([alpha])
        rows.append(bytes(row))
    return rows


def png(size, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    raw = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def ico(images):
    """An icon file whose images are all PNG: (size, png bytes) pairs."""
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        side = 0 if size == 256 else size  # 0 stands for 256
        out += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, data in images)


def outputs():
    pngs = {size: png(size, render(size)) for size in sorted(set(PNG_SIZES) | set(ICO_SIZES))}
    files = {Path("icons") / f"korvane-{size}.png": pngs[size] for size in PNG_SIZES}
    files[Path("korvane.ico")] = ico([(size, pngs[size]) for size in ICO_SIZES])
    return files


def main(argv):
    check = argv[1:] == ["--check"]
    if argv[1:] and not check:
        print(f"usage: {argv[0]} [--check]", file=sys.stderr)
        return 2
    stale = []
    for name, data in outputs().items():
        path = HERE / name
        if check:
            if not path.exists() or path.read_bytes() != data:
                stale.append(str(name))
        else:
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_bytes(data)
            print(f"wrote {name} ({len(data)} bytes)")
    for name in stale:
        print(f"out of date: {name}", file=sys.stderr)
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
