#!/usr/bin/python3
"""Draws a captured 80x25 text screen as a PNG, the way a terminal shows it.

Usage: render.py CAPTURE.txt CURSOR_COLUMN CURSOR_ROW OUT.png

CAPTURE.txt holds the screen's rows as UTF-8 text (tmux capture-pane -p); the cursor
position is 0-based, as tmux reports it. Needs python3-pil and fonts-dejavu-core.
"""
import sys

from PIL import Image, ImageDraw, ImageFont

COLUMNS, ROWS = 80, 25
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"
SIZE = 16
GREY, BLACK = (170, 170, 170), (0, 0, 0)
MARGIN = 12

# Line and block characters are drawn as shapes that fill their cell, so that they join
# their neighbours without the gaps a font's glyphs leave.
ARMS = {  # light box-drawing lines: which of left, right, up, down each one reaches
    "─": "lr", "│": "ud", "┌": "rd", "┐": "ld", "└": "ur", "┘": "ul",
    "├": "udr", "┤": "udl", "┬": "lrd", "┴": "lru", "┼": "lrud",
}
BLOCKS = {  # blocks: the part of the cell they fill, as (left, top, right, bottom)
    "█": (0, 0, 1, 1), "▀": (0, 0, 1, 0.5), "▄": (0, 0.5, 1, 1),
    "▌": (0, 0, 0.5, 1), "▐": (0.5, 0, 1, 1),
}


def draw_shape(draw, ch, x, y, w, h):
    if ch in BLOCKS:
        left, top, right, bottom = BLOCKS[ch]
        draw.rectangle([x + round(left * w), y + round(top * h),
                        x + round(right * w) - 1, y + round(bottom * h) - 1], fill=GREY)
        return True
    if ch in ARMS:
        mx, my = x + w // 2, y + h // 2
        for arm in ARMS[ch]:
            if arm == "l":
                draw.rectangle([x, my, mx, my], fill=GREY)
            elif arm == "r":
                draw.rectangle([mx, my, x + w - 1, my], fill=GREY)
            elif arm == "u":
                draw.rectangle([mx, y, mx, my], fill=GREY)
            else:
                draw.rectangle([mx, my, mx, y + h - 1], fill=GREY)
        return True
    return False


def main(capture, cursor_column, cursor_row, out):
    with open(capture, encoding="utf-8") as f:
        rows = f.read().split("\n")[:ROWS]
    rows += [""] * (ROWS - len(rows))
    font = ImageFont.truetype(FONT, SIZE)
    ascent, descent = font.getmetrics()
    cell_w = round(font.getlength("M"))
    cell_h = ascent + descent
    image = Image.new("RGB", (COLUMNS * cell_w + 2 * MARGIN, ROWS * cell_h + 2 * MARGIN), BLACK)
    draw = ImageDraw.Draw(image)
    for r, text in enumerate(rows):
        for c, ch in enumerate(text[:COLUMNS]):
            x, y = MARGIN + c * cell_w, MARGIN + r * cell_h
            if ch != " " and not draw_shape(draw, ch, x, y, cell_w, cell_h):
                draw.text((x, y), ch, font=font, fill=GREY)
    # The cursor, as an underline in its cell.
    x = MARGIN + int(cursor_column) * cell_w
    y = MARGIN + (int(cursor_row) + 1) * cell_h - 3
    draw.rectangle([x, y, x + cell_w - 1, y + 1], fill=GREY)
    image.save(out, optimize=True)


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    main(*sys.argv[1:])
