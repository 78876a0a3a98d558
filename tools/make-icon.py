#!/usr/bin/env python3
"""Draws the application icon, res/mapweld.ico: a sheet of imd text with an arrow that points
out of it, in the 16 standard colours, at the sizes the display scales need: 16, 20, 24, 32 and
48 pixels (the small icon at 100 %, 125 % and 150 %, the large icon at 100 % and 150 %).

Usage: tools/make-icon.py [OUTPUT]   (default: res/mapweld.ico beside this script's folder)
Standard library only; the output is the same on every run.
"""
import os
import struct
import sys

# The 16 standard colours (R, G, B), in their usual order.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, NAVY, SILVER, GRAY, BLUE, WHITE = 0, 4, 7, 8, 12, 15
TRANSPARENT = None


def inside(polygon, x, y):
    """Even-odd rule at the pixel's centre."""
    px, py = x + 0.5, y + 0.5
    result = False
    for (x1, y1), (x2, y2) in zip(polygon, polygon[1:] + polygon[:1]):
        if (y1 > py) != (y2 > py):
            if px < x1 + (py - y1) * (x2 - x1) / (y2 - y1):
                result = not result
    return result


def fill(pixels, polygon, colour, outline):
    """Fills the polygon; pixels at its edge (a 4-neighbour lies outside) take the outline."""
    size = len(pixels)
    for y in range(size):
        for x in range(size):
            if not inside(polygon, x, y):
                continue
            edge = any(not inside(polygon, x + dx, y + dy)
                       for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
            pixels[y][x] = outline if edge else colour


def hline(pixels, x1, x2, y, colour):
    for x in range(x1, x2 + 1):
        pixels[y][x] = colour


SIZES = (16, 20, 24, 32, 48)


def draw(size):
    pixels = [[TRANSPARENT] * size for _ in range(size)]
    if size != 16:
        # The 32-pixel drawing, scaled: the sheet, its folded corner, the lines of text, the arrow.
        k = size / 32

        def scaled(points):
            return [(x * k, y * k) for x, y in points]

        fill(pixels, scaled([(4, 2), (17, 2), (22, 7), (22, 30), (4, 30)]), WHITE, BLACK)
        # Scaled, the fold reaches the sheet's cut edge, so that no white seam stays between.
        fold = [(16, 2), (22, 8), (16, 8)] if size == 32 else [(16, 2), (17, 2), (22, 7), (22, 8),
                                                               (16, 8)]
        fill(pixels, scaled(fold), SILVER, BLACK)
        last = None
        for x2, y in ((14, 6), (18, 10), (18, 13), (18, 16), (11, 19)):
            row = int(y * k + 0.5 * (k - 1))
            if last is None or row >= last + 2:  # small sizes keep the lines that stay apart
                hline(pixels, round(7 * k), round((x2 + 1) * k) - 1, row, GRAY)
                last = row
        fill(pixels, scaled([(11, 18), (19, 18), (19, 12), (31, 21.5), (19, 31), (19, 25),
                             (11, 25)]), BLUE, NAVY)
    else:
        fill(pixels, [(1, 0), (8, 0), (12, 4), (12, 16), (1, 16)], WHITE, BLACK)
        fill(pixels, [(7, 0), (12, 5), (7, 5)], SILVER, BLACK)
        hline(pixels, 3, 6, 3, GRAY)
        hline(pixels, 3, 9, 6, GRAY)
        fill(pixels, [(5, 9), (9, 9), (9, 6), (16, 11.5), (9, 17), (9, 14), (5, 14)],
             BLUE, NAVY)
    return pixels


def image(pixels):
    """One icon image: header, palette, 4-bit colour rows and the 1-bit mask, bottom row first."""
    size = len(pixels)
    colour_stride = ((size * 4 + 31) // 32) * 4
    mask_stride = ((size + 31) // 32) * 4
    colour_rows, mask_rows = [], []
    for row in reversed(pixels):
        nibbles = [0 if p is TRANSPARENT else p for p in row]
        data = bytes((nibbles[i] << 4) | nibbles[i + 1] for i in range(0, size, 2))
        colour_rows.append(data.ljust(colour_stride, b"\0"))
        bits = 0
        for p in row:
            bits = (bits << 1) | (1 if p is TRANSPARENT else 0)
        bits <<= -size % 8  # the row's last byte is filled up on the right
        mask_rows.append(bits.to_bytes((size + 7) // 8, "big").ljust(mask_stride, b"\0"))
    colours = b"".join(colour_rows)
    mask = b"".join(mask_rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0,
                         len(colours) + len(mask), 0, 0, 16, 0)
    palette = b"".join(struct.pack("BBBB", b, g, r, 0) for r, g, b in PALETTE)
    return header + palette + colours + mask


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    output = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "res", "mapweld.ico")
    images = [image(draw(size)) for size in SIZES]
    data = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, body in zip(SIZES, images):
        data += struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(body), offset)
        offset += len(body)
    data += b"".join(images)
    with open(output, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
