#!/usr/bin/python3
"""Checks a presentation package as its readers would: the archive reads back, every XML part is
well-formed, the content types cover every part, every relationship's target exists, every
relationship id a part names is in its relationships part, and shape ids are unique per slide.
Prints {"problems": [...], "entries": [{"name", "method"}], "slides": n} as JSON."""

import json
import posixpath
import sys
import zipfile
from xml.dom import minidom

R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"


def rels_name(part):
    folder, base = posixpath.split(part)
    return posixpath.join(folder, "_rels", base + ".rels")


def main(path):
    problems = []
    z = zipfile.ZipFile(path)
    bad = z.testzip()
    if bad is not None:
        problems.append("bad entry " + bad)
    names = [i.filename for i in z.infolist()]
    if len(set(names)) != len(names):
        problems.append("repeated entry names")
    trees = {}
    for name in names:
        if name.endswith(".xml") or name.endswith(".rels"):
            try:
                trees[name] = minidom.parseString(z.read(name))
            except Exception as e:  # noqa: BLE001 - any parse failure is the finding
                problems.append("%s is not well-formed: %s" % (name, e))
    types = trees.get("[Content_Types].xml")
    if types is None:
        problems.append("no [Content_Types].xml")
    else:
        defaults = {e.getAttribute("Extension").lower() for e in types.getElementsByTagName("Default")}
        overrides = {e.getAttribute("PartName") for e in types.getElementsByTagName("Override")}
        for o in overrides:
            if o.lstrip("/") not in names:
                problems.append("content type for a missing part " + o)
        for name in names:
            if name == "[Content_Types].xml":
                continue
            ext = name.rsplit(".", 1)[-1].lower() if "." in name else ""
            if "/" + name not in overrides and ext not in defaults:
                problems.append("no content type for " + name)
    for name, tree in trees.items():
        if not name.endswith(".rels"):
            continue
        folder = posixpath.dirname(posixpath.dirname(name))
        ids = set()
        for rel in tree.getElementsByTagName("Relationship"):
            rid = rel.getAttribute("Id")
            if rid in ids:
                problems.append("%s repeats %s" % (name, rid))
            ids.add(rid)
            if rel.getAttribute("TargetMode") == "External":
                continue
            target = posixpath.normpath(posixpath.join(folder, rel.getAttribute("Target")))
            if target not in names:
                problems.append("%s: %s points at missing %s" % (name, rid, target))
    for name, tree in trees.items():
        if name.endswith(".rels"):
            continue
        rels = trees.get(rels_name(name))
        ids = {r.getAttribute("Id") for r in rels.getElementsByTagName("Relationship")} if rels else set()
        for el in tree.getElementsByTagName("*"):
            for i in range(el.attributes.length):
                a = el.attributes.item(i)
                if a.namespaceURI == R and a.value not in ids:
                    problems.append("%s: dangling %s=%s" % (name, a.name, a.value))
        if name.startswith("ppt/slides/slide"):
            seen = set()
            for el in tree.getElementsByTagName("p:cNvPr"):
                sid = el.getAttribute("id")
                if sid in seen:
                    problems.append("%s repeats shape id %s" % (name, sid))
                seen.add(sid)
    slides = sum(1 for n in names if n.startswith("ppt/slides/slide") and n.endswith(".xml"))
    entries = [{"name": i.filename, "method": "deflate" if i.compress_type == zipfile.ZIP_DEFLATED else "store"}
               for i in z.infolist()]
    print(json.dumps({"problems": problems, "entries": entries, "slides": slides}))


if __name__ == "__main__":
    main(sys.argv[1])
