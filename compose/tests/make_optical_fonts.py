#!/usr/bin/python3
"""Builds the fixture fonts of the optical-kerning tests: rectangles and wedges whose side profiles
and gaps the tests work out by hand. Run by the build: make_optical_fonts.py OUTPUT_DIR."""

import os
import sys

from fontTools.fontBuilder import FontBuilder

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "fonts", "testdata"))
from make_fixtures import rect_glyph  # noqa: E402  (a box (x0, y0, x1, y1) or a list of points)


def rect(x0, y0, x1, y1):
    return [(x0, y0), (x0, y1), (x1, y1), (x1, y0)]


# name -> (character, points or None, advance)
MAIN = {
    "n": (0x6E, rect(100, 0, 500, 700), 600),
    "H": (0x48, rect(50, 0, 650, 700), 700),
    "l": (0x6C, rect(100, 0, 200, 700), 300),
    "v": (0x76, [(0, 700), (400, 700), (200, 0)], 400),
    "u": (0x75, rect(100, 5, 500, 20), 600),
    "one": (0x31, rect(100, 0, 200, 700), 300),
    "hyphen": (0x2D, rect(100, 0, 200, 700), 300),
    "endash": (0x2013, rect(100, 0, 200, 700), 300),
    "B": (0x42, rect(0, 0, 100, 8001), 300),
    "W": (0x57, rect(0, 0, 100, 8000), 300),
}
# No "n", "H" or "o".
BARE = {"l": MAIN["l"], "v": MAIN["v"]}
# "n" lies in one band: its self-gap is unusable, so "H" is the reference.
FALLBACK_H = {"n": MAIN["u"], "H": MAIN["H"], "l": MAIN["l"]}
# No "n", "H" lies in one band: "o" is the reference.
FALLBACK_O = {"H": MAIN["u"], "o": (0x6F, rect(100, 0, 400, 500), 500), "l": MAIN["l"]}


def build(path, glyphs):
    order = [".notdef", "space"] + list(glyphs)
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(order)
    cmap = {0x20: "space"}
    cmap.update({c: name for name, (c, _, _) in glyphs.items()})
    fb.setupCharacterMap(cmap)
    outlines = {".notdef": rect_glyph((50, 0, 450, 700)), "space": rect_glyph(None)}
    metrics = {".notdef": (500, 50), "space": (250, 0)}
    for name, (_, points, advance) in glyphs.items():
        outlines[name] = rect_glyph(points)
        metrics[name] = (advance, min(p[0] for p in points) if points else 0)
    fb.setupGlyf(outlines)
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "Optical Fixture", "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200)
    fb.setupPost()
    fb.save(path)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    build(os.path.join(out, "optical.ttf"), MAIN)
    build(os.path.join(out, "optical_bare.ttf"), BARE)
    build(os.path.join(out, "optical_fallback_h.ttf"), FALLBACK_H)
    build(os.path.join(out, "optical_fallback_o.ttf"), FALLBACK_O)


if __name__ == "__main__":
    main()
