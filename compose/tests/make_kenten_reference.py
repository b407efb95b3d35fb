#!/usr/bin/python3
"""Writes the ink bounds of the emphasis-mark characters in Noto Sans CJK JP, read with fontTools
rather than with the fonts library the marks are placed with. Run by the build:
make_kenten_reference.py OUTPUT.txt. One line per character: code point, glyph bounds in font
units (y up: xMin yMin xMax yMax), then units per em."""

import sys

from fontTools.pens.boundsPen import BoundsPen
from fontTools.ttLib import TTCollection

CJK_FONT = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"
CHARS = [0xFE45, 0xFE46, 0x25C9, 0x25CF, 0x2022, 0x25CE, 0x25B2, 0x25B3, 0x25CB, 0x25E6, 0x203B]


def main(out_path):
    font = TTCollection(CJK_FONT).fonts[0]
    family = font["name"].getDebugName(1)
    if "JP" not in family:
        sys.exit(f"{CJK_FONT}: face 0 is {family}, not the JP face")
    cmap, glyphs = font.getBestCmap(), font.getGlyphSet()
    upem = font["head"].unitsPerEm
    with open(out_path, "w", encoding="ascii") as out:
        for cp in CHARS:
            pen = BoundsPen(glyphs)
            glyphs[cmap[cp]].draw(pen)
            x0, y0, x1, y1 = pen.bounds
            out.write(f"{cp:X} {x0!r} {y0!r} {x1!r} {y1!r} {upem}\n")


if __name__ == "__main__":
    main(sys.argv[1])
