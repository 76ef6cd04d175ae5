#!/usr/bin/env python3
"""Draws zalbench's icon for the freedesktop hicolor theme.

    draw_icons.py OUTPUT_FOLDER

writes OUTPUT_FOLDER/<n>x<n>/apps/zalbench.png for each size of the theme
(16 to 256 pixels) and OUTPUT_FOLDER/scalable/apps/zalbench.svg.

The pixels come from the drawing of the Windows icon (workbench/win32/
draw_icon.py), so both platforms show the same picture: at the sizes the
.ico holds (16, 32, 48) each pixel is that drawing's pixel; the larger sizes
average 4 x 4 samples of it per pixel, so their edges are smooth. The
scalable icon is the same shapes as vector paths.
"""
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, os.pardir, "workbench", "win32"))
import draw_icon  # noqa: E402

SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
# The sizes the Windows icon holds, drawn pixel for pixel as there.
ICO_SIZES = (16, 32, 48)
SAMPLES = 4


def rgba(size):
    """The icon's pixels as rows of RGBA bytes, top row first."""
    rows = []
    n = 1 if size in ICO_SIZES else SAMPLES
    for y in range(size):
        row = bytearray()
        for x in range(size):
            if n == 1:
                row += bytes(draw_icon.pixel(x, y, size))
                continue
            # The drawing adds half a pixel to find a pixel's centre; the
            # samples are the centres of an n x n grid inside the pixel.
            total = [0, 0, 0, 0]
            for j in range(n):
                for i in range(n):
                    sx = x + (i + 0.5) / n - 0.5
                    sy = y + (j + 0.5) / n - 0.5
                    r, g, b, a = draw_icon.pixel(sx, sy, size)
                    # Premultiplied, so a clear sample adds no colour.
                    total[0] += r * a
                    total[1] += g * a
                    total[2] += b * a
                    total[3] += a
            alpha = total[3]
            if alpha == 0:
                row += bytes(4)
            else:
                row += bytes(
                    (
                        round(total[0] / alpha),
                        round(total[1] / alpha),
                        round(total[2] / alpha),
                        round(alpha / (n * n)),
                    )
                )
        rows.append(bytes(row))
    return rows


def png(size):
    """A PNG file, 8-bit RGBA, of the icon at `size` pixels."""

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\0" + row for row in rgba(size))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (
        b"\x89PNG\r\n\x1a\n"
        + chunk(b"IHDR", header)
        + chunk(b"IDAT", zlib.compress(raw, 9))
        + chunk(b"IEND", b"")
    )


def hex_colour(colour):
    return "#%02x%02x%02x" % colour[:3]


def svg():
    """The same shapes on a 100-unit square, in the drawing's proportions."""
    # Rounded square: corner radius a fifth of the side. "Z": bars from 16
    # to 66 across, 16 to 28 and 58 to 70 down (a stroke of 12), joined by a
    # diagonal running from the top bar's right end to the bottom bar's left
    # end, 9 units (0.75 of the stroke) either side of its centre line.
    # Triangle: from (58, 56) and (58, 90) to the point (90, 73).
    left, right, top, bottom, stroke = 16, 66, 16, 70, 12
    half = stroke * 0.75

    def centre(y):
        return right - (y - top) / (bottom - top) * (right - left)

    upper, lower = top + stroke, bottom - stroke
    diagonal = "M%.3f %dH%.3fL%.3f %dH%.3fZ" % (
        centre(upper) - half,
        upper,
        centre(upper) + half,
        centre(lower) + half,
        lower,
        centre(lower) - half,
    )
    blue = hex_colour(draw_icon.BLUE)
    white = hex_colour(draw_icon.WHITE)
    green = hex_colour(draw_icon.GREEN)
    return (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" '
        'viewBox="0 0 100 100">\n'
        "  <title>ZAL Demo</title>\n"
        f'  <rect x="0" y="0" width="100" height="100" rx="20" ry="20" fill="{blue}"/>\n'
        f'  <path fill="{white}" d="M{left} {top}H{right}V{upper}H{left}Z '
        f'M{left} {lower}H{right}V{bottom}H{left}Z {diagonal}"/>\n'
        f'  <path fill="{green}" d="M58 56L90 73L58 90Z"/>\n'
        "</svg>\n"
    )


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as file:
        file.write(data)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: draw_icons.py OUTPUT_FOLDER")
    out = sys.argv[1]
    for size in SIZES:
        write(os.path.join(out, f"{size}x{size}", "apps", "zalbench.png"), png(size))
    write(os.path.join(out, "scalable", "apps", "zalbench.svg"), svg().encode())


if __name__ == "__main__":
    main()
