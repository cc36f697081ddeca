#!/usr/bin/env python3
"""Paints controlPoint.png into resources/: the handle of a filter's centre on the canvas, 17 x 17, a
white ring around a black one with a dot in the middle, seen on dark and light pictures alike. Run it
after changing the picture:
    python3 resources/artwork/draw_control_point.py
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from draw_artwork import OUT, Picture, circle, ring, solid, write_png  # noqa: E402


def control_point():
    p = Picture(17, 17)
    p.draw(ring(8.5, 8.5, 8.0, 3.0), solid(1.0, 1.0, 1.0, 0.95))
    p.draw(ring(8.5, 8.5, 6.5, 1.5), solid(0.0, 0.0, 0.0))
    p.draw(circle(8.5, 8.5, 2.5), solid(1.0, 1.0, 1.0))
    p.draw(circle(8.5, 8.5, 1.5), solid(0.0, 0.0, 0.0))
    return p


def main():
    write_png(os.path.join(OUT, "controlPoint.png"), control_point())


if __name__ == "__main__":
    main()
