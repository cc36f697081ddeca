#!/usr/bin/env python3
"""Paints the interface artwork of the shared widgets into resources/ under the names the code looks up.

Every picture is made here from a few shapes (rectangles, rounded rectangles, circles, polygons, strokes)
filled with plain colours or vertical gradients, sampled 4 x 4 per pixel. Run it after changing a picture:
    python3 resources/artwork/draw_artwork.py
It writes PNG files (and the few TIFF files whose names say so) and nothing else; the standard library is
all it needs.
"""

import math
import os
import struct
import sys
import zlib

OUT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
SAMPLES = 4

# ---------------------------------------------------------------------------------------------- shapes
# A shape answers whether a point (x, y), in pixels from the top-left corner, lies inside it.


def rect(x, y, w, h):
    return lambda px, py: x <= px < x + w and y <= py < y + h


def rounded(x, y, w, h, r):
    r = min(r, w / 2, h / 2)

    def inside(px, py):
        if not (x <= px < x + w and y <= py < y + h):
            return False
        cx = min(max(px, x + r), x + w - r)
        cy = min(max(py, y + r), y + h - r)
        return (px - cx) ** 2 + (py - cy) ** 2 <= r * r

    return inside


def circle(cx, cy, r):
    return lambda px, py: (px - cx) ** 2 + (py - cy) ** 2 <= r * r


def ring(cx, cy, r, width):
    return lambda px, py: (r - width) ** 2 <= (px - cx) ** 2 + (py - cy) ** 2 <= r * r


def polygon(points):
    def inside(px, py):
        result = False
        j = len(points) - 1
        for i, (xi, yi) in enumerate(points):
            xj, yj = points[j]
            if (yi > py) != (yj > py) and px < (xj - xi) * (py - yi) / (yj - yi) + xi:
                result = not result
            j = i
        return result

    return inside


def segment(x0, y0, x1, y1, width):
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy or 1.0

    def inside(px, py):
        t = max(0.0, min(1.0, ((px - x0) * dx + (py - y0) * dy) / length2))
        qx, qy = x0 + t * dx, y0 + t * dy
        return (px - qx) ** 2 + (py - qy) ** 2 <= (width / 2) ** 2

    return inside


def outline(shape_outer, shape_inner):
    return lambda px, py: shape_outer(px, py) and not shape_inner(px, py)


def union(*shapes):
    return lambda px, py: any(s(px, py) for s in shapes)


# ---------------------------------------------------------------------------------------------- paints
# A paint answers the colour (r, g, b, a in 0..1) at a point.


def solid(r, g, b, a=1.0):
    return lambda px, py: (r, g, b, a)


def grey(v, a=1.0):
    return solid(v, v, v, a)


def vertical(top, bottom, y0, y1):
    def paint(px, py):
        t = 0.0 if y1 == y0 else max(0.0, min(1.0, (py - y0) / (y1 - y0)))
        return tuple(a + (b - a) * t for a, b in zip(top, bottom))

    return paint


# ---------------------------------------------------------------------------------------------- canvas


class Picture:
    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.pixels = [[(0.0, 0.0, 0.0, 0.0)] * width for _ in range(height)]

    def draw(self, shape, paint):
        offsets = [(i + 0.5) / SAMPLES for i in range(SAMPLES)]
        n = SAMPLES * SAMPLES
        for y in range(self.height):
            row = self.pixels[y]
            for x in range(self.width):
                hits = 0
                for oy in offsets:
                    for ox in offsets:
                        if shape(x + ox, y + oy):
                            hits += 1
                if not hits:
                    continue
                sr, sg, sb, sa = paint(x + 0.5, y + 0.5)
                sa *= hits / n
                dr, dg, db, da = row[x]
                oa = sa + da * (1 - sa)
                if oa <= 0:
                    continue
                row[x] = tuple((s * sa + d * da * (1 - sa)) / oa for s, d in ((sr, dr), (sg, dg), (sb, db))) + (oa,)
        return self

    def bytes_rgba(self):
        out = bytearray()
        for row in self.pixels:
            for r, g, b, a in row:
                out += bytes(int(round(max(0.0, min(1.0, c)) * 255)) for c in (r, g, b, a))
        return bytes(out)


def write_png(path, picture):
    raw = bytearray()
    data = picture.bytes_rgba()
    stride = picture.width * 4
    for y in range(picture.height):
        raw.append(0)
        raw += data[y * stride:(y + 1) * stride]

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", picture.width, picture.height, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
                chunk(b"IEND", b""))


def write_tiff(path, picture):
    data = picture.bytes_rgba()
    entries = [
        (256, 4, 1, picture.width),        # width
        (257, 4, 1, picture.height),       # height
        (258, 3, 4, None),                 # bits per sample: 8, 8, 8, 8 (stored after the directory)
        (259, 3, 1, 1),                    # no compression
        (262, 3, 1, 2),                    # RGB
        (273, 4, 1, None),                 # where the pixels start
        (277, 3, 1, 4),                    # four samples a pixel
        (278, 4, 1, picture.height),       # one strip
        (279, 4, 1, len(data)),            # its length
        (284, 3, 1, 1),                    # samples interleaved
        (338, 3, 1, 2),                    # the fourth sample is unassociated alpha
    ]
    directory_offset = 8
    directory_size = 2 + len(entries) * 12 + 4
    bits_offset = directory_offset + directory_size
    pixels_offset = bits_offset + 8
    out = bytearray(b"II*\x00" + struct.pack("<I", directory_offset))
    out += struct.pack("<H", len(entries))
    for tag, kind, count, value in entries:
        if tag == 258:
            value = bits_offset
        elif tag == 273:
            value = pixels_offset
        if kind == 3 and count == 1:
            out += struct.pack("<HHIHH", tag, kind, count, value, 0)
        else:
            out += struct.pack("<HHII", tag, kind, count, value)
    out += struct.pack("<I", 0)
    out += struct.pack("<HHHH", 8, 8, 8, 8)
    out += data
    with open(path, "wb") as f:
        f.write(out)


# ---------------------------------------------------------------------------------------------- look
# One light-on-dark look: controls in greys, the active knob and selection in blue, disabled artwork flat.

BLUE_TOP = (0.42, 0.66, 0.95, 1.0)
BLUE_BOTTOM = (0.15, 0.42, 0.80, 1.0)
KNOB_TOP = (0.86, 0.86, 0.86, 1.0)
KNOB_BOTTOM = (0.62, 0.62, 0.62, 1.0)
PRESSED_TOP = (0.55, 0.55, 0.55, 1.0)
PRESSED_BOTTOM = (0.40, 0.40, 0.40, 1.0)
FLAT = (0.55, 0.55, 0.55, 1.0)
SLOT = (0.20, 0.20, 0.20, 1.0)
ARROW = (0.92, 0.92, 0.92, 1.0)
ARROW_DIS = (0.50, 0.50, 0.50, 1.0)

pictures = {}


def add(name, picture):
    pictures[name] = picture


def body(w, h, state, radius=0.0, orientation="vertical"):
    """A button or knob body in one of the states normal, clicked, disabled."""
    top, bottom = {"normal": (KNOB_TOP, KNOB_BOTTOM), "clicked": (PRESSED_TOP, PRESSED_BOTTOM),
                   "disabled": (FLAT, FLAT)}[state]
    p = Picture(w, h)
    shape = rounded(0, 0, w, h, radius) if radius else rect(0, 0, w, h)
    p.draw(shape, vertical(top, bottom, 0, h))
    return p


