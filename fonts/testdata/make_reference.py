#!/usr/bin/python3
"""Writes the reference values the fonts tests compare against, read from Debian's fonts with
fontTools and fc-query rather than with HarfBuzz. Run by the build: make_reference.py OUTPUT.json."""

import json
import subprocess
import sys

from fontTools.pens.basePen import BasePen
from fontTools.pens.boundsPen import BoundsPen
from fontTools.ttLib import TTCollection, TTFont

DEJAVU = "/usr/share/fonts/truetype/dejavu/"
LATIN_FONTS = ["DejaVuSans.ttf", "DejaVuSerif-Bold.ttf", "DejaVuSans-Oblique.ttf", "DejaVuSansMono.ttf"]
CJK_FONT = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"


class EndPoints(BasePen):
    """Collects the end points of every segment (implied on-curve points included) per contour."""

    def __init__(self, glyphset):
        super().__init__(glyphset)
        self.points, self.contours = [], 0

    def _moveTo(self, p):
        self.points.append(p)
        self.contours += 1

    def _lineTo(self, p):
        self.points.append(p)

    def _qCurveToOne(self, c, p):
        self.points.append(p)

    def _curveToOne(self, c1, c2, p):
        self.points.append(p)


def plausible(v, upem):
    return v is not None and 0 < v <= 4 * upem


def measured_top(font, chars):
    cmap, gs = font.getBestCmap(), font.getGlyphSet()
    for ch in chars:
        name = cmap.get(ord(ch))
        if name is None:
            continue
        pen = EndPoints(gs)
        gs[name].draw(pen)
        if pen.points:
            top = max(y for _, y in pen.points)
            if plausible(top, font["head"].unitsPerEm):
                return top
    return None


def fc_query(path, index=0):
    out = subprocess.run(["fc-query", "-i", str(index), "-f", "%{family[0]}\\n%{style[0]}\\n%{postscriptname}",
                          path], check=True, capture_output=True, text=True).stdout.split("\n")
    return {"family": out[0], "style": out[1], "postscript_name": out[2]}


def latin(path):
    f = TTFont(path)
    upem, os2, hhea = f["head"].unitsPerEm, f["OS/2"], f["hhea"]
    use_typo = bool(os2.fsSelection & (1 << 7))
    ascent = os2.sTypoAscender if use_typo else hhea.ascent
    descent = -(os2.sTypoDescender if use_typo else hhea.descent)
    cap = os2.sCapHeight if os2.version >= 2 else None
    cap = cap if plausible(cap, upem) else (measured_top(f, "HIET") or 0.72 * ascent)
    xh = os2.sxHeight if os2.version >= 2 else None
    xh = xh if plausible(xh, upem) else (measured_top(f, "xzv") or 0.5 * ascent)
    typo = os2.sTypoAscender if plausible(os2.sTypoAscender, upem) else ascent
    cmap, order, gs = f.getBestCmap(), f.getGlyphOrder(), f.getGlyphSet()
    advances = {ch: [f.getGlyphID(cmap[ord(ch)]), f["hmtx"][cmap[ord(ch)]][0]] for ch in "AVWa.i "}
    outlines = {}
    for ch in "ag@":
        pen = EndPoints(gs)
        gs[cmap[ord(ch)]].draw(pen)
        outlines[ch] = {"glyph": f.getGlyphID(cmap[ord(ch)]), "contours": pen.contours,
                        "points": sorted([x, -y] for x, y in pen.points)}
    classes = f["GDEF"].table.GlyphClassDef.classDefs if "GDEF" in f else {}
    marks = sorted(f.getGlyphID(n) for n, c in classes.items() if c == 3)[:8]
    bases = sorted(f.getGlyphID(n) for n, c in classes.items() if c == 1)[:8]
    mapped = sorted(cmap.items())
    return {
        "path": path, "units_per_em": upem, "ascent": ascent, "descent": descent, "typo_ascender": typo,
        "cap_height": cap, "x_height": xh, "weight": os2.usWeightClass,
        "italic": bool(os2.fsSelection & 0x201), "fs_type": os2.fsType, "glyph_count": len(order),
        "advances": advances, "outlines": outlines, "mark_glyphs": marks, "base_glyphs": bases,
        "char_count": len(mapped),
        "chars_sample": [[c, f.getGlyphID(n)] for c, n in mapped[:5] + mapped[-5:]],
        "names": fc_query(path),
        "panose": [getattr(os2.panose, k) for k in ("bFamilyType", "bSerifStyle", "bWeight", "bProportion",
                                                    "bContrast", "bStrokeVariation", "bArmStyle", "bLetterForm",
                                                    "bMidline", "bXHeight")],
        "format": "CFF " in f and "post_script" or "true_type",
    }


def base_values(f, low, high):
    """The horizontal BASE coordinates of two tags, scripts hani, kana, DFLT first."""
    if "BASE" not in f:
        return None
    axis = f["BASE"].table.HorizAxis
    tags = axis.BaseTagList.BaselineTag
    rank = {"hani": 0, "kana": 1, "DFLT": 2}
    records = sorted(axis.BaseScriptList.BaseScriptRecord, key=lambda r: rank.get(r.BaseScriptTag, 3))
    for r in records:
        values = r.BaseScript.BaseValues
        if values is None:
            continue
        get = lambda t: values.BaseCoord[tags.index(t)].Coordinate if t in tags else None
        lo, hi = get(low), get(high)
        if hi is not None or lo is not None:
            return [lo, hi]
    return None


def cjk(path, index):
    f = TTFont(path, fontNumber=index)
    upem = f["head"].unitsPerEm
    ideo, idtp = base_values(f, "ideo", "idtp")
    icfb, icft = base_values(f, "icfb", "icft")
    cmap, gs = f.getBestCmap(), f.getGlyphSet()
    glyphs = {}
    for ch in "一あ「A":
        name = cmap[ord(ch)]
        vorg = f["VORG"].VOriginRecords.get(name, f["VORG"].defaultVertOriginY) if "VORG" in f else None
        adv, tsb = f["vmtx"][name]
        glyphs[ch] = {"glyph": f.getGlyphID(name), "v_origin": vorg, "v_advance": adv,
                      "h_advance": f["hmtx"][name][0]}
    return {"path": path, "index": index, "units_per_em": upem, "names": fc_query(path, index),
            "base": {"ideo": ideo, "idtp": idtp, "icfb": icfb, "icft": icft}, "glyphs": glyphs,
            "has_vorg": "VORG" in f}


def main(out):
    count = len(TTCollection(CJK_FONT).fonts)
    ref = {"latin": [latin(DEJAVU + p) for p in LATIN_FONTS],
           "cjk": [cjk(CJK_FONT, i) for i in range(count)]}
    with open(out, "w") as fh:
        json.dump(ref, fh, ensure_ascii=False, indent=1)


if __name__ == "__main__":
    main(sys.argv[1])
