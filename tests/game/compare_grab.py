#!/usr/bin/python3
"""Compares a window grab (xwd) with the game's own screenshot (PNG) cell by cell.

Usage: compare_grab.py <grab.xwd> <screenshot.png> <allowed share of differing cells, 0..1>
A cell is 6 x 12 pixels (160 x 60 cells in a 960 x 720 window). Prints the count of differing
cells; exit 1 when more differ than allowed or the sizes do not match.
"""
import struct
import sys

from PIL import Image


def read_xwd(path):
    data = open(path, "rb").read()
    fields = struct.unpack(">25I", data[:100])
    header_size, _version, _format, _depth, width, height = fields[:6]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    red_mask, green_mask, blue_mask = fields[14:17]
    ncolors = fields[19]
    if bits_per_pixel != 32:
        sys.exit("grab: %d bits per pixel, only 32 are read" % bits_per_pixel)
    offset = header_size + 12 * ncolors
    order = "<" if byte_order == 0 else ">"

    def shift(mask):
        return (mask & -mask).bit_length() - 1

    shifts = [shift(m) for m in (red_mask, green_mask, blue_mask)]
    masks = (red_mask, green_mask, blue_mask)
    pixels = []
    for y in range(height):
        row = struct.unpack_from("%s%dI" % (order, width), data, offset + y * bytes_per_line)
        pixels.append([tuple((p & m) >> s for m, s in zip(masks, shifts)) for p in row])
    return width, height, pixels


def main():
    width, height, grab = read_xwd(sys.argv[1])
    shot = Image.open(sys.argv[2]).convert("RGB")
    allowed = float(sys.argv[3])
    if shot.size != (width, height):
        print("sizes differ: grab %dx%d, screenshot %dx%d" % (width, height, *shot.size))
        return 1
    cells_x, cells_y = width // 6, height // 12
    differing = set()
    shot_pixels = shot.load()
    for y in range(height):
        row = grab[y]
        for x in range(width):
            if row[x] != shot_pixels[x, y]:
                differing.add((x // 6, y // 12))
    share = len(differing) / float(cells_x * cells_y)
    print("%d of %d cells differ" % (len(differing), cells_x * cells_y))
    return 0 if share <= allowed else 1


sys.exit(main())