def triangle(direction, cx, cy, size):
    s = size / 2
    return polygon({
        "up": [(cx - s, cy + s * 0.6), (cx + s, cy + s * 0.6), (cx, cy - s * 0.6)],
        "down": [(cx - s, cy - s * 0.6), (cx + s, cy - s * 0.6), (cx, cy + s * 0.6)],
        "left": [(cx + s * 0.6, cy - s), (cx + s * 0.6, cy + s), (cx - s * 0.6, cy)],
        "right": [(cx - s * 0.6, cy - s), (cx - s * 0.6, cy + s), (cx + s * 0.6, cy)],
    }[direction])


def arrow_button(w, h, direction, state, cx=None, cy=None):
    p = Picture(w, h)
    p.draw(rect(0, 0, w, h), solid(*SLOT))
    fill = {"normal": (0.30, 0.30, 0.30, 1.0), "clicked": (0.42, 0.42, 0.42, 1.0), "disabled": SLOT}[state]
    p.draw(rect(1, 1, w - 2, h - 2), solid(*fill))
    colour = ARROW_DIS if state == "disabled" else ARROW
    p.draw(triangle(direction, w / 2 if cx is None else cx, h / 2 if cy is None else cy, 7), solid(*colour))
    return p


# Window frame pieces.
for edge, height in (("top", 22), ("bottom", 24)):
    top, bottom = ((0.33, 0.33, 0.33, 1), (0.22, 0.22, 0.22, 1)) if edge == "top" else \
        ((0.24, 0.24, 0.24, 1), (0.16, 0.16, 0.16, 1))
    for side, width in (("left", 8), ("middle", 4), ("right", 8)):
        p = Picture(width, height)
        if side == "middle":
            p.draw(rect(0, 0, width, height), vertical(top, bottom, 0, height))
        else:
            x = 0 if side == "left" else -8
            p.draw(rounded(x, 0 if edge == "top" else -8, 16, height + 8, 5), vertical(top, bottom, 0, height))
        add("%s_%s" % (edge, side), p)

# The vertical scroller's knob (caps 13 x 10, a middle stretched along the knob) and the slot.
for state, suffix in (("normal", "enable"), ("disabled", "disable")):
    top, bottom = (KNOB_TOP, KNOB_BOTTOM) if state == "normal" else (FLAT, FLAT)
    for piece, y in (("top", 0), ("middle", None), ("bottom", -10)):
        if piece == "middle":
            p = Picture(13, 4).draw(rect(2, 0, 9, 4), vertical(top, bottom, 0, 4))
        else:
            p = Picture(13, 10).draw(rounded(2, y, 9, 20, 4.5), vertical(top, bottom, 0, 10))
        add("scrollBar_%s_%s" % (suffix, piece), p)
        # The horizontal knob: "top" is its right cap, "bottom" its left one.
        if piece == "middle":
            q = Picture(4, 13).draw(rect(0, 2, 4, 9), vertical(top, bottom, 2, 11))
        else:
            q = Picture(10, 13).draw(rounded(-10 if piece == "top" else 0, 2, 20, 9, 4.5), vertical(top, bottom, 2, 11))
        add("Horizontal_scrollBar_%s_%s" % (suffix, piece), q)
add("scroll_middle_horiz", Picture(4, 15).draw(rect(0, 0, 4, 15), solid(*SLOT)))
add("scroller_middle", Picture(15, 4).draw(rect(0, 0, 15, 4), solid(*SLOT)))
add("Corner", Picture(16, 16).draw(rect(0, 0, 16, 16), solid(*SLOT)))

# Scroll arrows, separate layout (one at each end) and together layout (both at one end).
for state, word in (("normal", "normal"), ("clicked", "clicked"), ("disabled", "disabled")):
    add("horizontal_seperate_increment_%s" % word, arrow_button(24, 15, "right", state, cx=15))
    add("horizontal_seperate_decrement_%s" % word, arrow_button(24, 15, "left", state, cx=9))
    # The "up" pictures are drawn over the increment end (the bottom) and the "down" ones over the top.
    add("vertical_seperate_up_%s" % word, arrow_button(15, 24, "down", state, cy=16))
    add("vertical_seperate_down_%s" % word, arrow_button(15, 24, "up", state, cy=8))
for state, word in (("normal", "normal"), ("clicked", "click")):
    add("scroll_left_%s" % word, arrow_button(24, 15, "left", state, cx=17))
    add("scroll_right_%s" % word, arrow_button(17, 15, "right", state))
    add("scroll_up_%s" % word, arrow_button(15, 25, "up", state, cy=17))
    add("scroll_down_%s" % word, arrow_button(15, 17, "down", state))
add("scroll_up_disabled", arrow_button(15, 25, "up", "disabled", cy=17))
add("scroll_down_disabled", arrow_button(15, 17, "down", "disabled"))
add("horizontal_together_decrement_disabled", arrow_button(24, 15, "left", "disabled", cx=17))
add("horizontal_together_increment_disabled", arrow_button(17, 15, "right", "disabled"))
add("horizontal_together_left", Picture(18, 15).draw(rounded(0, 0, 36, 15, 7), solid(*SLOT)))
add("scroll_top", Picture(15, 18).draw(rounded(0, 0, 15, 36, 7), solid(*SLOT)))

# The zoom and progress slider knob (the width is also read from the TIFF of the same name).
knob = Picture(13, 13).draw(circle(6.5, 6.5, 6.2), vertical(KNOB_TOP, KNOB_BOTTOM, 0, 13))
knob.draw(ring(6.5, 6.5, 6.2, 0.8), grey(0.35))
add("Knob_ImageZoomSlider-N", knob)
add("Knob_ImageZoomSlider-N.tiff", knob)
add("Knob_ImageZoomSlider_N", knob)
knob_dis = Picture(13, 13).draw(circle(6.5, 6.5, 6.2), solid(*FLAT))
knob_dis.draw(ring(6.5, 6.5, 6.2, 0.8), grey(0.40))
add("Knob_ImageZoomSlider_dis", knob_dis)

# Thumbnail plates of the filter grids and the selection frame of thumbnails.
for name, selected, disabled in (("filter_thumbnail_bg.png", False, False), ("filter_thumbnail_bg_sel.png", True, False),
                                 ("filter_thumbnail_bg_dis.png", False, True),
                                 ("filter_thumbnail_bg_sel_dis.png", True, True)):
    p = Picture(64, 64)
    p.draw(rounded(0, 0, 64, 64, 6), solid(0.28, 0.28, 0.28, 0.6 if disabled else 1.0))
    if selected:
        edge = (0.45, 0.45, 0.45, 1.0) if disabled else BLUE_BOTTOM
        p.draw(outline(rounded(0, 0, 64, 64, 6), rounded(3, 3, 58, 58, 4)), solid(*edge))
    add(name, p)
add("Thumbnail_Selection", Picture(64, 64).draw(outline(rounded(0, 0, 64, 64, 6), rounded(3, 3, 58, 58, 4)),
                                                solid(*BLUE_BOTTOM)))

# Placeholders: a document still loading, and one that is not there any more.
loading = Picture(128, 128).draw(rounded(0, 0, 128, 128, 12), grey(0.22))
for i in range(8):
    angle = i * math.pi / 4
    loading.draw(circle(64 + 34 * math.cos(angle), 64 + 34 * math.sin(angle), 7), grey(0.45 + 0.06 * i))
