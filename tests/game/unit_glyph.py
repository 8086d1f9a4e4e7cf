#!/usr/bin/python3
"""Reads the glyph of a one-cell unit back from the game's screenshot through the wide glyph sheet.

Usage: unit_glyph.py <screenshot.png> <wide glyph sheet.png> <x> <y>
x and y are the map cell's place on the screen in wide cells (two screen cells each). Prints the
glyph code (158-189: standing and kneeling without armour, then with it, each plus the facing
0-7) whose pixels are exactly those of one of the cell's two colours, its look and facing, and
where the glyph seen on the screen points: the side of its tip (its lit pixels farthest from their
centroid) from that centroid, "?" when too close to tell. "174 standing armoured, facing N, points
N". Prints "?" and exits 1 when no unit glyph matches.
"""
import math
import sys

from PIL import Image

from screen_text import CELL_H, SHEET_COLUMNS, tile_pixels

LOOKS = ("standing", "kneeling", "standing armoured", "kneeling armoured")
FACINGS = ("N", "NE", "E", "SE", "S", "SW", "W", "NW")


def unit_masks(sheet_path):
    """The masks of codes 158-189: the wide sheet's rows 4 to 7, columns 0 to 7, as the game maps
    them."""
    sheet = Image.open(sheet_path).convert("RGB")
    background = sheet.getpixel((0, 0))
    width = sheet.size[0] // SHEET_COLUMNS
    masks = {}
    for code in range(158, 190):
        row, column = 4 + (code - 158) // 8, (code - 158) % 8
        pixels = tile_pixels(sheet, column * width, row * CELL_H, width)
        masks[tuple(p != background for p in pixels)] = code
    return masks, width


def points(mask, width):
    """The eighth of the compass (y grows down the screen) from the lit pixels' centroid to their
    tip, or "?"."""
    lit = [(i % width + 0.5, i // width + 0.5) for i, on in enumerate(mask) if on]
    cx, cy = sum(x for x, _ in lit) / len(lit), sum(y for _, y in lit) / len(lit)
    far = max(math.hypot(x - cx, y - cy) for x, y in lit)
    tip = [(x, y) for x, y in lit if math.hypot(x - cx, y - cy) >= far - 0.25]
    dx, dy = sum(x for x, _ in tip) / len(tip) - cx, sum(y for _, y in tip) / len(tip) - cy
    if math.hypot(dx, dy) < 0.1 * min(width, CELL_H) / 2:
        return "?"
    return FACINGS[round(math.degrees(math.atan2(dx, -dy)) % 360 / 45) % 8]


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    shot = Image.open(sys.argv[1]).convert("RGB")
    masks, width = unit_masks(sys.argv[2])
    x, y = int(sys.argv[3]), int(sys.argv[4])
    pixels = tile_pixels(shot, x * width, y * CELL_H, width)
    colours = set(pixels)
    if len(colours) == 2:
        for colour in sorted(colours, key=pixels.count):
            mask = tuple(p == colour for p in pixels)
            code = masks.get(mask)
            if code is not None:
                print("%d %s, facing %s, points %s" % (code, LOOKS[(code - 158) // 8], FACINGS[(code - 158) % 8],
                                                       points(mask, width)))
                return 0
    print("?")
    return 1


if __name__ == "__main__":
    sys.exit(main())
