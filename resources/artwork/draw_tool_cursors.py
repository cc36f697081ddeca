#!/usr/bin/env python3
"""Paints the cursors of the brush, paint bucket, eraser, stamp, callout and spray tools into resources/.

The tool cursors are 17 x 40: a small picture of the tool above a cross whose centre, (8, 31), is the hot
spot; the paint bucket's cursor is a 16 x 16 bucket whose drip, (2, 14), is the hot spot. The spray cursors
are 18 x 42: the type's picture at a third of its size above a cross at the type's hot spot. Run it after
changing a picture:
    python3 resources/artwork/draw_tool_cursors.py
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from draw_artwork import (OUT, Picture, circle, oval, outline, pictures, polygon, rect, rounded, segment,  # noqa: E402
                          shrunk, solid, star, union, write_png)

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


def bubble_cursor(body, inner, tail):
    # A small bubble of the callout kind above the cross: a black outline around a white inside.
    p = Picture(17, 40)
    p.draw(union(body, tail), BLACK)
    p.draw(inner, WHITE)
    return crosshair(p)


def burst_cursor(word_marks):
    p = Picture(17, 40)
    p.draw(star(8.5, 10, 8.4, 5.2, 9), BLACK)
    p.draw(star(8.5, 10, 6.6, 4.0, 9), solid(1.0, 0.82, 0.12))
    p.draw(word_marks, BLACK)
    return crosshair(p)


def callout_cursors():
    tail = polygon([(4, 13), (8, 13), (2.5, 20)])
    dots = union(circle(5, 16.5, 1.6), circle(3, 19.5, 1.1))
    cloud = union(*(circle(8.5 + 5.5 * dx, 8 + 3.6 * dy, 3.2) for dx, dy in
                    ((1, 0), (0.5, 0.87), (-0.5, 0.87), (-1, 0), (-0.5, -0.87), (0.5, -0.87))))
    cloud_in = union(*(circle(8.5 + 5.5 * dx, 8 + 3.6 * dy, 2.2) for dx, dy in
                       ((1, 0), (0.5, 0.87), (-0.5, 0.87), (-1, 0), (-0.5, -0.87), (0.5, -0.87))),
                     oval(8.5, 8, 5.5, 3.6))
    return {
        "C3": bubble_cursor(rounded(1, 2, 15, 11, 3), rounded(2, 3, 13, 9, 2.2), tail),
        "C5": bubble_cursor(oval(8.5, 8, 7.5, 5.5), oval(8.5, 8, 6.3, 4.3), tail),
        "C6": bubble_cursor(cloud, cloud_in, dots),
        "C4": bubble_cursor(oval(8.5, 8, 7.5, 5.5), oval(8.5, 8, 6.3, 4.3), dots),
        "C7": bubble_cursor(cloud, cloud_in, tail),
        "C2": bubble_cursor(star(8.5, 8, 7.8, 5.6, 8), star(8.5, 8, 6.4, 4.4, 8), tail),
        "C8": burst_cursor(union(rect(7.8, 5.5, 1.6, 5), rect(7.8, 11.5, 1.6, 1.5))),
        "C1": burst_cursor(union(outline(rect(4, 7, 3, 5), rect(5, 8, 1, 2)), outline(rect(7.5, 7, 2.5, 4), rect(8.3, 7.8, 0.9, 2.4)),
                                 polygon([(10.5, 7), (11.4, 11), (12.2, 8.5), (13, 11), (13.9, 7)]))),
    }


# The spray cursors: image name, the picture it shows and the hot spot.
SPRAY_CURSORS = [("Spr1", "Grass.png", (7, 32)), ("Spr7", "Star.png", (9, 32)), ("Spr5", "Fire.png", (9, 22)),
                 ("Spr2", "Heart.png", (9, 32)), ("Spr4", "Balloon.png", (9, 32)), ("Spr3", "Skull.png", (9, 32)),
                 ("Spr6", "Flower_1.png", (9, 34)), ("Spr9", "Balloon_1.png", (7, 35)),
                 ("spr_butterfly", "Butterfly_1.png", (9, 32)), ("spr_candy", "Candy_1.png", (9, 32)),
                 ("spr_cloud", "Cloud_1.png", (9, 32)), ("spr_confetti", "Confetti_1.png", (9, 32)),
                 ("spr_diamond", "Diamond_1.png", (9, 32)), ("spr_footprint", "Footprint_1.png", (9, 32)),
                 ("spr_leaf", "Leaf_1.png", (9, 32)), ("spr_music", "Music_1.png", (9, 32)), ("spr_paw", "Paw.png", (9, 32)),
                 ("spr_snow", "Snow_1.png", (9, 32)), ("spr_sparkle", "Sparkle_1.png", (9, 32)),
                 ("spr_circle", "Circle_1.png", (9, 32))]


def spray_cursor(picture_name, hot_spot):
    p = Picture(18, 42)
    small = shrunk(pictures[picture_name], 3)
    top = 1 if hot_spot[1] > 24 else 0
    for y in range(small.height):
        p.pixels[top + y][1:1 + small.width] = small.pixels[y]
    x, y = hot_spot
    # White under black, as the tools' cross, centred on the hot spot.
    p.draw(union(rect(x - 1, y - 6, 3, 13), rect(x - 6, y - 1, 13, 3)), WHITE)
    p.draw(union(rect(x, y - 5, 1, 11), rect(x - 5, y, 11, 1)), BLACK)
    return p


def main():
    for name, picture in (("Brush_Cursor", brush_cursor()), ("cursor_eraser", eraser_cursor()),
                          ("FillCursor", fill_cursor()), ("StampCurs", stamp_cursor())):
        write_png(os.path.join(OUT, name + ".png"), picture)
    for name, picture in callout_cursors().items():
        write_png(os.path.join(OUT, name + ".png"), picture)
    for name, picture_name, hot_spot in SPRAY_CURSORS:
        write_png(os.path.join(OUT, name + ".png"), spray_cursor(picture_name, hot_spot))


if __name__ == "__main__":
    main()