add("Loading_Image.tiff", loading)
missing = Picture(128, 128).draw(rounded(0, 0, 128, 128, 12), grey(0.22))
missing.draw(ring(64, 64, 38, 8), solid(0.80, 0.25, 0.22))
missing.draw(segment(38, 90, 90, 38, 8), solid(0.80, 0.25, 0.22))
add("NotAvailable.tiff", missing)

# The drawn pop-up button: left cap, stretched middle, right cap with the chevrons, in three states.
for state, suffixes in (("normal", ("normal", "normal", "normal")), ("clicked", ("click", "click", "click")),
                        ("disabled", ("Disable", "disable", "disable"))):
    top, bottom = {"normal": (KNOB_TOP, KNOB_BOTTOM), "clicked": (PRESSED_TOP, PRESSED_BOTTOM),
                   "disabled": ((0.70, 0.70, 0.70, 1), (0.62, 0.62, 0.62, 1))}[state]
    add("popup_left_" + suffixes[0], Picture(8, 22).draw(rounded(0, 0, 16, 22, 5), vertical(top, bottom, 0, 22)))
    add("popup_middle_" + suffixes[1], Picture(4, 22).draw(rect(0, 0, 4, 22), vertical(top, bottom, 0, 22)))
    right = Picture(20, 22).draw(rounded(-10, 0, 30, 22, 5), vertical(top, bottom, 0, 22))
    chevron = grey(0.50) if state == "disabled" else grey(0.15)
    right.draw(triangle("up", 9, 8, 6), chevron)
    right.draw(triangle("down", 9, 14, 6), chevron)
    add("popup_right_" + suffixes[2], right)

# The strip behind the editor's property bar and the search field.
for suffix, top, bottom in (("", (0.36, 0.36, 0.36, 1), (0.26, 0.26, 0.26, 1)),
                            ("_dis", (0.42, 0.42, 0.42, 1), (0.38, 0.38, 0.38, 1))):
    add("prop_panel_lt" + suffix, Picture(6, 24).draw(rounded(0, 0, 12, 24, 4), vertical(top, bottom, 0, 24)))
    add("prop_panel_mid" + suffix, Picture(4, 24).draw(rect(0, 0, 4, 24), vertical(top, bottom, 0, 24)))
    add("prop_panel_rt" + suffix, Picture(6, 24).draw(rounded(-6, 0, 12, 24, 4), vertical(top, bottom, 0, 24)))

# The check mark of the drawn pop-up menu.
add("OnState", Picture(16, 16).draw(union(segment(3, 8.5, 6.5, 12, 2.2), segment(6.5, 12, 13, 4, 2.2)),
                                    grey(0.95)))

# The movie player: control strip, slider background, bar parts and transport buttons.
for suffix, top, bottom in (("", (0.30, 0.30, 0.30, 1), (0.18, 0.18, 0.18, 1)),
                            ("_dis", (0.36, 0.36, 0.36, 1), (0.30, 0.30, 0.30, 1))):
    add("videoplayer_leftCorner" + suffix, Picture(10, 40).draw(rounded(0, 0, 20, 40, 8), vertical(top, bottom, 0, 40)))
    add("videoplayer_bg" + suffix, Picture(4, 40).draw(rect(0, 0, 4, 40), vertical(top, bottom, 0, 40)))
    add("videoplayer_rightCorner" + suffix,
        Picture(10, 40).draw(rounded(-10, 0, 20, 40, 8), vertical(top, bottom, 0, 40)))
    well = (0.12, 0.12, 0.12, 1) if not suffix else (0.22, 0.22, 0.22, 1)
    add("playerProgressBar_left" + suffix, Picture(6, 20).draw(rounded(0, 4, 12, 12, 6), solid(*well)))
    add("playerProgressBar_middle" + suffix, Picture(4, 20).draw(rect(0, 4, 4, 12), solid(*well)))
    add("playerProgressBar_right" + suffix, Picture(6, 20).draw(rounded(-6, 4, 12, 12, 6), solid(*well)))
    add("Remaining" + suffix, Picture(4, 4).draw(rect(0, 0, 4, 4), grey(0.45 if not suffix else 0.50)))
    add("Complete" + suffix, Picture(4, 4).draw(rect(0, 0, 4, 4),
                                                solid(*(BLUE_BOTTOM if not suffix else (0.60, 0.60, 0.60, 1)))))


def transport(symbol, state):
    p = Picture(28, 28)
    colour = {"up": (0.92, 0.92, 0.92, 1), "pressed": (0.62, 0.62, 0.62, 1), "disabled": (0.45, 0.45, 0.45, 1)}[state]
    if symbol == "play":
        p.draw(polygon([(9, 6), (9, 22), (22, 14)]), solid(*colour))
    elif symbol == "pause":
        p.draw(union(rect(8, 6, 4, 16), rect(16, 6, 4, 16)), solid(*colour))
    elif symbol == "stop":
        p.draw(rect(8, 8, 12, 12), solid(*colour))
    elif symbol == "fwd":
        p.draw(union(polygon([(5, 7), (5, 21), (14, 14)]), polygon([(14, 7), (14, 21), (23, 14)])), solid(*colour))
    elif symbol == "rwd":
        p.draw(union(polygon([(23, 7), (23, 21), (14, 14)]), polygon([(14, 7), (14, 21), (5, 14)])), solid(*colour))
    return p


for symbol in ("play", "pause"):
    for state in ("up", "pressed", "disabled"):
        add("%s_%s" % (symbol, state), transport(symbol, state))
for name, symbol in (("Player_stop", "stop"), ("fwd", "fwd"), ("rwd", "rwd")):
    add(name + "_up", transport(symbol, "up"))
    add(name + "_disabled", transport(symbol, "disabled"))


# The kind cells of the line, arrow and area-selection panels: a light mark on a dark 24 x 24 cell.
MARK = (0.92, 0.92, 0.92, 1.0)


def cell(*shapes):
    p = Picture(24, 24).draw(rounded(0, 0, 24, 24, 4), grey(0.25))
    for shape in shapes:
        p.draw(shape, solid(*MARK))
    return p


def polyline(points, width=2.0):
    return union(*[segment(x0, y0, x1, y1, width) for (x0, y0), (x1, y1) in zip(points, points[1:])])


def arc(cx, cy, r, a0, a1, width=2.0, steps=12):
    return polyline([(cx + r * math.cos(a0 + (a1 - a0) * i / steps), cy + r * math.sin(a0 + (a1 - a0) * i / steps))
                     for i in range(steps + 1)], width)


def head(x, y, dx, dy):
    # An arrow head at (x, y) pointing along (dx, dy).
    n = math.hypot(dx, dy)
    ux, uy = dx / n, dy / n
    return polygon([(x, y), (x - 6 * ux - 3.5 * uy, y - 6 * uy + 3.5 * ux), (x - 6 * ux + 3.5 * uy, y - 6 * uy - 3.5 * ux)])


add("StraightLine", cell(segment(5, 19, 19, 5, 2)))
add("SharpCornerLine", cell(polyline([(4, 18), (10, 8), (14, 16), (20, 6)])))
add("SmoothCornerLine", cell(arc(8, 14, 4, math.pi, 2 * math.pi), arc(16, 10, 4, 0, math.pi)))
add("CurlyBraceLine", cell(arc(11, 8, 3, -math.pi / 2, math.pi / 2), arc(11, 16, 3, -math.pi / 2, math.pi / 2),
                           segment(8, 12, 11, 12, 2)))
