"""The catalogue checks po/check runs through translate-toolkit's reader and fontTools.

    checks.py complete POT CATALOGUE...            every template message translated, none fuzzy
    checks.py placeholders CATALOGUE...            the {name} placeholders of each translation
    checks.py glyphs FACES CATALOGUE...            every character drawn has a face (FACES is the
                                                   list vt_ui_fonts writes)
    checks.py terms POT GLOSSARIES CATALOGUE...    glossary terms translated as the glossary says
    checks.py fit FACES CATALOGUE...               translations wider than their fixed-width
                                                   control, estimated (a report for review)

Each prints what it finds and exits 1 when a check fails.
"""

import collections
import os
import re
import subprocess
import sys
import tempfile

from translate.storage import po

SHOWN = 12  # findings listed per language before the rest are only counted
PLACEHOLDER = re.compile(r"\{[^{}]*\}")


def language_of(path):
    return os.path.splitext(os.path.basename(path))[0]


def program_code(language):
    """The interface's code of a catalogue's language: pt_BR.po is "pt-br"."""
    return language.lower().replace("_", "-")


def units(path):
    """The messages of a catalogue or template, header and obsolete entries left out."""
    with open(path, "rb") as f:
        store = po.pofile(f)
    return [u for u in store.units if not u.isheader() and not u.isobsolete()]


def forms(text):
    """The strings of a msgid or msgstr: one, or one per plural form."""
    return [str(s) for s in getattr(text, "strings", [text])]


def key(unit):
    context = unit.getcontext()
    return (context + "\x04" if context else "") + forms(unit.source)[0]


def shown(unit):
    context = unit.getcontext()
    return ('"%s" (context "%s")' % (forms(unit.source)[0], context)) if context else '"%s"' % forms(unit.source)[0]


def report(language, findings, what):
    for f in findings[:SHOWN]:
        print("  %s: %s" % (language, f))
    if len(findings) > SHOWN:
        print("  %s: ... and %d more %s" % (language, len(findings) - SHOWN, what))


def verdict(found, what, fail, ok):
    """Reports each language's findings (`found`: language to findings); true when there are any."""
    for language, findings in found.items():
        report(language, findings, what)
    print(("FAIL: " + fail) if found else ("ok: " + ok))
    return bool(found)


def translated(unit):
    """Compiled into the program: translated in every form and not fuzzy."""
    return not unit.isfuzzy() and all(s.strip() for s in forms(unit.target))


# [SECTION] complete


def complete(pot, catalogues):
    from translate.tools import pocount

    failed = False
    total = len(units(pot))
    with tempfile.TemporaryDirectory() as tmp:
        for path in catalogues:
            language = language_of(path)
            merged = os.path.join(tmp, language + ".po")
            subprocess.run(["msgmerge", "--quiet", "--no-fuzzy-matching", "-o", merged, path, pot], check=True)
            stats = subprocess.run(["msgfmt", "--statistics", "-o", os.devnull, merged], check=True,
                                   capture_output=True, text=True).stderr.strip()
            missing = [u for u in units(merged) if not translated(u)]
            words = pocount.calcstats(merged)
            print("%-6s %d of %d messages, %d of %d words translated (msgfmt: %s)" % (
                language, total - len(missing), total, words["translatedsourcewords"], words["totalsourcewords"],
                stats))
            if missing:
                failed = True
                report(language, [shown(u) + (" is fuzzy" if u.isfuzzy() else " is not translated")
                                  for u in missing], "messages")
    if failed:
        print("FAIL: a catalogue lacks translations of the template")
    return failed


# [SECTION] placeholders


def placeholders(catalogues):
    found = {}
    for path in catalogues:
        findings = []
        for u in units(path):
            if u.isfuzzy():
                continue
            sources = [collections.Counter(PLACEHOLDER.findall(s)) for s in forms(u.source)]
            for target in forms(u.target):
                if not target.strip():
                    continue
                got = collections.Counter(PLACEHOLDER.findall(target))
                # A plural form answers to the singular or the plural text.
                if got not in sources:
                    want = " or ".join(" ".join(sorted(s.elements())) or "none" for s in sources)
                    findings.append("%s has %s for %s: %s" % (
                        shown(u), " ".join(sorted(got.elements())) or "none", want, target))
        if findings:
            found[language_of(path)] = findings
    return verdict(found, "messages", "a translation's placeholders differ from its English text's",
                   "placeholders agree in %d catalogues" % len(catalogues))


# [SECTION] glyphs

# The families that draw translated texts: labels and headings.
DRAWN_FAMILIES = ("proportional", "semibold")


