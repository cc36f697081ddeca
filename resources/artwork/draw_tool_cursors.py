#!/usr/bin/env python3
"""Paints the cursors of the brush, paint bucket, eraser and stamp tools into resources/.

The tool cursors are 17 x 40: a small picture of the tool above a cross whose centre, (8, 31), is the hot
spot; the paint bucket's cursor is a 16 x 16 bucket whose drip, (2, 14), is the hot spot. Run it after
changing a picture:
    python3 resources/artwork/draw_tool_cursors.py
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from draw_artwork import OUT, Picture, circle, polygon, rect, segment, solid, union, write_png  # noqa: E402

BLACK = solid(0.0, 0.0, 0.0)
WHITE = solid(1.0, 1.0, 1.0)


def crosshair(p):
    # White under black, so the cross shows on dark and light pictures alike.
    p.draw(union(rect(7, 25, 3, 13), rect(2, 30, 13, 3)), WHITE)
    p.draw(union(rect(8, 26, 1, 11), rect(3, 31, 11, 1)), BLACK)
    return p


def brush_cursor():
    p = Picture(17, 40)
    # A brush leaning right: handle, ferrule, tip.
    p.draw(segment(13, 3, 8, 13, 4.0), WHITE)
    p.draw(segment(13, 3, 9, 11, 2.0), solid(0.55, 0.35, 0.2))
    p.draw(polygon([(6.5, 13), (9.5, 14), (6, 20), (5, 19.5)]), WHITE)
    p.draw(polygon([(7, 13.5), (9, 14.2), (6, 19), (5.6, 18.8)]), BLACK)
    return crosshair(p)


def eraser_cursor():
    p = Picture(17, 40)
    # A tilted block, half pink rubber, half sleeve.
    p.draw(polygon([(3, 15), (10, 6), (16, 11), (9, 20)]), BLACK)
    p.draw(polygon([(4.5, 15), (10.2, 7.6), (12.6, 9.6), (6.9, 17)]), solid(0.95, 0.6, 0.7))
    p.draw(polygon([(7.4, 17.4), (13.1, 10), (14.6, 11.2), (8.9, 18.6)]), solid(0.3, 0.45, 0.85))
    return crosshair(p)


def fill_cursor():
    p = Picture(16, 16)
    # A tipped bucket pouring a drop whose tip is the hot spot (2, 14).
    p.draw(polygon([(5, 4), (11, 1), (15, 8), (9, 12)]), BLACK)
    p.draw(polygon([(6.3, 4.6), (10.6, 2.4), (13.6, 7.6), (9.3, 10.5)]), WHITE)
    p.draw(segment(6, 4, 3, 9, 2.2), solid(0.1, 0.45, 0.95))
    p.draw(union(circle(2.5, 12, 1.8), polygon([(1, 11.5), (4, 11.5), (2.5, 15)])), solid(0.1, 0.45, 0.95))
    return p


def stamp_cursor():
    p = Picture(17, 40)
    # A rubber stamp: knob, handle, block, pad.
    p.draw(circle(8.5, 4, 2.6), BLACK)
    p.draw(rect(7, 6, 3, 6), BLACK)
    p.draw(rect(3, 12, 11, 5), BLACK)
    p.draw(rect(4, 13, 9, 3), solid(0.55, 0.35, 0.2))
    p.draw(rect(2, 18, 13, 2), solid(0.8, 0.1, 0.1))
    return crosshair(p)


def main():
    for name, picture in (("Brush_Cursor", brush_cursor()), ("cursor_eraser", eraser_cursor()),
                          ("FillCursor", fill_cursor()), ("StampCurs", stamp_cursor())):
        write_png(os.path.join(OUT, name + ".png"), picture)


if __name__ == "__main__":
    main()
