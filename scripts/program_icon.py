#!/usr/bin/env python3
"""Writes the program's icon, CALVENOR.ICO: a calendar page (blue header with
two rings, a white page with a grid of days, today marked in red), in the
sizes 16, 32 and 48 pixels, 32 bits per pixel.

  program_icon.py [--out DIR]   write CALVENOR.ICO into DIR
                                (default: resources/ beside this script)
"""

import argparse
import os
import struct

BLUE = (0x2F, 0x5F, 0xB0, 0xFF)
DARK = (0x1F, 0x3A, 0x70, 0xFF)
WHITE = (0xFF, 0xFF, 0xFF, 0xFF)
GRID = (0xA0, 0xA8, 0xB8, 0xFF)
RED = (0xD0, 0x30, 0x30, 0xFF)
RING = (0x50, 0x50, 0x58, 0xFF)
CLEAR = (0xF0, 0xF0, 0xF0, 0)  # the button face behind the picture where it is shown opaque


def page(size):
    """The picture as rows of (r, g, b, a), top row first."""
    px = [[CLEAR] * size for _ in range(size)]
    m = max(1, size // 16)            # margin
    top = m + max(1, size // 8)       # the page starts below the rings
    header = top + max(2, size // 5)  # the header band ends here
    for y in range(top, size - m):
        for x in range(m, size - m):
            edge = x in (m, size - m - 1) or y in (top, size - m - 1)
            if edge:
                px[y][x] = DARK
            elif y < header:
                px[y][x] = BLUE
            else:
                px[y][x] = WHITE
    # The grid of days: 4 columns, 3 rows.
    inner_left, inner_right = m + 1, size - m - 2
    inner_top, inner_bottom = header, size - m - 2
    cols, rows = 4, 3
    for c in range(1, cols):
        x = inner_left + (inner_right - inner_left) * c // cols
        for y in range(inner_top, inner_bottom + 1):
            px[y][x] = GRID
    for r in range(1, rows):
        y = inner_top + (inner_bottom - inner_top) * r // rows
        for x in range(inner_left, inner_right + 1):
            px[y][x] = GRID
    # Today: the second day of the second row.
    x0 = inner_left + (inner_right - inner_left) * 1 // cols + 1
    x1 = inner_left + (inner_right - inner_left) * 2 // cols - 1
    y0 = inner_top + (inner_bottom - inner_top) * 1 // rows + 1
    y1 = inner_top + (inner_bottom - inner_top) * 2 // rows - 1
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            px[y][x] = RED
    # Two rings above the header.
    for rx in (size // 3, size - size // 3 - 1):
        for y in range(max(0, top - max(1, size // 8)), top + max(1, size // 10)):
            px[y][rx] = RING
            if size >= 32:
                px[y][rx + 1] = RING
    return px


def dib(size):
    """A 32-bit icon image: header, BGRA rows bottom up, an empty AND mask."""
    px = page(size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = bytearray()
    for y in range(size - 1, -1, -1):
        for (r, g, b, a) in px[y]:
            rows += bytes((b, g, r, a))
    mask_row = ((size + 31) // 32) * 4
    return header + bytes(rows) + bytes(mask_row * size)


def icon(sizes):
    images = [dib(s) for s in sizes]
    out = bytearray(struct.pack("<HHH", 0, 1, len(sizes)))
    offset = 6 + 16 * len(sizes)
    for s, img in zip(sizes, images):
        out += struct.pack("<BBBBHHII", s % 256, s % 256, 0, 0, 1, 32, len(img), offset)
        offset += len(img)
    for img in images:
        out += img
    return bytes(out)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", default=os.path.join(here, "..", "resources"))
    args = parser.parse_args()
    with open(os.path.join(args.out, "CALVENOR.ICO"), "wb") as f:
        f.write(icon([48, 32, 16]))


if __name__ == "__main__":
    main()
