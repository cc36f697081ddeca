#!/usr/bin/env python3
"""Paints the text tool's cursors and the text box's overflow knob into resources/.

"TextCursor" (19 x 40) is a small letter above an I-beam whose middle, (9, 32), is the hot spot; "OKCursor"
(20 x 24) is an arrow whose tip, (2, 7), is the hot spot, with a tick above it: a click there ends the typing.
"TextBox_extention_indicator" (18 x 20) is the knob a text box shows when its text runs out of the box: a
white square with a plus. Run it after changing a picture:
    python3 resources/artwork/draw_text_cursors.py
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from draw_artwork import OUT, Picture, polygon, rect, segment, solid, union, write_png  # noqa: E402

BLACK = solid(0.0, 0.0, 0.0)
WHITE = solid(1.0, 1.0, 1.0)
GREEN = solid(0.1, 0.6, 0.2)


def ibeam(p, x, top, bottom):
    # White under black, so the beam shows on dark and light pictures alike.
    p.draw(union(rect(x - 1, top + 1, 3, bottom - top - 1), rect(x - 4, top - 1, 9, 3),
                 rect(x - 4, bottom - 1, 9, 3)), WHITE)
    p.draw(union(rect(x, top + 1, 1, bottom - top - 1), rect(x - 3, top, 3, 1), rect(x + 1, top, 3, 1),
                 rect(x - 3, bottom, 3, 1), rect(x + 1, bottom, 3, 1)), BLACK)
    return p


def text_cursor():
    p = Picture(19, 40)
    # A capital T above the beam.
    p.draw(union(rect(3, 3, 13, 4), rect(7, 3, 5, 16)), WHITE)
    p.draw(union(rect(4, 4, 11, 2), rect(8, 4, 3, 14)), BLACK)
    # The beam from 25 to 39, its middle row 32 the hot spot.
    return ibeam(p, 9, 25, 39)


def ok_cursor():
    p = Picture(20, 24)
    # The arrow: tip at (2, 7), pointing up and left.
    outline = [(2, 7), (2, 22), (6, 18.5), (9, 23.5), (11.5, 22.3), (9, 17.5), (14, 17)]
    p.draw(polygon(outline), BLACK)
    p.draw(polygon([(3.2, 9.8), (3.2, 19.5), (6.4, 16.7), (9.4, 21.8), (10.1, 21.5), (7.5, 16.4), (11.3, 16)]),
           WHITE)
    # The tick, up and to the right of the tip.
    p.draw(union(segment(9, 4, 12, 7, 3.4), segment(12, 7, 18, 1, 3.4)), WHITE)
    p.draw(union(segment(9, 4, 12, 7, 1.8), segment(12, 7, 18, 1, 1.8)), GREEN)
    return p


def overflow_indicator():
    p = Picture(18, 20)
    # A framed white square with a plus: more text than the box shows.
    p.draw(rect(3, 4, 12, 12), BLACK)
    p.draw(rect(4, 5, 10, 10), WHITE)
    p.draw(union(rect(8, 7, 2, 6), rect(6, 9, 6, 2)), BLACK)
    return p


def main():
    for name, picture in (("TextCursor", text_cursor()), ("OKCursor", ok_cursor()),
                          ("TextBox_extention_indicator", overflow_indicator())):
        write_png(os.path.join(OUT, name + ".png"), picture)


if __name__ == "__main__":
    main()
