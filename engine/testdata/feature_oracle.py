"""The OpenType features of font faces as fontTools reads them, for the feature query's tests.

Usage: feature_oracle.py [--time N] FILE:INDEX ...
Prints one JSON object per face, one a line: {"tags": [...], "names": {"1": "..."}}, the tags of
the GSUB and GPOS feature lists sorted, and the names that stylistic sets 1 to 20 carry in their
feature parameters (the English name, else the first of the name table). With --time N it reads
all the faces N times, each time opened afresh, and prints the fastest read in seconds instead.
"""
import json
import sys
import time

from fontTools.ttLib import TTFont


def is_english(record):
    if record.platformID == 3:
        return record.langID & 0x3FF == 0x09
    if record.platformID == 1:
        return record.langID == 0
    return False


def name_of(font, name_id):
    records = [r for r in font["name"].names if r.nameID == name_id]
    english = [r for r in records if is_english(r)]
    for pick in (english or records)[:1]:
        text = pick.toUnicode()
        if text:
            return text
    return None


def stylistic_set(tag):
    digits = tag[2:].lstrip("+")
    if not tag.startswith("ss") or not digits.isdigit() or not digits.isascii():
        return None
    n = int(digits)
    return n if 1 <= n <= 20 else None


def features(font):
    tags, names = set(), {}
    for table in ("GSUB", "GPOS"):
        if table not in font or font[table].table.FeatureList is None:
            continue
        for record in font[table].table.FeatureList.FeatureRecord:
            tags.add(record.FeatureTag)
            n = stylistic_set(record.FeatureTag)
            params = record.Feature.FeatureParams
            if n is None or n in names or params is None or not hasattr(params, "UINameID"):
                continue
            name = name_of(font, params.UINameID)
            if name:
                names[n] = name
    return {"tags": sorted(tags), "names": {str(k): v for k, v in sorted(names.items())}}


def read(arg):
    path, _, index = arg.rpartition(":")
    return features(TTFont(path, fontNumber=int(index), lazy=True))


args = sys.argv[1:]
if args[:1] == ["--time"]:
    rounds, faces = int(args[1]), args[2:]
    best = None
    for _ in range(rounds):
        start = time.perf_counter()
        for arg in faces:
            read(arg)
        took = time.perf_counter() - start
        best = took if best is None else min(best, took)
    print(best)
else:
    for arg in args:
        print(json.dumps(read(arg), ensure_ascii=False))