add("RoundBraceLine", cell(arc(17, 12, 8, 2.2, 4.1)))
add("SquareBraceLine", cell(polyline([(15, 5), (9, 5), (9, 19), (15, 19)])))
add("Straight", cell(segment(5, 19, 16, 8, 2), head(19, 5, 1, -1)))
add("Curved", cell(arc(19, 19, 13, math.pi, 1.6 * math.pi), head(17, 6.5, 1, -0.2)))
add("Cornered", cell(polyline([(5, 19), (5, 8), (15, 8)]), head(20, 8, 1, 0)))
add("Crop_Square", cell(outline(rect(5, 6, 14, 12), rect(6.5, 7.5, 11, 9))))
add("Crop_Circle", cell(ring(12, 12, 7, 1.5)))
add("Crop_Polygon", cell(polyline([(5, 17), (8, 6), (17, 5), (19, 15), (5, 17)], 1.5)))
add("Crop_Custom", cell(arc(10, 12, 5, 0.3, 5.5, 1.5), arc(15, 13, 3, -1.5, 2.5, 1.5)))


def ellipse_line(cx, cy, rx, ry, width=1.5, steps=32):
    return polyline([(cx + rx * math.cos(2 * math.pi * i / steps), cy + ry * math.sin(2 * math.pi * i / steps))
                     for i in range(steps + 1)], width)


def closed(points, width=1.5):
    return polyline(points + points[:1], width)


# The shape panel's kinds.
add("Square", cell(outline(rect(5, 5, 14, 14), rect(6.5, 6.5, 11, 11))))
add("RoundedSquare", cell(outline(rounded(5, 5, 14, 14, 4), rounded(6.5, 6.5, 11, 11, 2.5))))
add("Circle", cell(ring(12, 12, 7, 1.5)))
add("Pentagon", cell(closed([(12 + 7.5 * math.sin(2 * math.pi * k / 5), 12.5 - 7.5 * math.cos(2 * math.pi * k / 5))
                            for k in range(5)])))
add("Rhombus", cell(closed([(12, 4), (20, 12), (12, 20), (4, 12)])))
add("Custom", cell(closed([(5, 18), (7, 7), (13, 10), (18, 5), (19, 17)])))
add("Oval", cell(ellipse_line(12, 12, 8, 5)))
add("Parallelogram", cell(closed([(9, 6), (20, 6), (15, 18), (4, 18)])))

# The text panel's kinds of text: lines running across, lines running down, and text along a circle.
add("LeftToRight", cell(segment(5, 8, 19, 8, 2), segment(5, 12, 19, 12, 2), segment(5, 16, 14, 16, 2)))
add("TopToBottom", cell(segment(8, 5, 8, 19, 2), segment(12, 5, 12, 19, 2), segment(16, 5, 16, 14, 2)))
add("Circular", cell(arc(12, 12, 7, 0.0, 2 * math.pi * 0.8, 2, 24)))

# The tool cells of the palette: a dark mark on a clear 32 x 32 picture, and the chosen cell's white mark on
# a blue rounded cell.
TOOL_MARK = (0.18, 0.18, 0.2, 1.0)
TOOL_CHOSEN_MARK = (1.0, 1.0, 1.0, 1.0)


def tool(name, chosen_name, *shapes):
    normal = Picture(32, 32)
    chosen = Picture(32, 32).draw(rounded(0, 0, 32, 32, 5), vertical((0.33, 0.55, 0.85, 1.0), (0.2, 0.4, 0.72, 1.0), 0, 32))
    for shape in shapes:
        normal.draw(shape, solid(*TOOL_MARK))
        chosen.draw(shape, solid(*TOOL_CHOSEN_MARK))
    add(name, normal)
    add(chosen_name, chosen)


