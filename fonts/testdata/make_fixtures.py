#!/usr/bin/python3
"""Builds the small fonts the fonts tests load, each showing one case of the face, vertical-metric
and outline rules. Run by the build: make_fixtures.py OUTPUT_DIR. Needs python3-fonttools."""

import os
import struct
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import newTable
from fontTools.ttLib.tables.DefaultTable import DefaultTable

# name -> (box (x0, y0, x1, y1) or None for an empty glyph, advance)
LATIN = {
    ".notdef": (None, 500),
    "space": (None, 250),
    "H": ((50, 0, 650, 700), 700),
    "I": ((100, 0, 200, 650), 1001),
    "x": ((20, 0, 480, 500), 500),
}
CMAP = {0x20: "space", 0x48: "H", 0x49: "I", 0x78: "x"}


def rect_glyph(box):
    """A rectangle (x0, y0, x1, y1), or a polygon given as a list of points."""
    pen = TTGlyphPen(None)
    if box and isinstance(box, list):
        points = box
    elif box:
        x0, y0, x1, y1 = box
        points = [(x0, y0), (x0, y1), (x1, y1), (x1, y0)]
    else:
        points = []
    if points:
        pen.moveTo(points[0])
        for pt in points[1:]:
            pen.lineTo(pt)
        pen.closePath()
    return pen.glyph()


def base_table(scripts):
    """Raw BASE bytes: a horizontal axis whose tag list holds every tag used, and per script tag a
    base-values table with one format-1 coordinate per tag in the list."""
    tags = sorted({t for values in scripts.values() for t in values})
    tag_list = struct.pack(">H", len(tags)) + b"".join(t.encode() for t in tags)
    script_tables = []
    for values in scripts.values():
        coords = [values.get(t) for t in tags]
        n = len(coords)
        offsets, body = [], b""
        at = 4 + 2 * n
        for c in coords:
            if c is None:
                offsets.append(0)
            else:
                offsets.append(at + len(body))
                body += struct.pack(">Hh", 1, c)
        base_values = struct.pack(">HH", 0, n) + b"".join(struct.pack(">H", o) for o in offsets) + body
        script_tables.append(struct.pack(">HHH", 6, 0, 0) + base_values)
    header_len = 2 + 6 * len(scripts)
    records, bodies = b"", b""
    for tag, table in zip(scripts.keys(), script_tables):
        records += tag.encode() + struct.pack(">H", header_len + len(bodies))
        bodies += table
    script_list = struct.pack(">H", len(scripts)) + records + bodies
    axis = struct.pack(">HH", 4, 4 + len(tag_list)) + tag_list + script_list
    return struct.pack(">IHH", 0x00010000, 8, 0) + axis


def raw_table(tag, data):
    t = DefaultTable(tag)
    t.data = data
    return t


