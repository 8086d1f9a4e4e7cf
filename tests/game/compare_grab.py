#!/usr/bin/python3
"""Compares a window grab (xwd) with the game's own screenshot (PNG) cell by cell.

Usage: compare_grab.py <grab.xwd> <screenshot.png> <allowed share of differing cells, 0..1>
A cell is 6 x 12 pixels (160 x 60 cells in a 960 x 720 window). Prints the count of differing
cells; exit 1 when more differ than allowed or the sizes do not match.
"""
import struct
import sys

from PIL import Image, ImageChops


def read_xwd(path):
    """The grab as an RGB image: PIL reads the usual 32-bit layouts itself (fast); any other
    mask order is taken apart pixel by pixel."""
    data = open(path, "rb").read()
    fields = struct.unpack(">25I", data[:100])
    header_size, _version, _format, _depth, width, height = fields[:6]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    red_mask, green_mask, blue_mask = fields[14:17]
    ncolors = fields[19]
    if bits_per_pixel != 32:
        sys.exit("grab: %d bits per pixel, only 32 are read" % bits_per_pixel)
    offset = header_size + 12 * ncolors
    pixels = data[offset:offset + bytes_per_line * height]
    if (red_mask, green_mask, blue_mask) == (0xFF0000, 0xFF00, 0xFF):
        raw = "BGRX" if byte_order == 0 else "XRGB"
        return Image.frombuffer("RGB", (width, height), pixels, "raw", raw, bytes_per_line, 1)
    order = "<" if byte_order == 0 else ">"

    def shift(mask):
        return (mask & -mask).bit_length() - 1

    shifts = [shift(m) for m in (red_mask, green_mask, blue_mask)]
    masks = (red_mask, green_mask, blue_mask)
    image = Image.new("RGB", (width, height))
    for y in range(height):
        row = struct.unpack_from("%s%dI" % (order, width), pixels, y * bytes_per_line)
        for x, p in enumerate(row):
            image.putpixel((x, y), tuple((p & m) >> s for m, s in zip(masks, shifts)))
    return image


def main():
    grab = read_xwd(sys.argv[1])
    shot = Image.open(sys.argv[2]).convert("RGB")
    allowed = float(sys.argv[3])
    width, height = grab.size
    if shot.size != (width, height):
        print("sizes differ: grab %dx%d, screenshot %dx%d" % (width, height, *shot.size))
        return 1
    cells_x, cells_y = width // 6, height // 12
    # Any channel that differs at all marks its pixel; a cell with one marked pixel differs.
    r, g, b = ImageChops.difference(grab, shot).split()
    marked = ImageChops.lighter(ImageChops.lighter(r, g), b).point(lambda v: 255 if v else 0)
    cells = marked.crop((0, 0, cells_x * 6, cells_y * 12)).reduce((6, 12))
    differing = cells_x * cells_y - cells.histogram()[0]
    share = differing / float(cells_x * cells_y)
    print("%d of %d cells differ" % (differing, cells_x * cells_y))
    return 0 if share <= allowed else 1


if __name__ == "__main__":
    sys.exit(main())