def read_faces(listing):
    """{(code, family): [(cmap set, ranges)]} from vt_ui_fonts' listing."""
    from fontTools.ttLib import TTCollection, TTFont

    cmaps = {}

    def cmap_of(path, index):
        if (path, index) not in cmaps:
            with open(path, "rb") as f:
                head = f.read(4)
            font = TTCollection(path, lazy=True).fonts[index] if head == b"ttcf" else TTFont(path, lazy=True)
            cmaps[(path, index)] = frozenset(font.getBestCmap() or {})
        return cmaps[(path, index)]

    faces = collections.defaultdict(list)
    with open(listing, encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            if len(fields) != 6:
                continue
            code, family, _name, path, index, ranges = fields
            spans = [tuple(int(x, 16) for x in r.split("-")) for r in ranges.split(",") if r]
            faces[(code, family)].append((cmap_of(path, int(index)), spans))
    return faces


def drawn(char, faces):
    c = ord(char)
    return any(c in cmap and (not spans or any(a <= c <= b for a, b in spans)) for cmap, spans in faces)


def glyphs(listing, catalogues):
    faces = read_faces(listing)
    found = {}
    for path in catalogues:
        language = language_of(path)
        code = program_code(language)
        findings = collections.OrderedDict()
        for family in DRAWN_FAMILIES:
            chain = faces.get((code, family), [])
            for u in units(path):
                if not translated(u):
                    continue
                for target in forms(u.target):
                    # Headings are drawn upper-cased (Georgian's in Mtavruli).
                    for text, form in ((target, ""), (target.upper(), "upper-cased ")):
                        for ch in text:
                            if ch < " " or (ch, family) in findings or drawn(ch, chain):
                                continue
                            findings[(ch, family)] = "U+%04X %s of the %stranslation of %s has no face in \"%s\"" % (
                                ord(ch), ch, form, shown(u), family)
        if findings:
            found[language] = list(findings.values())
    return verdict(found, "characters", "a translation has characters no interface font of its language draws",
                   "every character of %d catalogues has a face" % len(catalogues))


# [SECTION] terms


def read_glossary(path, findings):
    """{English: translation} of a glossary; a malformed or twice-translated line is a finding."""
    terms = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            fields = line.split("\t")
            if len(fields) != 2 or not fields[0] or not fields[1].strip():
                findings.append("line %d is not English<TAB>translation: %r" % (number, line))
                continue
            english, translation = fields
            if english in terms and terms[english] != translation:
                findings.append('"%s" is translated two ways: "%s" and "%s" (line %d)' % (
                    english, terms[english], translation, number))
                continue
            terms[english] = translation
    return terms


def terms(pot, folder, catalogues):
    template = {key(u) for u in units(pot)}
    found = {}
    for path in catalogues:
        language = language_of(path)
        glossary = os.path.join(folder, language + ".tsv")
        findings = []
        if not os.path.exists(glossary):
            findings.append("no glossary %s" % glossary)
        else:
            entries = read_glossary(glossary, findings)
            findings += ['"%s" of the glossary is no message of the template' % t for t in entries
                         if t not in template]
            for u in units(path):
                english = forms(u.source)[0]
                if u.getcontext() or u.hasplural() or english not in entries or not translated(u):
                    continue
                if str(u.target) != entries[english]:
                    findings.append('"%s" is "%s" in the glossary but "%s" in the catalogue' % (
                        english, entries[english], u.target))
        if findings:
            found[language] = findings
    return verdict(found, "terms", "a glossary term is translated otherwise than its glossary says",
                   "glossary terms agree in %d catalogues" % len(catalogues))


# [SECTION] fit

# Controls of a fixed width that cut a longer text with "…", and the texts they show: (control,
# points the text has, its size in points, family, messages). A combo's text has its width less
# the arrow button (as wide as the frame is high: the text and 3 points above and below) and the
# frame's padding of 4 points each side.
COMBO_TEXT = 170.0 - (11.0 + 6.0) - 8.0
FIXED_CONTROLS = (
    ("New Document cell", 124.0, 11.5, "proportional",
     ("Width", "Height", "Orientation", "Units", "Pages", "Start #", "Facing Pages", "Primary Text Frame",
      "Columns", "Column Gutter")),
    ("Text Wrap combo", COMBO_TEXT, 11.0, "proportional",
     ("Both Right & Left Sides", "Right Side", "Left Side", "Side Towards Spine", "Side Away from Spine",
      "Largest Area", "Bounding Box", "Graphic Frame", "Same as Clipping", "Detect Edges", "Alpha Channel",
      "Photoshop Path")),
)


def advances(listing, code, family):
    """A measure of a text in points at a size: each character's advance in the first face of the
    family's chain that draws it (no kerning or shaping: an estimate)."""
    from fontTools.ttLib import TTCollection, TTFont

    chain = []
    with open(listing, encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            if len(fields) == 6 and fields[0] == code and fields[1] == family:
                path, index = fields[3], int(fields[4])
                with open(path, "rb") as g:
                    collection = g.read(4) == b"ttcf"
                font = TTCollection(path, lazy=True).fonts[index] if collection else TTFont(path, lazy=True)
                spans = [tuple(int(x, 16) for x in r.split("-")) for r in fields[5].split(",") if r]
                chain.append((font.getBestCmap() or {}, font["hmtx"], font["head"].unitsPerEm, spans))

    def measure(text, size):
        width = 0.0
        for ch in text:
            for cmap, hmtx, upem, spans in chain:
                c = ord(ch)
                if c in cmap and (not spans or any(a <= c <= b for a, b in spans)):
                    width += hmtx[cmap[c]][0] * size / upem
                    break
        return width

    return measure


def fit(listing, catalogues):
    for path in catalogues:
        language = language_of(path)
        code = program_code(language)
        rows = {forms(u.source)[0]: str(forms(u.target)[0]) for u in units(path)
                if not u.getcontext() and translated(u)}
        wide = []
        for control, room, size, family, messages in FIXED_CONTROLS:
            measure = advances(listing, code, family)
            for english in messages:
                text = rows.get(english)
                if text and measure(text, size) > room:
                    wide.append('%s: "%s" is %.0f of %.0f points: %s' % (
                        control, english, measure(text, size), room, text))
        print("%-6s %d labels wider than their control" % (language, len(wide)))
        for w in wide:
            print("  %s: %s" % (language, w))
    return False


def main(argv):
    mode, args = argv[1], argv[2:]
    if mode == "complete":
        return complete(args[0], args[1:])
    if mode == "placeholders":
        return placeholders(args)
    if mode == "glyphs":
        return glyphs(args[0], args[1:])
    if mode == "terms":
        return terms(args[0], args[1], args[2:])
    if mode == "fit":
        return fit(args[0], args[1:])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(int(main(sys.argv)))
