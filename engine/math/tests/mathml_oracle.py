#!/usr/bin/python3
"""Three independent readers of the notation, through MathML, in one normal form.

Reads a JSON list of expressions from the file named by argv[1]; prints one JSON object per
expression: {"katex": form, "pandoc": form, "blahtex": form, "spacing": [[text, lspace, rspace], ...]} (blahtexml's
leaves in order, the spaces null where it gives none)
where a form is null when the tool is missing and "error" when it refused the expression. The normal
form: a leaf is its text in quotes; a row is [a b ...] with nested rows spliced in and a one-item row
unwrapped; (frac a b), (sqrt a), (root a i), (sub b s), (sup b s), (subsup b sub sup), and a row
fenced by stretchy or fence operators (delim "l" "r" body). Spaces and invisible operators are left out.
"""

import json
import os
import re
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ET

INVISIBLE = dict.fromkeys(map(ord, "\u2061\u2062\u2063\u2064"), None)
# One character for what the tools spell in different code points.
TEXT_MAP = {"-": "\u2212", "*": "\u2217", "\u00a0": " ", "\u2223": "|", "\u3008": "\u27e8", "\u3009": "\u27e9",
            "\u2329": "\u27e8", "\u232a": "\u27e9"}


def local(tag):
    return tag.rsplit("}", 1)[-1]


def leaf_text(e):
    t = "".join(e.itertext()).translate(INVISIBLE)
    return "".join(TEXT_MAP.get(c, c) for c in t)


def fence(e):
    return local(e.tag) == "mo" and (e.get("fence") == "true" or e.get("stretchy") == "true")


def norm(e):
    """A Python value: str leaf, list row, tuple construct; None for what is left out."""
    tag = local(e.tag)
    kids = list(e)
    if tag in ("mi", "mn", "mo", "mtext", "ms"):
        t = leaf_text(e)
        # A blank text stands for a space.
        return t if t.strip() else None
    if tag in ("mspace", "annotation", "annotation-xml", "none"):
        return None
    if tag == "mfrac":
        return ("frac", norm_row([kids[0]]), norm_row([kids[1]]))
    if tag == "msqrt":
        return ("sqrt", norm_row(kids))
    if tag == "mroot":
        return ("root", norm_row([kids[0]]), norm_row([kids[1]]))
    if tag in ("msub", "munder"):
        return ("sub", norm_row([kids[0]]), norm_row([kids[1]]))
    if tag in ("msup", "mover"):
        return ("sup", norm_row([kids[0]]), norm_row([kids[1]]))
    if tag in ("msubsup", "munderover"):
        return ("subsup", norm_row([kids[0]]), norm_row([kids[1]]), norm_row([kids[2]]))
    if len(kids) >= 2 and fence(kids[0]) and fence(kids[-1]):
        return ("delim", leaf_text(kids[0]), leaf_text(kids[-1]), norm_row(kids[1:-1]))
    return norm_row(kids)


def norm_row(kids):
    items = []
    for k in kids:
        v = norm(k)
        if v is None:
            continue
        if isinstance(v, list):
            items.extend(v)
        else:
            items.append(v)
    return items[0] if len(items) == 1 else items


def show(v):
    if isinstance(v, str):
        return json.dumps(v, ensure_ascii=False)
    if isinstance(v, list):
        return "[" + " ".join(show(x) for x in v) + "]"
    head, *rest = v
    if head == "delim":
        return "(delim %s %s %s)" % (json.dumps(rest[0], ensure_ascii=False), json.dumps(rest[1], ensure_ascii=False),
                                     show(rest[2]))
    return "(" + head + "".join(" " + show(x) for x in rest) + ")"


def form(markup):
    root = ET.fromstring(markup)
    # The expression itself: inside <semantics> when the tool wraps it so.
    for e in root.iter():
        if local(e.tag) == "semantics":
            return show(norm_row([list(e)[0]]))
    return show(norm_row(list(root)))


def katex(exprs):
    if not shutil.which("node") or not os.path.exists("/usr/share/nodejs/katex"):
        return [None] * len(exprs)
    script = (
        "const k = require('/usr/share/nodejs/katex');"
        "const xs = JSON.parse(require('fs').readFileSync(0, 'utf8'));"
        "console.log(JSON.stringify(xs.map(x => { try { return k.renderToString(x, {output: 'mathml', throwOnError: true}); }"
        " catch (e) { return null; } })));"
    )
    out = subprocess.run(["node", "-e", script], input=json.dumps(exprs), capture_output=True, text=True, check=True)
    results = []
    for m in json.loads(out.stdout):
        if m is None:
            results.append("error")
            continue
        math = re.search(r"<math.*</math>", m, re.S).group(0)
        results.append(form(math))
    return results


def pandoc(exprs):
    if not shutil.which("pandoc"):
        return [None] * len(exprs)
    # One run for all: a paragraph per expression behind a marker.
    source = "\n\n".join("QQ%dQQ $%s$" % (i, x) for i, x in enumerate(exprs))
    done = subprocess.run(["pandoc", "-f", "latex", "-t", "html", "--mathml"], input=source, capture_output=True,
                          text=True, check=True)
    parts = re.split(r"QQ(\d+)QQ", done.stdout)
    by_index = {int(parts[i]): parts[i + 1] for i in range(1, len(parts) - 1, 2)}
    results = []
    for i in range(len(exprs)):
        m = re.search(r"<math.*?</math>", by_index.get(i, ""), re.S)
        results.append(form(m.group(0)) if m else "error")
    return results


def blahtex(exprs):
    if not shutil.which("blahtexml"):
        return [None] * len(exprs), [[] for _ in exprs]
    forms, spacing = [], []
    for x in exprs:
        done = subprocess.run(["blahtexml", "--mathml"], input=x, capture_output=True, text=True)
        m = re.search(r"<markup>(.*)</markup>", done.stdout, re.S)
        if not m:
            forms.append("error")
            spacing.append([])
            continue
        markup = "<markup>" + m.group(1) + "</markup>"
        forms.append(form(markup))
        root = ET.fromstring(markup)
        spacing.append([[leaf_text(e), e.get("lspace"), e.get("rspace")] for e in root.iter()
                        if local(e.tag) in ("mi", "mn", "mo", "mtext")])
    return forms, spacing


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        exprs = json.load(f)
    k = katex(exprs)
    p = pandoc(exprs)
    b, s = blahtex(exprs)
    for i in range(len(exprs)):
        print(json.dumps({"katex": k[i], "pandoc": p[i], "blahtex": b[i], "spacing": s[i]}, ensure_ascii=False))


if __name__ == "__main__":
    main()
