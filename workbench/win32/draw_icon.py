#!/usr/bin/env python3
"""Draws zalbench's application icon, zalbench.ico, next to this script.

A blue rounded square with a white "Z" and a green "run" triangle, at 16,
32 and 48 pixels, 32-bit colour with alpha. Run it again after changing the
drawing; the build uses the file as it is committed.
"""
import os
import struct

BLUE = (0x2B, 0x5C, 0xB8, 0xFF)
WHITE = (0xFF, 0xFF, 0xFF, 0xFF)
GREEN = (0x3C, 0xC8, 0x50, 0xFF)
CLEAR = (0, 0, 0, 0)


def inside_rounded_square(x, y, size, radius):
    # Pixel centres against a square with rounded corners.
    cx, cy = x + 0.5, y + 0.5
    nearest_x = min(max(cx, radius), size - radius)
    nearest_y = min(max(cy, radius), size - radius)
    return (cx - nearest_x) ** 2 + (cy - nearest_y) ** 2 <= radius ** 2


def on_z(x, y, size):
    # A "Z" in the upper left three quarters: two bars and the diagonal.
    left, right = size * 0.16, size * 0.66
    top, bottom = size * 0.16, size * 0.70
    stroke = max(2.0, size * 0.12)
    cx, cy = x + 0.5, y + 0.5
    if not (left <= cx <= right and top <= cy <= bottom):
        return False
    if cy <= top + stroke or cy >= bottom - stroke:
        return True
    # The diagonal from the top bar's right end to the bottom bar's left end.
    t = (cy - top) / (bottom - top)
    diagonal_x = right - t * (right - left)
    return abs(cx - diagonal_x) <= stroke * 0.75


def on_triangle(x, y, size):
    # A play triangle in the lower right corner, pointing right.
    left, top, bottom = size * 0.58, size * 0.56, size * 0.90
    right = size * 0.90
    cx, cy = x + 0.5, y + 0.5
    if not (left <= cx <= right and top <= cy <= bottom):
        return False
    middle = (top + bottom) / 2
    reach = (cx - left) / (right - left)
    return abs(cy - middle) <= (1 - reach) * (bottom - top) / 2


def pixel(x, y, size):
    if on_triangle(x, y, size):
        return GREEN
    if not inside_rounded_square(x, y, size, size * 0.2):
        return CLEAR
    return WHITE if on_z(x, y, size) else BLUE


def image(size):
    # A bottom-up BGRA bitmap, then the AND mask (all zero: alpha decides).
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = []
    for y in reversed(range(size)):
        row = bytearray()
        for x in range(size):
            r, g, b, a = pixel(x, y, size)
            row += bytes((b, g, r, a))
        rows.append(bytes(row))
    mask_row = bytes(((size + 31) // 32) * 4)
    return header + b"".join(rows) + mask_row * size


def main():
    sizes = (16, 32, 48)
    images = [image(size) for size in sizes]
    out = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for size, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(images)
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "zalbench.ico")
    with open(path, "wb") as file:
        file.write(out)


if __name__ == "__main__":
    main()
