#!/usr/bin/python3
"""The shapes LibreOffice read from a presentation, page by page, from its OpenDocument form:
[[{"kind", "name"}...]...] as JSON, groups holding their members under "members"."""

import json
import sys
import zipfile
from xml.dom import minidom

DRAW = "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"


def shapes(node):
    out = []
    for child in node.childNodes:
        if child.nodeType != child.ELEMENT_NODE or child.namespaceURI != DRAW:
            continue
        entry = {"kind": child.localName, "name": child.getAttributeNS(DRAW, "name")}
        if child.localName == "g":
            entry["members"] = shapes(child)
        out.append(entry)
    return out


def main(path):
    content = minidom.parseString(zipfile.ZipFile(path).read("content.xml"))
    print(json.dumps([shapes(page) for page in content.getElementsByTagNameNS(DRAW, "page")]))


if __name__ == "__main__":
    main(sys.argv[1])