def dashed_rect(x, y, w, h, dash=3.0, width=1.5):
    corners = [(x, y), (x + w, y), (x + w, y + h), (x, y + h), (x, y)]
    parts = []
    for (x0, y0), (x1, y1) in zip(corners, corners[1:]):
        length = math.hypot(x1 - x0, y1 - y0)
        steps = int(length // (2 * dash))
        for i in range(steps + 1):
            t0, t1 = 2 * dash * i / length, min(1.0, (2 * dash * i + dash) / length)
            parts.append(segment(x0 + (x1 - x0) * t0, y0 + (y1 - y0) * t0, x0 + (x1 - x0) * t1, y0 + (y1 - y0) * t1, width))
    return union(*parts)


def star(cx, cy, outer, inner, points=5):
    return polygon([(cx + (outer if i % 2 == 0 else inner) * math.sin(math.pi * i / points),
                     cy - (outer if i % 2 == 0 else inner) * math.cos(math.pi * i / points)) for i in range(2 * points)])


tool("Select_tool", "tools_select_pressed", polygon([(11, 5), (11, 25), (15.5, 20.5), (19, 28), (22, 26.5), (18.5, 19), (25, 19)]))
tool("Pencil_tool", "Brush_Pressed", segment(15, 17, 26, 6, 4), circle(11, 21, 4.5), segment(6, 27, 10, 23, 3))
tool("Paint_tool", "Fill_Pressed", outline(polygon([(6, 15), (16, 5), (27, 16), (17, 26)]), polygon([(9, 15), (16, 8), (24, 16), (17, 23)])),
     polygon([(9, 15), (24, 16), (17, 23)]), circle(26, 25, 3))
tool("Text_tool", "Text_Pressed", rect(7, 6, 18, 4), rect(14, 6, 4, 21), rect(11, 25, 10, 2))
tool("Shape_tool", "Shapes_Pressed", outline(rect(4, 6, 17, 13), rect(6, 8, 13, 9)), ring(21, 20, 8, 2))
tool("Arrow_tool", "Arrows_Pressed", segment(6, 26, 21, 11, 2.5), polygon([(27, 5), (24.5, 16), (16, 7.5)]))
tool("Callout_tool", "Callout_Pressed", outline(rounded(4, 5, 24, 16, 5), rounded(6, 7, 20, 12, 3.5)),
     polygon([(10, 19), (8, 28), (17, 20)]))
tool("Line_tool", "Line_Pressed", segment(6, 26, 26, 6, 2.5))
tool("Stamp_tool", "Stamp_Pressed", star(16, 16, 12, 5))
tool("Blur_tool", "Blur_Pressed", circle(16, 20, 7.5), polygon([(16, 4), (9, 17), (23, 17)]))
tool("Eraser_tool", "tools_eraser_sel", polygon([(5, 20), (16, 9), (25, 18), (14, 29)]), rect(14, 27, 14, 2))
tool("Marquee_tool", "tools_marquee_sel", dashed_rect(5, 7, 22, 18))
tool("Spray_tool", "Spray_Pressed", rounded(14, 12, 12, 17, 3), rect(17, 7, 6, 4), rect(19, 4, 2, 3),
     circle(10, 6, 1.4), circle(6, 9, 1.4), circle(10, 11, 1.4), circle(5, 14, 1.4), circle(9, 16, 1.4))

# The effect cells of the palette, drawn like the tool cells.
tool("Filter_effect", "Filter_effect_Pressed", ring(12, 13, 7, 2), ring(20, 13, 7, 2), ring(16, 20, 7, 2))
tool("Adjust_effect", "Adjust_effect_Pressed", rect(7, 5, 2, 22), rect(15, 5, 2, 22), rect(23, 5, 2, 22),
     rounded(4, 17, 8, 5, 2), rounded(12, 8, 8, 5, 2), rounded(20, 14, 8, 5, 2))
tool("Skew_effect", "Skew_effect_Pressed", outline(polygon([(10, 6), (28, 6), (22, 26), (4, 26)]),
                                                   polygon([(11.5, 8), (25.3, 8), (20.5, 24), (6.7, 24)])))
tool("Edges_effect", "Edges_effect_Pressed", outline(rounded(4, 4, 24, 24, 6), rounded(8, 8, 16, 16, 3)))
tool("Crop_effect", "Crop_effect_Pressed", rect(8, 3, 2.5, 21), rect(8, 21.5, 21, 2.5), rect(3, 8, 21, 2.5),
     rect(21.5, 8, 2.5, 21))
tool("Spotlight_effect", "Spotlight_effect_Pressed", circle(16, 16, 6), ring(16, 16, 11, 1.5))
tool("Watermark_effect", "Watermark_effect_Pressed", outline(rect(3, 6, 26, 20), rect(5, 8, 22, 16)),
     polyline([(8, 11), (11.5, 22), (16, 13), (20.5, 22), (24, 11)], 2.0))


# The palette's tabs: the shown tab light, the others darker, the pressed one darkest; flatter greys while
# the window is not active.
def tab(top, bottom):
    p = Picture(60, 26)
    p.draw(rect(0, 0, 60, 26), grey(0.45))
    p.draw(rect(1, 1, 58, 24), vertical(top, bottom, 1, 25))
    return p


add("Tab_On", tab((0.97, 0.97, 0.97, 1.0), (0.84, 0.84, 0.84, 1.0)))
add("Tab_Off", tab((0.78, 0.78, 0.78, 1.0), (0.66, 0.66, 0.66, 1.0)))
add("Tab_Middle", tab((0.60, 0.60, 0.60, 1.0), (0.52, 0.52, 0.52, 1.0)))
add("tab_on_dis", tab((0.93, 0.93, 0.93, 1.0), (0.90, 0.90, 0.90, 1.0)))
add("tab_off_dis", tab((0.82, 0.82, 0.82, 1.0), (0.80, 0.80, 0.80, 1.0)))


# The spray pictures: small coloured drawings on a clear 48 x 48 picture, scattered by the spray. Each is a
# list of (shape, colour) painted in order.
SPRAY = 48


def spray(name, *layers):
    p = Picture(SPRAY, SPRAY)
    for shape, colour in layers:
        p.draw(shape, solid(*colour))
    add(name, p)


def turned(points, cx, cy, angle):
    c, s = math.cos(angle), math.sin(angle)
    return [(cx + (x - cx) * c - (y - cy) * s, cy + (x - cx) * s + (y - cy) * c) for x, y in points]


def oval(cx, cy, rx, ry, angle=0.0):
    c, s = math.cos(angle), math.sin(angle)

    def inside(px, py):
        dx, dy = px - cx, py - cy
        u, v = dx * c + dy * s, -dx * s + dy * c
        return (u / rx) ** 2 + (v / ry) ** 2 <= 1.0

    return inside


def heart(cx, cy, size):
    r = size * 0.28
    return union(circle(cx - r * 0.95, cy - r * 0.35, r), circle(cx + r * 0.95, cy - r * 0.35, r),
                 polygon([(cx - 2 * r * 0.95, cy - r * 0.1), (cx + 2 * r * 0.95, cy - r * 0.1), (cx, cy + size * 0.5)]))


def blade(x0, y0, x1, y1, width):
    return polygon([(x0 - width / 2, y0), (x0 + width / 2, y0), (x1, y1)])


GREEN = (0.25, 0.62, 0.2, 1.0)
DARK_GREEN = (0.14, 0.42, 0.12, 1.0)
spray("Grass.png", (union(blade(14, 46, 8, 8, 5), blade(22, 46, 22, 3, 6), blade(30, 46, 38, 10, 5)), GREEN),
      (union(blade(18, 46, 14, 16, 4), blade(27, 46, 30, 14, 4)), DARK_GREEN))
spray("Star.png", (star(24, 25, 22, 9), (0.98, 0.78, 0.12, 1.0)), (star(24, 25, 12, 5), (1.0, 0.92, 0.5, 1.0)))
spray("Fire.png", (union(oval(24, 32, 14, 13), polygon([(10, 30), (24, 2), (38, 30)])), (0.93, 0.3, 0.08, 1.0)),
      (union(oval(24, 36, 8, 8), polygon([(16, 35), (24, 16), (32, 35)])), (1.0, 0.8, 0.2, 1.0)))
spray("Heart.png", (heart(24, 24, 42), (0.88, 0.12, 0.24, 1.0)), (circle(15, 16, 3.5), (1.0, 0.6, 0.65, 1.0)))
spray("Balloon.png", (segment(24, 36, 27, 47, 1.2), (0.4, 0.4, 0.4, 1.0)), (oval(24, 19, 13, 16), (0.9, 0.15, 0.2, 1.0)),
      (polygon([(21, 37), (27, 37), (24, 33)]), (0.75, 0.1, 0.15, 1.0)), (oval(19, 13, 3, 5, -0.4), (1.0, 0.65, 0.65, 1.0)))
spray("Skull.png", (union(circle(24, 20, 17), rounded(14, 26, 20, 16, 4)), (0.95, 0.94, 0.9, 1.0)),
      (union(circle(17, 21, 5), circle(31, 21, 5), polygon([(24, 27), (21, 32), (27, 32)]),
             rect(18, 37, 2, 5), rect(23, 37, 2, 5), rect(28, 37, 2, 5)), (0.15, 0.15, 0.15, 1.0)))

PETALS = [(0.95, 0.35, 0.55, 1.0), (0.6, 0.4, 0.9, 1.0), (1.0, 0.75, 0.2, 1.0), (0.95, 0.95, 0.98, 1.0)]
for number, (colour, petals) in enumerate(zip(PETALS, (5, 6, 8, 5)), 1):
    spray("Flower_%d.png" % number,
          (union(*[oval(24 + 12 * math.cos(2 * math.pi * k / petals), 24 + 12 * math.sin(2 * math.pi * k / petals), 9, 6,
                        2 * math.pi * k / petals) for k in range(petals)]), colour),
          (circle(24, 24, 7), (0.98, 0.82, 0.15, 1.0) if number != 3 else (0.55, 0.3, 0.1, 1.0)))

BALLOONS = [(0.2, 0.45, 0.9, 1.0), (0.2, 0.75, 0.3, 1.0), (0.98, 0.8, 0.15, 1.0), (0.7, 0.3, 0.85, 1.0)]
for number, colour in enumerate(BALLOONS, 1):
    dark = tuple(c * 0.75 for c in colour[:3]) + (1.0,)
    spray("Balloon_%d.png" % number, (segment(24, 36, 21, 47, 1.2), (0.4, 0.4, 0.4, 1.0)),
          (oval(24, 19, 13, 16), colour), (polygon([(21, 37), (27, 37), (24, 33)]), dark),
          (oval(19, 13, 3, 5, -0.4), (1.0, 1.0, 1.0, 0.6)))

WINGS = [((0.95, 0.55, 0.1, 1.0), (0.2, 0.2, 0.2, 1.0)), ((0.25, 0.55, 0.95, 1.0), (0.1, 0.2, 0.45, 1.0)),
         ((0.95, 0.3, 0.6, 1.0), (0.5, 0.1, 0.3, 1.0)), ((0.98, 0.85, 0.2, 1.0), (0.55, 0.35, 0.05, 1.0)),
         ((0.55, 0.85, 0.35, 1.0), (0.15, 0.4, 0.1, 1.0)), ((0.7, 0.5, 0.95, 1.0), (0.3, 0.15, 0.5, 1.0)),
         ((0.95, 0.95, 0.95, 1.0), (0.35, 0.35, 0.35, 1.0))]
for number, (wing, spot) in enumerate(WINGS, 1):
    spray("Butterfly_%d.png" % number,
          (union(oval(14, 16, 11, 9, -0.5), oval(34, 16, 11, 9, 0.5), oval(16, 33, 8, 7, 0.4), oval(32, 33, 8, 7, -0.4)), wing),
          (union(circle(12, 15, 3), circle(36, 15, 3)), spot),
          (union(oval(24, 25, 2.5, 13), segment(24, 12, 19, 4, 1.2), segment(24, 12, 29, 4, 1.2)), (0.15, 0.12, 0.1, 1.0)))

CANDY = [(0.9, 0.2, 0.25, 1.0), (0.2, 0.6, 0.9, 1.0), (0.3, 0.75, 0.3, 1.0), (0.95, 0.6, 0.1, 1.0), (0.75, 0.3, 0.8, 1.0)]
for number, colour in enumerate(CANDY, 1):
    spray("Candy_%d.png" % number,
          (union(polygon([(4, 14), (14, 24), (4, 34)]), polygon([(44, 14), (34, 24), (44, 34)])), colour),
          (circle(24, 24, 12), colour),
          (union(segment(16, 18, 30, 32, 3), segment(20, 14, 34, 28, 3)), (1.0, 1.0, 1.0, 0.85)))

for number in range(1, 6):
    grey_level = 0.97 - 0.06 * (number - 1)
    spray("Cloud_%d.png" % number,
          (union(circle(16 + number % 2, 28, 10), circle(27, 22 - number % 3, 13), circle(36, 30, 8), rounded(8, 28, 34, 10, 5)),
           (grey_level, grey_level, min(1.0, grey_level + 0.03), 1.0)))

CONFETTI = [[(0.95, 0.25, 0.3, 1.0), (0.2, 0.6, 0.95, 1.0), (0.98, 0.8, 0.1, 1.0)],
            [(0.3, 0.8, 0.35, 1.0), (0.8, 0.35, 0.9, 1.0), (1.0, 0.55, 0.1, 1.0)],
            [(0.1, 0.75, 0.8, 1.0), (0.95, 0.4, 0.7, 1.0), (0.55, 0.85, 0.2, 1.0)]]
for number, colours in enumerate(CONFETTI, 1):
    spray("Confetti_%d.png" % number,
          (polygon(turned([(6, 8), (18, 8), (18, 14), (6, 14)], 12, 11, 0.5 * number)), colours[0]),
          (polygon(turned([(26, 20), (40, 20), (40, 26), (26, 26)], 33, 23, -0.7 * number)), colours[1]),
          (polygon(turned([(10, 32), (22, 32), (22, 38), (10, 38)], 16, 35, 1.1 * number)), colours[2]),
          (circle(36, 40, 4), colours[0]))

GEMS = [(0.35, 0.75, 0.98, 1.0), (0.95, 0.25, 0.35, 1.0), (0.3, 0.85, 0.45, 1.0), (0.7, 0.45, 0.95, 1.0)]
for number, colour in enumerate(GEMS, 1):
    light = tuple(min(1.0, c + 0.3) for c in colour[:3]) + (1.0,)
    spray("Diamond_%d.png" % number, (polygon([(6, 18), (14, 8), (34, 8), (42, 18), (24, 44)]), colour),
          (polygon([(6, 18), (14, 8), (34, 8), (42, 18)]), light), (polygon([(16, 18), (32, 18), (24, 40)]), colour))

for number in (1, 2):
    side = 1 if number == 1 else -1
    cx = 24 + side * 2
    spray("Footprint_%d.png" % number, (oval(cx, 30, 8, 13, side * 0.15), (0.3, 0.22, 0.16, 1.0)),
          (union(*[circle(cx - side * 7 + side * 4 * k, 12 - (2.5 - abs(k - 1.5)) * 2, 2.6 - 0.3 * k) for k in range(5)]),
           (0.3, 0.22, 0.16, 1.0)))

LEAVES = [(0.3, 0.65, 0.2, 1.0), (0.85, 0.55, 0.1, 1.0), (0.8, 0.25, 0.1, 1.0), (0.95, 0.78, 0.2, 1.0),
          (0.45, 0.3, 0.15, 1.0), (0.55, 0.8, 0.25, 1.0), (0.65, 0.15, 0.2, 1.0)]
for number, colour in enumerate(LEAVES, 1):
    angle = -0.8 + 0.25 * number
    vein = tuple(c * 0.6 for c in colour[:3]) + (1.0,)
    spray("Leaf_%d.png" % number, (oval(24, 24, 20, 10, angle), colour),
          (segment(24 - 18 * math.cos(angle), 24 - 18 * math.sin(angle), 24 + 20 * math.cos(angle), 24 + 20 * math.sin(angle), 1.5), vein))

NOTE = [(0.15, 0.15, 0.2, 1.0), (0.2, 0.35, 0.8, 1.0), (0.75, 0.15, 0.4, 1.0), (0.15, 0.55, 0.35, 1.0), (0.5, 0.25, 0.7, 1.0)]
for number, colour in enumerate(NOTE, 1):
    if number % 2:
        shapes = union(oval(16, 38, 7, 5, -0.4), rect(21, 8, 3, 30), polygon([(21, 8), (34, 14), (34, 19), (24, 14)]))
    else:
        shapes = union(oval(12, 38, 7, 5, -0.4), oval(34, 34, 7, 5, -0.4), rect(17, 10, 3, 28), rect(39, 6, 3, 28),
                       polygon([(17, 10), (42, 6), (42, 11), (17, 15)]))
    spray("Music_%d.png" % number, (shapes, colour))

PAW = (0.35, 0.25, 0.2, 1.0)
spray("Paw.png", (union(oval(24, 32, 11, 9), circle(11, 20, 4.5), circle(19, 11, 5), circle(29, 11, 5), circle(37, 20, 4.5)), PAW))

for number in range(1, 5):
    arms = 6
    tilt = number * 0.2
    flake = union(*[segment(24, 24, 24 + 20 * math.cos(tilt + 2 * math.pi * k / arms), 24 + 20 * math.sin(tilt + 2 * math.pi * k / arms), 2.5)
                    for k in range(arms)],
                  *[segment(24 + 12 * math.cos(tilt + 2 * math.pi * k / arms), 24 + 12 * math.sin(tilt + 2 * math.pi * k / arms),
                            24 + 17 * math.cos(tilt + 2 * math.pi * k / arms + 0.35 * side), 24 + 17 * math.sin(tilt + 2 * math.pi * k / arms + 0.35 * side), 1.8)
                    for k in range(arms) for side in (-1, 1)])
    spray("Snow_%d.png" % number, (flake, (0.75, 0.88, 1.0, 1.0)))

SPARKLE = [(1.0, 0.95, 0.55, 1.0), (1.0, 1.0, 1.0, 1.0), (0.7, 0.9, 1.0, 1.0), (1.0, 0.75, 0.9, 1.0), (0.85, 1.0, 0.7, 1.0)]
for number, colour in enumerate(SPARKLE, 1):
    spray("Sparkle_%d.png" % number, (star(24, 24, 22, 3 + number % 3, 4), colour),
          (star(24, 24, 10, 2, 4), (1.0, 1.0, 1.0, 1.0)))

DOTS = [(0.95, 0.25, 0.3, 1.0), (0.98, 0.55, 0.1, 1.0), (0.98, 0.85, 0.15, 1.0), (0.35, 0.8, 0.3, 1.0),
        (0.15, 0.7, 0.85, 1.0), (0.2, 0.4, 0.9, 1.0), (0.55, 0.3, 0.85, 1.0), (0.9, 0.35, 0.7, 1.0), (0.5, 0.5, 0.5, 1.0)]
for number, colour in enumerate(DOTS, 1):
    spray("Circle_%d.png" % number, (circle(24, 24, 21), colour), (circle(18, 17, 5), (1.0, 1.0, 1.0, 0.35)))

# The spray panel's cells: each type's picture at half size on a clear cell, and the chosen cell's on a blue
# plate. The cell of the coloured hearts shows a heart in the panel's default colour.
def shrunk(picture, factor):
    # Each block of factor x factor pixels averaged, colours weighted by their coverage.
    small = Picture(picture.width // factor, picture.height // factor)
    for y in range(small.height):
        for x in range(small.width):
            block = [picture.pixels[y * factor + j][x * factor + i] for j in range(factor) for i in range(factor)]
            alpha = sum(a for _, _, _, a in block)
            if alpha <= 0:
                continue
            small.pixels[y][x] = tuple(sum(c[k] * c[3] for c in block) / alpha for k in range(3)) + (alpha / len(block),)
    return small


def on_plate(picture):
    plate = Picture(picture.width, picture.height)
    plate.draw(rounded(0, 0, picture.width, picture.height, 4), vertical((0.33, 0.55, 0.85, 1.0), (0.2, 0.4, 0.72, 1.0), 0, picture.height))
    for y in range(picture.height):
        for x in range(picture.width):
            sr, sg, sb, sa = picture.pixels[y][x]
            dr, dg, db, da = plate.pixels[y][x]
            oa = sa + da * (1 - sa)
            if oa > 0:
                plate.pixels[y][x] = tuple((s * sa + d * da * (1 - sa)) / oa for s, d in ((sr, dr), (sg, dg), (sb, db))) + (oa,)
    return plate


spray("SprayColourHeart", (heart(24, 24, 42), (0.2, 0.35, 0.9, 1.0)), (circle(15, 16, 3.5), (0.7, 0.8, 1.0, 1.0)))
SPRAY_CELLS = [("GrassSpray", "Grass.png"), ("StarsSpray", "Star.png"), ("FireSpray", "Fire.png"),
               ("HeartSpray", "Heart.png"), ("ColourHeartSpray", "SprayColourHeart"), ("BubbleSpray", "Balloon.png"),
               ("SkullSpray", "Skull.png"), ("FlowerSpray", "Flower_1.png"), ("BalloonSpray", "Balloon_1.png"),
               ("ButterflySpray", "Butterfly_1.png"), ("CandySpray", "Candy_1.png"), ("CloudSpray", "Cloud_5.png"),
               ("ConfettiSpray", "Confetti_1.png"), ("DiamondSpray", "Diamond_1.png"), ("FootprintSpray", "Footprint_1.png"),
               ("LeafSpray", "Leaf_1.png"), ("MusicSpray", "Music_1.png"), ("PawSpray", "Paw.png"), ("SnowSpray", "Snow_1.png"),
               ("SparkleSpray", "Sparkle_1.png"), ("CircleSpray", "Circle_1.png")]
sprayed_heart = pictures.pop("SprayColourHeart")
for cell_name, picture_name in SPRAY_CELLS:
    source = sprayed_heart if picture_name == "SprayColourHeart" else pictures[picture_name]
    small = shrunk(source, 2)
    add(cell_name, small)
    add(cell_name + "_Selected", on_plate(small))

# The callout panel's kinds: bubble outlines with their tails, and the two exclamation bursts.
TAIL = polygon([(8, 15), (12, 15), (6, 21)])
BUBBLE_DOTS = union(circle(8.5, 17.5, 1.6), circle(6, 20.5, 1.2))
CLOUD_BUMPS = [(1, 0), (0.5, 0.87), (-0.5, 0.87), (-1, 0), (-0.5, -0.87), (0.5, -0.87)]
CLOUD = union(*(circle(12 + 6 * dx, 10 + 4 * dy, 3.4) for dx, dy in CLOUD_BUMPS))
CLOUD_IN = union(oval(12, 10, 6, 4), *(circle(12 + 6 * dx, 10 + 4 * dy, 2.0) for dx, dy in CLOUD_BUMPS))
add("RectangleCallout", cell(outline(union(rounded(3, 4, 18, 12, 3), TAIL), rounded(4.5, 5.5, 15, 9, 2))))
add("CircularCallout", cell(outline(union(oval(12, 10, 9, 6.5), TAIL), oval(12, 10, 7.5, 5))))
add("CloudDottedCallout", cell(outline(CLOUD, CLOUD_IN), BUBBLE_DOTS))
add("CircularDottedCallout", cell(outline(oval(12, 10, 9, 6.5), oval(12, 10, 7.5, 5)), BUBBLE_DOTS))
add("CloudCallout", cell(outline(union(CLOUD, TAIL), CLOUD_IN)))
add("SharpEdgedCallout", cell(outline(union(star(12, 10, 9.5, 6.5, 8), TAIL), star(12, 10, 8, 5, 8))))
add("BangCallout", cell(outline(star(12, 12, 10, 6.5, 9), star(12, 12, 8.5, 5, 9)), rect(11.2, 8, 1.6, 5), rect(11.2, 14, 1.6, 1.6)))
add("PowCallout", cell(star(12, 12, 10, 6.5, 9)))

# The palette's select button: an arrow pointer on a plate, blue while the selection tool is current, darker
# while pressed, pale while the window is inactive.
def select_button(top, bottom, mark):
    plate = vertical(top, bottom, 0, 24)
    arrow = polygon([(12, 4), (12, 19), (15.5, 15.5), (18.5, 21), (20.5, 20), (17.5, 14.5), (22, 14)])
    return Picture(34, 24).draw(rounded(0, 0, 34, 24, 5), plate).draw(arrow, solid(*mark))


add("select_up", select_button((0.9, 0.9, 0.9, 1.0), (0.74, 0.74, 0.74, 1.0), (0.2, 0.2, 0.22, 1.0)))
add("select_down", select_button((0.66, 0.66, 0.66, 1.0), (0.55, 0.55, 0.55, 1.0), (0.12, 0.12, 0.14, 1.0)))
add("select_blue_up", select_button((0.4, 0.62, 0.92, 1.0), (0.2, 0.4, 0.72, 1.0), (1.0, 1.0, 1.0, 1.0)))
add("select_blue_down", select_button((0.2, 0.4, 0.72, 1.0), (0.12, 0.28, 0.56, 1.0), (0.92, 0.92, 0.92, 1.0)))
add("select_blue_disabled", select_button((0.7, 0.78, 0.9, 1.0), (0.6, 0.68, 0.8, 1.0), (0.95, 0.95, 0.95, 1.0)))
add("select_disabled", select_button((0.88, 0.88, 0.88, 1.0), (0.8, 0.8, 0.8, 1.0), (0.6, 0.6, 0.62, 1.0)))


# The view toggle of the library: "expand" shows the library alone (four cells growing out of the
# corners), "collapse" brings the editor back (two panes side by side).
TOGGLE_MARK = {"up": (0.20, 0.20, 0.20, 1.0), "disabled": (0.62, 0.62, 0.62, 1.0)}


def view_toggle(kind, state):
    p = Picture(24, 22)
    face = (KNOB_TOP, KNOB_TOP) if state == "disabled" else (KNOB_TOP, KNOB_BOTTOM)
    p.draw(rounded(0, 0, 24, 22, 4), vertical(*face, 0, 22))
    mark = solid(*TOGGLE_MARK[state])
    if kind == "expand":
        p.draw(union(rect(5, 5, 6, 5), rect(13, 5, 6, 5), rect(5, 12, 6, 5), rect(13, 12, 6, 5)), mark)
    else:
        p.draw(union(rect(5, 5, 5, 12), outline(rect(12, 5, 7, 12), rect(13, 6, 5, 10))), mark)
    return p


for kind in ("expand", "collapse"):
    for state in ("up", "disabled"):
        add("%s_%s" % (kind, state), view_toggle(kind, state))



# The grid's pin button: a grey push pin lying on its side while no document is held ("pinned", what the
# click gives), a red one standing in the board while one is ("unpinned", what the click gives).
# Darker while pressed, pale while the window is inactive.
PIN_LOOKS = {
    "up": ((0.72, 0.72, 0.74, 1.0), (0.85, 0.12, 0.10, 1.0), (0.30, 0.30, 0.32, 1.0)),
    "down": ((0.55, 0.55, 0.57, 1.0), (0.62, 0.08, 0.06, 1.0), (0.18, 0.18, 0.20, 1.0)),
    "disabled": ((0.80, 0.80, 0.82, 1.0), (0.80, 0.62, 0.60, 1.0), (0.62, 0.62, 0.64, 1.0)),
}


def pin_button(held, state):
    head, held_head, needle = PIN_LOOKS[state]
    colour = held_head if held else head
    # The pin's outline upright around its middle: cap, body, collar and needle; turned over when lying.
    angle = 0.0 if held else math.radians(50)
    cx, cy = 11, 10

    def part(points):
        return polygon(turned([(cx + x, cy + y) for x, y in points], cx, cy, angle))

    p = Picture(22, 20)
    tip = turned([(cx, cy + 1), (cx, cy + 9)], cx, cy, angle)
    p.draw(segment(tip[0][0], tip[0][1], tip[1][0], tip[1][1], 1.3), solid(*needle))
    p.draw(part([(-4.5, -9), (4.5, -9), (4.5, -6.5), (-4.5, -6.5)]), solid(*colour))
    p.draw(part([(-2.2, -6.5), (2.2, -6.5), (2.8, -1), (-2.8, -1)]), solid(*colour))
    p.draw(part([(-5.5, -1.5), (5.5, -1.5), (5.5, 1), (-5.5, 1)]), solid(*colour))
    p.draw(part([(-1.2, -8.5), (0.2, -8.5), (0.2, -1.8), (-1.2, -1.8)]), grey(1.0, 0.3))
    return p


for held, word in ((False, "pinned"), (True, "unpinned")):
    for state in ("up", "down", "disabled"):
        add("%s_%s" % (word, state), pin_button(held, state))


# The info button of the library: an "i" in a ring; blue while the info panel is docked, pale while the
# window is not the one in front.
def info_button(face, mark):
    p = Picture(24, 22)
    p.draw(rounded(0, 0, 24, 22, 4), vertical(*face, 0, 22))
    paint = solid(*mark)
    return p.draw(ring(12, 11, 8, 1.6), paint).draw(union(circle(12, 6.8, 1.3), rect(11, 9.2, 2, 6.5)), paint)


GREY_FACE = (KNOB_TOP, KNOB_BOTTOM)
add("info_up", info_button(GREY_FACE, TOGGLE_MARK["up"]))
add("info_down", info_button((PRESSED_TOP, PRESSED_BOTTOM), (0.95, 0.95, 0.95, 1.0)))
add("info_sel_up", info_button((BLUE_TOP, BLUE_BOTTOM), (1.0, 1.0, 1.0, 1.0)))
add("info_sel_down", info_button((BLUE_BOTTOM, BLUE_BOTTOM), (0.9, 0.9, 0.9, 1.0)))
add("info_disabled", info_button((KNOB_TOP, KNOB_TOP), TOGGLE_MARK["disabled"]))
add("info_blue_disabled", info_button(((0.7, 0.78, 0.9, 1.0), (0.6, 0.68, 0.8, 1.0)), (0.95, 0.95, 0.95, 1.0)))


# The two view buttons of the library alone: the grid (four cells) and the cover flow (a face-on cover
# between two turned ones); "down" is the view shown.
def browser_button(kind, face, mark):
    p = Picture(28, 22)
    p.draw(rounded(0, 0, 28, 22, 4), vertical(*face, 0, 22))
    paint = solid(*mark)
    if kind == "thumbnail":
        return p.draw(union(rect(7, 4, 6, 6), rect(15, 4, 6, 6), rect(7, 12, 6, 6), rect(15, 12, 6, 6)), paint)
    cover = union(rect(10, 4, 8, 14), polygon([(3, 7), (8, 5), (8, 17), (3, 15)]),
                  polygon([(20, 5), (25, 7), (25, 15), (20, 17)]))
    return p.draw(cover, paint)


for kind in ("thumbnail", "thumbnail_cover"):
    shape = "thumbnail" if kind == "thumbnail" else "cover"
    add(kind + "_up", browser_button(shape, GREY_FACE, TOGGLE_MARK["up"]))
    add(kind + "_down", browser_button(shape, (PRESSED_TOP, PRESSED_BOTTOM), (0.97, 0.97, 0.97, 1.0)))
    add(kind + "_dis", browser_button(shape, (KNOB_TOP, KNOB_TOP), TOGGLE_MARK["disabled"]))



# The ground of the palette's organizer page: a flat grey, with a darker one-pixel border under it; paler
# while the window is not active.
def ground(width, height, shade):
    return Picture(width, height).draw(rect(0, 0, width, height), grey(shade))


add("Tool_Window_mid", ground(16, 16, 0.74))
add("Tool_Window_border", ground(16, 1, 0.52))
add("toolWin_mid_dis", ground(16, 16, 0.86))
add("toolWin_border_dis", ground(16, 1, 0.70))


def main():
    only = set(sys.argv[1:])
    for name, picture in sorted(pictures.items()):
        if only and name not in only:
            continue
        if name.endswith(".tiff"):
            write_tiff(os.path.join(OUT, name), picture)
        else:
            write_png(os.path.join(OUT, name if name.endswith(".png") else name + ".png"), picture)
    print("%d pictures in %s" % (len(pictures) if not only else len(only), OUT))


if __name__ == "__main__":
    main()
