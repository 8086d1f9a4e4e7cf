#!/usr/bin/python3
"""Reads a first-use help panel back from a grab of the window and compares it with its text.

Usage: help_panel_text.py <grab.xwd or .png> <narrow glyph sheet.png> <help.xt>
Finds the panel by its title (the first line of a topic's text) on the screen, reads the rows
under it from the title's column, as wide as a panel prints, and compares their words with the
topic's text. Prints the topic and what was read. Exit 0 when the panel reads as its whole text,
1 when it does not (a line blank or in boxes), 2 when no panel title is on the screen. A panel
inside its target lets the target show through its blanks, which read as "?": the words are
compared, each "?" taken for a blank.
"""
import re
import sys

from PIL import Image

from compare_grab import read_xwd
from screen_text import CELL_H, CELL_W, glyph_masks, read_cell, tile_pixels

PRINT_WIDTH = 56  # the widest a panel prints its text


def help_topics(path):
    topics = []
    for line in open(path, encoding="utf-8"):
        found = re.match(r'^(\w+)\s+\d+\s+"(.*)"\s*$', line)
        if found:
            topics.append((found.group(1), found.group(2).replace("\\n", "\n")))
    return topics


def words(text):
    # A blank of a panel the map shows through (and a glyph in boxes) reads as "?": only the
    # words count, on both sides.
    return " ".join(text.replace("?", " ").split())


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    shot = Image.open(sys.argv[1]).convert("RGB") if sys.argv[1].endswith(".png") else read_xwd(sys.argv[1])
    masks, width = glyph_masks(sys.argv[2])
    cells_x, cells_y = shot.size[0] // CELL_W, shot.size[1] // CELL_H
    rows = ["".join(read_cell(tile_pixels(shot, x * CELL_W, y * CELL_H, width), masks) for x in range(cells_x))
            for y in range(cells_y)]
    for topic, text in help_topics(sys.argv[3]):
        title = text.split("\n", 1)[0]
        for y, row in enumerate(rows):
            column = row.replace("?", " ").find(title)
            if column < 0:
                continue
            read = [r[column:column + PRINT_WIDTH].rstrip() for r in rows[y:]]
            expected = words(text)
            got = words(" ".join(read))
            print("%s at column %d, row %d:" % (topic, column, y))
            print("\n".join(read[:text.count("\n") + len(text) // PRINT_WIDTH + 2]).rstrip())
            if got.startswith(expected):
                return 0
            print("does not read as: %s" % expected)
            return 1
    print("no help panel on the screen")
    return 2


if __name__ == "__main__":
    sys.exit(main())
