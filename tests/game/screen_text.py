#!/usr/bin/python3
"""Reads the text of the game's screenshot back through the glyph sheet it was drawn with.

Usage: screen_text.py <screenshot.png> <glyph sheet.png> [x y w h]
Prints the text of a rectangle of screen cells (the whole 160 x 60 screen by default), one row a
line, trailing blanks cut. A glyph is as wide as the sheet's 32 columns make it: one screen cell
with the sheet of a narrow font position, two with a wide one's. A glyph's place in one colour
reads as a blank; in two colours, as the printable ASCII glyph whose pixels are exactly those of
one of the colours; anything else as "?". The engine maps ASCII alike on every font position:
codes 32-64 from the sheet's top left corner, 91-96 from column 1 of the second row, 123-126
from its column 7, A-Z on the third row and a-z on the fourth.
"""
import signal
import sys

from PIL import Image

# Read into a pipe that closes early (grep -q): end quietly, as the shell's own tools do.
signal.signal(signal.SIGPIPE, signal.SIG_DFL)

CELL_W, CELL_H = 6, 12  # a screen cell; a wide glyph covers two side by side
SHEET_COLUMNS = 32
# (first code, last code, column, row) as the engine maps the first font position.
RANGES = ((32, 64, 0, 0), (91, 96, 1, 1), (123, 126, 7, 1), (65, 90, 0, 2), (97, 122, 0, 3))


def tile_pixels(image, left, top, width):
    return list(image.crop((left, top, left + width, top + CELL_H)).getdata())


def glyph_masks(sheet_path):
    sheet = Image.open(sheet_path).convert("RGB")
    background = sheet.getpixel((0, 0))  # the blank of code 32
    width = sheet.size[0] // SHEET_COLUMNS
    masks = {}
    for first, last, column, row in RANGES:
        for code in range(first, last + 1):
            slot = row * SHEET_COLUMNS + column + (code - first)
            pixels = tile_pixels(sheet, slot % SHEET_COLUMNS * width, slot // SHEET_COLUMNS * CELL_H, width)
            masks.setdefault(tuple(p != background for p in pixels), chr(code))
    return masks, width


def read_cell(pixels, masks):
    colours = set(pixels)
    if len(colours) == 1:
        return " "
    if len(colours) != 2:
        return "?"
    # The glyph's own colour is usually the rarer one: try it first.
    for colour in sorted(colours, key=pixels.count):
        found = masks.get(tuple(p == colour for p in pixels))
        if found and found != " ":
            return found
    return "?"


def main():
    if len(sys.argv) not in (3, 7):
        sys.exit(__doc__)
    shot = Image.open(sys.argv[1]).convert("RGB")
    masks, width = glyph_masks(sys.argv[2])
    cells_x, cells_y = shot.size[0] // CELL_W, shot.size[1] // CELL_H
    x0, y0, w, h = (int(v) for v in sys.argv[3:7]) if len(sys.argv) == 7 else (0, 0, cells_x, cells_y)
    right = min(x0 + w, cells_x) * CELL_W
    for y in range(y0, min(y0 + h, cells_y)):
        row = "".join(read_cell(tile_pixels(shot, left, y * CELL_H, width), masks)
                      for left in range(x0 * CELL_W, right - width + 1, width))
        print(row.rstrip())
    return 0


if __name__ == "__main__":
    sys.exit(main())