def build(path, family="Fixture", style="Regular", glyphs=None, cmap=None, upem=1000, os2=None,
          no_os2=False, tables=None, vertical=None, vorg=None, fvar=None, meta=None, names=None, features=None):
    glyphs = dict(LATIN if glyphs is None else glyphs)
    cmap = dict(CMAP if cmap is None else cmap)
    order = list(glyphs)
    fb = FontBuilder(upem, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap(cmap)
    fb.setupGlyf({n: rect_glyph(b) for n, (b, _) in glyphs.items()})
    lsb = lambda b: (min(x for x, _ in b) if isinstance(b, list) else b[0]) if b else 0
    fb.setupHorizontalMetrics({n: (adv, lsb(b)) for n, (b, adv) in glyphs.items()})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable(names or {"familyName": family, "styleName": style})
    if not no_os2:
        fields = {"sTypoAscender": 800, "sTypoDescender": -200, "usWinAscent": 800, "usWinDescent": 200,
                  "ulCodePageRange1": 1, "ulCodePageRange2": 0, "sCapHeight": 0, "sxHeight": 0}
        fields.update(os2 or {})
        fb.setupOS2(**fields)
    fb.setupPost()
    if vertical:
        fb.setupVerticalHeader(ascent=880, descent=-120)
        fb.setupVerticalMetrics({n: vertical.get(n, (upem, 0)) for n in order})
    if fvar:
        axes, instances = fvar
        fb.setupFvar(axes, instances)
    font = fb.font
    if vorg:
        default, records = vorg
        t = newTable("VORG")
        t.majorVersion, t.minorVersion = 1, 0
        t.defaultVertOriginY = default
        t.VOriginRecords = dict(records)
        t.numVertOriginYMetrics = len(records)
        font["VORG"] = t
    if meta:
        t = newTable("meta")
        t.data = dict(meta)
        font["meta"] = t
    for tag, data in (tables or {}).items():
        font[tag] = raw_table(tag, data)
    if no_os2 and "OS/2" in font:
        del font["OS/2"]
    if features:
        from fontTools.feaLib.builder import addOpenTypeFeaturesFromString
        addOpenTypeFeaturesFromString(font, features)
    font.save(path)


def main(out):
    os.makedirs(out, exist_ok=True)
    p = lambda name: os.path.join(out, name)
    no_caps = {".notdef": (None, 500), "space": (None, 250), "o": ((20, 0, 480, 450), 500)}

    build(p("metrics.ttf"))
    build(p("metrics_zero_notdef.ttf"), glyphs={**LATIN, ".notdef": (None, 0)})
    build(p("cap_from_i.ttf"), glyphs={k: v for k, v in LATIN.items() if k != "H"},
          cmap={0x49: "I", 0x78: "x"}, os2={"sTypoAscender": 5000})
    build(p("no_caps.ttf"), glyphs=no_caps, cmap={0x6F: "o"})
    build(p("base_full.ttf"), tables={"BASE": base_table({"latn": {"ideo": -200, "idtp": 800},
                                                          "hani": {"ideo": -120, "idtp": 880}})})
    build(p("base_ideo.ttf"), tables={"BASE": base_table({"hani": {"ideo": -100}})})
    build(p("base_icfb.ttf"), tables={"BASE": base_table({"hani": {"ideo": -120, "idtp": 880, "icfb": -80}})})
    build(p("cjk_typo.ttf"), meta={"dlng": "Jpan"},
          os2={"sTypoAscender": 880, "sTypoDescender": -120, "sCapHeight": 700, "version": 4})
    build(p("latin_typo.ttf"),
          os2={"sTypoAscender": 880, "sTypoDescender": -120, "sCapHeight": 700, "version": 4})
    build(p("vertical.ttf"), vertical={"H": (1000, 100), "I": (990, 50)}, vorg=(880, {"H": 900}))
    build(p("vmtx_only.ttf"), vertical={"H": (1000, 100), "I": (990, 50)})
    build(p("variable.ttf"), family="Fixture Var",
          fvar=([("wght", 100, 400, 900, "Weight")],
                [{"location": {"wght": 700}, "stylename": "Bold"},
                 {"location": {"wght": 710}, "stylename": "bold"},
                 {"location": {"wght": 300}, "stylename": "Light"}]))
    # 1,030 named instances, the third repeating the second in another case: the per-face bound.
    many = [{"location": {"wght": 100 + i % 800}, "stylename": f"I{i:04d}"} for i in range(1030)]
    many[2]["stylename"] = "i0001"
    build(p("many_instances.ttf"), family="Fixture Many", fvar=([("wght", 100, 400, 900, "Weight")], many))
    build(p("variable_plain.ttf"), family="Fixture Var", fvar=([("wght", 100, 400, 900, "Weight")], []))
    build(p("lastresort.ttf"), family=".LastResort")
    build(p("dlng_jpan_hani.ttf"), meta={"dlng": "Jpan, Hani"})
    build(p("codepages_cjk.ttf"), family="Noto Sans CJK TC",
          os2={"ulCodePageRange1": (1 << 18) | (1 << 20)})
    kana = {**LATIN, "a_hira": ((0, 0, 900, 800), 1000)}
    build(p("latin_kana.ttf"), glyphs=kana, cmap={**CMAP, 0x3042: "a_hira"})
    build(p("no_os2_kana_plain.ttf"), family="Fixture Kana", glyphs=kana, cmap={**CMAP, 0x3042: "a_hira"},
          no_os2=True)
    build(p("no_os2_kana.ttf"), glyphs=kana, cmap={**CMAP, 0x3042: "a_hira"}, no_os2=True,
          names={"familyName": {"en": "Fixture Kana", "ja": "フィクスチャ"}, "styleName": "Regular"})
    # Embedding permissions: restricted licence with bitmap only; preview and print; editable.
    build(p("fstype_restricted_bitmap.ttf"), os2={"fsType": 0x0202})
    build(p("fstype_preview.ttf"), os2={"fsType": 0x0004})
    build(p("fstype_editable.ttf"), os2={"fsType": 0x0008})
    # A plain stem, and a stem on a slab foot twice its width: the outline test's two answers.
    slab = [(0, 0), (0, 50), (50, 50), (50, 700), (150, 700), (150, 50), (200, 50), (200, 0)]
    build(p("sans_l.ttf"), glyphs={**LATIN, "l": ((50, 0, 150, 700), 250)}, cmap={**CMAP, 0x6C: "l"})
    build(p("serif_l.ttf"), glyphs={**LATIN, "l": (slab, 250)}, cmap={**CMAP, 0x6C: "l"})
    # Catalogue and document fonts: a face without a style name; small families of their own.
    build(p("family_only.ttf"), names={"familyName": "Fixture Plain"})
    build(p("doc_a.ttf"), family="Fixture Doc A")
    build(p("doc_a_again.ttf"), family="Fixture Doc A")
    build(p("doc_b.ttf"), family="Fixture Doc B", style="Bold")
    # Style lists: three weights of one family; a face known by its weight-width-slope names.
    for style, weight in (("Regular", 400), ("Medium", 500), ("Black", 900)):
        build(p(f"weights_{style.lower()}.ttf"), family="Fixture Weights", style=style,
              os2={"usWeightClass": weight})
    build(p("wws.ttf"), names={"familyName": "Fixture Sub Narrow", "styleName": "Bold",
                               "wwsFamilyName": "Fixture WWS", "wwsSubfamilyName": "Narrow Bold"},
          os2={"usWeightClass": 700})
    # Stylistic sets: ss01 named, ss02 unnamed, ss21 past the numbered range, ssty not a number.
    build(p("stylistic_sets.ttf"), features="""
        feature ss01 { featureNames { name "Swash capitals"; }; sub H by I; } ss01;
        feature ss02 { sub H by x; } ss02;
        feature ss21 { sub I by H; } ss21;
        feature ssty { sub x by H; } ssty;
    """)


if __name__ == "__main__":
    main(sys.argv[1])
