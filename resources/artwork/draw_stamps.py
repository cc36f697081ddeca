#!/usr/bin/env python3
"""Writes the stamp art into resources/ as SVG files named after the stamps.

Each stamp is a label in a frame, all of it filled shapes, so that recolouring a stamp colours all of it.
The view box is the stamp's base width by 27, the size the stamp tool scales to the canvas. Run it after
changing the art:
    python3 resources/artwork/draw_stamps.py
"""

import os

OUT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

# (file name, label, base width); the names keep their case.
STAMPS = [
    ("Approved", "APPROVED", 81), ("Closed", "CLOSED", 65), ("Confidential", "CONFIDENTIAL", 100),
    ("Copy", "COPY", 48), ("Denied", "DENIED", 65), ("Draft", "DRAFT", 59), ("Fail", "FAIL", 51),
    ("ok", "OK", 34), ("Paid", "PAID", 50), ("pass", "PASS", 56), ("Personal", "PERSONAL", 81),
    ("Private", "PRIVATE", 72), ("Quality", "QUALITY", 78), ("Rejected", "REJECTED", 86), ("Sold", "SOLD", 48),
    ("Wanted", "WANTED", 66), ("after", "AFTER", 59), ("Before", "BEFORE", 65),
]

HEIGHT = 27


def frame(width):
    # A rounded ring: the outer rounded rectangle with the inner one cut out by the even-odd rule.
    def rounded(x, y, w, h, r):
        return ("M{x0},{y} H{x1} A{r},{r} 0 0 1 {xr},{y0} V{y1} A{r},{r} 0 0 1 {x1},{yb} H{x0} "
                "A{r},{r} 0 0 1 {x},{y1} V{y0} A{r},{r} 0 0 1 {x0},{y} Z").format(
                    x=x, y=y, r=r, x0=x + r, x1=x + w - r, xr=x + w, y0=y + r, y1=y + h - r, yb=y + h)
    outer = rounded(0.75, 0.75, width - 1.5, HEIGHT - 1.5, 4)
    inner = rounded(2.75, 2.75, width - 5.5, HEIGHT - 5.5, 2.5)
    return '<path id="frame" fill-rule="evenodd" d="%s %s"/>' % (outer, inner)


def stamp(label, width):
    # DejaVu Sans Bold letters are about 0.7 of the size wide; the label fits inside the frame.
    size = min(15.0, (width - 9.0) / (0.72 * len(label)))
    baseline = HEIGHT / 2.0 + 0.36 * size
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}" fill="#c81e1e">\n'
            '  {frame}\n'
            '  <text id="label" x="{cx}" y="{by:.2f}" font-family="DejaVu Sans" font-weight="bold" '
            'font-size="{size:.2f}" text-anchor="middle">{label}</text>\n'
            '</svg>\n').format(w=width, h=HEIGHT, frame=frame(width), cx=width / 2.0, by=baseline, size=size,
                              label=label)


def main():
    for name, label, width in STAMPS:
        with open(os.path.join(OUT, name + ".svg"), "w") as f:
            f.write(stamp(label, width))


if __name__ == "__main__":
    main()
