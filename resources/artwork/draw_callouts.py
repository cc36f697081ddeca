#!/usr/bin/env python3
"""Writes the callout art into resources/ as SVG files named after the callout kinds.

The bubble kinds have a "body", a "tail" drawn pointing down from it, a "tailtip" whose centre is the
tip, and a "glossy_body" highlight; only their outlines are used, so their own colours do not matter,
except for the highlight's. No outline element carries a transform. The exclamation kinds are whole
pictures. Run it after changing the art:
    python3 resources/artwork/draw_callouts.py
"""

import math
import os

OUT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

HEAD = '<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">\n'
GLOSS = 'fill="#ffffff" fill-opacity="0.55"'


def points(pts):
    return " ".join("%.2f,%.2f" % p for p in pts)


def cloud(cx, cy, rx, ry, bumps, radius):
    # Circles along an ellipse around a filling ellipse; all of them turn the same way, so their union is
    # the cloud's outline.
    parts = ['<ellipse cx="%.2f" cy="%.2f" rx="%.2f" ry="%.2f"/>' % (cx, cy, rx, ry)]
    for i in range(bumps):
        a = 2 * math.pi * i / bumps
        parts.append('<circle cx="%.2f" cy="%.2f" r="%.2f"/>' % (cx + rx * math.cos(a), cy + ry * math.sin(a),
                                                              radius))
    return '<g id="body" fill="#ffffff">%s</g>' % "".join(parts)


def burst(cx, cy, rx, ry, inner, spikes, phase=0.0):
    pts = []
    for i in range(2 * spikes):
        a = math.pi * i / spikes + phase
        k = 1.0 if i % 2 == 0 else inner
        pts.append((cx + rx * k * math.cos(a), cy + ry * k * math.sin(a)))
    return pts


def dots(chain):
    circles = "".join('<circle cx="%.2f" cy="%.2f" r="%.2f"/>' % c for c in chain)
    return '<g id="tail" fill="#ffffff">%s</g>' % circles


def tip(x, y):
    return '<circle id="tailtip" cx="%.2f" cy="%.2f" r="1" fill="none"/>' % (x, y)


def bubble(width, height, body, tail, tailtip, gloss):
    return (HEAD.format(w=width, h=height) + "  " + body + "\n  " + tail + "\n  " + tailtip + "\n  " + gloss +
            "\n</svg>\n")


def rectangular():
    return bubble(200, 160, '<rect id="body" x="4" y="4" width="192" height="110" rx="16" fill="#ffffff"/>',
                  '<polygon id="tail" points="%s" fill="#ffffff"/>' % points([(62, 100), (100, 100), (44, 156)]),
                  tip(44, 156), '<rect id="glossy_body" x="14" y="10" width="172" height="44" rx="11" %s/>' % GLOSS)


def circular():
    return bubble(200, 160, '<ellipse id="body" cx="100" cy="62" rx="96" ry="58" fill="#ffffff"/>',
                  '<polygon id="tail" points="%s" fill="#ffffff"/>' % points([(68, 104), (104, 108), (46, 156)]),
                  tip(46, 156), '<ellipse id="glossy_body" cx="100" cy="32" rx="66" ry="22" %s/>' % GLOSS)


def dotted_cloud():
    return bubble(200, 170, cloud(100, 62, 78, 42, 12, 20),
                  dots([(70, 126, 10), (55, 145, 7), (44, 160, 4.5)]), tip(44, 160),
                  '<ellipse id="glossy_body" cx="100" cy="34" rx="62" ry="18" %s/>' % GLOSS)


def dotted_circular():
    return bubble(200, 170, '<ellipse id="body" cx="100" cy="60" rx="96" ry="56" fill="#ffffff"/>',
                  dots([(68, 128, 10), (54, 147, 7), (44, 161, 4.5)]), tip(44, 161),
                  '<ellipse id="glossy_body" cx="100" cy="30" rx="66" ry="21" %s/>' % GLOSS)


def cloud_kind():
    return bubble(200, 160, cloud(100, 62, 78, 42, 12, 20),
                  '<polygon id="tail" points="%s" fill="#ffffff"/>' % points([(64, 96), (96, 100), (42, 156)]),
                  tip(42, 156), '<ellipse id="glossy_body" cx="100" cy="34" rx="62" ry="18" %s/>' % GLOSS)


def sharp_edged():
    body = '<polygon id="body" points="%s" fill="#ffffff"/>' % points(burst(100, 62, 98, 60, 0.8, 16))
    return bubble(200, 160, body,
                  '<polygon id="tail" points="%s" fill="#ffffff"/>' % points([(76, 98), (106, 102), (50, 157)]),
                  tip(50, 157),
                  '<polygon id="glossy_body" points="%s" %s/>' % (points(burst(100, 38, 60, 18, 0.85, 10)), GLOSS))


def exclamation(word, fill, size, baseline):
    outer = points(burst(80, 80, 78, 78, 0.68, 12, 0.13))
    inner = points(burst(80, 80, 60, 60, 0.7, 12, 0.13))
    return (HEAD.format(w=160, h=160) +
            '  <polygon points="%s" fill="#e01b1b" stroke="#000000" stroke-width="3"/>\n' % outer +
            '  <polygon points="%s" fill="%s"/>\n' % (inner, fill) +
            '  <text x="80" y="%.1f" font-family="DejaVu Sans" font-weight="bold" font-size="%.1f" '
            'text-anchor="middle" fill="#000000">%s</text>\n' % (baseline, size, word) +
            '</svg>\n')


def main():
    art = {
        "Rectangular": rectangular(), "Circular": circular(), "DottedCloud": dotted_cloud(),
        "DottedCircular": dotted_circular(), "Cloud": cloud_kind(), "SharpEdged": sharp_edged(),
        "Bang": exclamation("!", "#ffd21f", 64, 103), "Pow": exclamation("POW!", "#ffd21f", 34, 92),
    }
    for name, text in art.items():
        with open(os.path.join(OUT, name + ".svg"), "w") as f:
            f.write(text)


if __name__ == "__main__":
    main()
