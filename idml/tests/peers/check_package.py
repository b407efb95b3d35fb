#!/usr/bin/python3
"""Checks an IDML package as a strict reader would, independently of the program's own reader:
the archive reads back, "mimetype" is the first entry, stored, with the media type; every XML part
is well-formed to both expat and lxml; every Self is unique across the package; every reference
attribute (styles of tables, cells and table regions among them) and every object-typed BasedOn
names a Self of the package (or "n"); every idPkg:* src of the designmap is an entry, and
they name exactly the parts present besides mimetype and META-INF/; its StoryList names exactly the
stories with a part.
Prints {"problems": [...], "entries": [...], "selfs": n} as JSON."""

import json
import sys
import xml.parsers.expat
import zipfile

from lxml import etree

MEDIA = b"application/vnd.adobe.indesign-idml-package"
# Attributes holding the Self of another element (one id, or several separated by spaces).
SINGLE = {"ActiveLayer", "PageStart", "SwatchItemRef", "AppliedMaster", "ItemLayer", "Source",
          "ParentStory", "PreviousTextFrame", "NextTextFrame", "AppliedAlternateLayout", "BaseColor",
          "OverriddenPageItem", "AppliedObjectStyle", "FillColor", "StrokeColor", "GapColor", "EffectColor",
          "ColumnRuleStrokeColor", "StopColor", "StrokeType", "AppliedParagraphStyle",
          "AppliedCharacterStyle", "ReferencedTopic", "AssociatedTextVariable", "AppliedFormat",
          "AppliedTableStyle", "AppliedCellStyle", "HeaderRegionCellStyle", "FooterRegionCellStyle",
          "BodyRegionCellStyle", "LeftColumnRegionCellStyle", "RightColumnRegionCellStyle"}
# Property elements whose text, when typed as an object, holds the Self of another element.
OBJECT_PROPERTIES = {"BasedOn"}
LISTS = {"StoryList", "OverrideList", "AppliedConditions"}
# Ids the format names without an element of the package carrying them.
BUILT_IN = {"n", "Swatch/None", "Color/Paper", "Color/Black", "Color/Registration"}


def main(path):
    problems = []
    z = zipfile.ZipFile(path)
    bad = z.testzip()
    if bad is not None:
        problems.append("bad entry " + bad)
    infos = z.infolist()
    names = [i.filename for i in infos]
    if not infos or names[0] != "mimetype":
        problems.append("mimetype is not the first entry")
    elif infos[0].compress_type != zipfile.ZIP_STORED or z.read("mimetype") != MEDIA:
        problems.append("mimetype is not the stored media type")
    if len(set(names)) != len(names):
        problems.append("repeated entry names")
    trees = {}
    for name in names:
        if name.endswith(".xml"):
            try:
                xml.parsers.expat.ParserCreate().Parse(z.read(name), True)
            except xml.parsers.expat.ExpatError as e:
                problems.append("%s is not well-formed to expat: %s" % (name, e))
            try:
                trees[name] = etree.fromstring(z.read(name), etree.XMLParser(resolve_entities=False))
            except etree.XMLSyntaxError as e:
                problems.append("%s is not well-formed: %s" % (name, e))
    selfs = {}
    for name, root in trees.items():
        for el in root.iter(etree.Element):
            s = el.get("Self")
            if s is None:
                continue
            if s in selfs:
                problems.append("Self %s in %s repeats one in %s" % (s, name, selfs[s]))
            else:
                selfs[s] = name
    for name, root in trees.items():
        for el in root.iter(etree.Element):
            for attr, value in el.attrib.items():
                refs = value.split() if attr in LISTS else [value] if attr in SINGLE else []
                for r in refs:
                    if r not in selfs and r not in BUILT_IN:
                        problems.append("%s of %s in %s names no element: %s" % (attr, etree.QName(el).localname, name, r))
            if etree.QName(el).localname in OBJECT_PROPERTIES and el.get("type") == "object":
                r = (el.text or "").strip()
                if r not in selfs and r not in BUILT_IN:
                    owner = el.getparent().getparent() if el.getparent() is not None else None
                    problems.append("%s of %s in %s names no element: %s" % (etree.QName(el).localname,
                                    etree.QName(owner).localname if owner is not None else "?", name, r))
    design = trees.get("designmap.xml")
    if design is None:
        problems.append("no designmap.xml")
    else:
        listed = [el.get("src") for el in design if isinstance(el.tag, str) and el.tag.startswith("{") and el.get("src")]
        present = [n for n in names if n != "mimetype" and not n.startswith("META-INF/") and n != "designmap.xml"]
        for src in listed:
            if src not in names:
                problems.append("designmap names %s, which is not in the package" % src)
        if sorted(listed) != sorted(present) or len(set(listed)) != len(listed):
            problems.append("designmap lists %s, the package holds %s" % (sorted(listed), sorted(present)))
        stories = [n for n in present if n.startswith("Stories/")]
        story_ids = sorted(trees[n].find("Story").get("Self") for n in stories if n in trees and trees[n].find("Story") is not None)
        if sorted(design.get("StoryList", "").split()) != story_ids:
            problems.append("StoryList %r against stories %s" % (design.get("StoryList"), story_ids))
    print(json.dumps({"problems": problems, "entries": names, "selfs": len(selfs)}))


if __name__ == "__main__":
    main(sys.argv[1])
