"""Run inside Scribus (scribus -g -ns -py scribus_probe.py in.idml out.json): opens the package and
writes what Scribus read as JSON, {"pages": n, "sizes": [[width, height], ...], "layers": [name, ...],
"items": [[{"type": t, "x": x, "y": y, "width": w, "height": h, "fill": colour}, ...], ...],
"frames": {name: text, ...}, "colors": {name: [c, m, y, k] in 0..255, ...}, "rgb": {name: [r, g, b]
in 0..255, ...},
"paragraphs": {name: [{attribute: value, ...}, ...], ...}, "styles": {name: [[text, {setting:
value}], ...], ...}} (each frame's text runs as Scribus saves them, with the font, size, colour,
shade and baseline offset it states; its default font, which it puts for a font it lacks, left out) with sizes and positions
in points (an item's position is its top left corner on its page, as Scribus keeps it) and the whole
text of each text frame's story, or {"error": text} when it refuses the file. Modal dialogs (font
substitution, load errors) are
answered with Return by xdotool while the file opens, so the probe never waits on a person."""

import json
import shutil
import subprocess
import sys

from xml.etree import ElementTree

import scribus

STATED = ("FONT", "FONTSIZE", "FCOLOR", "FSHADE", "BASEO")

WATCH = "while :; do for w in $(xdotool search --onlyvisible --name . 2>/dev/null); do " \
        "xdotool key --window \"$w\" Return 2>/dev/null; done; sleep 0.5; done"


def saved_runs(sla):
    """The text runs of each text frame as Scribus saves them, with the character settings it states."""
    scribus.saveDocAs(sla)
    runs = {}
    root = ElementTree.parse(sla).getroot()
    # A font Scribus lacks becomes its default font: that is no reading of the file's.
    default = next((s.get("FONT") for s in root.iter("CHARSTYLE") if s.get("DefaultStyle") == "1"), None)
    for item in root.iter("PAGEOBJECT"):
        if item.get("PTYPE") != "4":
            continue
        story = item.find("StoryText")
        if story is None:
            continue
        out = runs.setdefault(item.get("ANNAME"), [])
        for part in story:
            if part.tag == "ITEXT":
                stated = {k: part.get(k) for k in STATED if part.get(k) is not None}
                if stated.get("FONT") == default:
                    del stated["FONT"]
                out.append([part.get("CH", ""), stated])
            elif part.tag in ("para", "breakline"):
                out.append(["\r", {}])
    return runs


def probe(path):
    watcher = subprocess.Popen(["sh", "-c", WATCH]) if shutil.which("xdotool") else None
    try:
        if not scribus.openDoc(path):
            return {"error": "openDoc answered false"}
    except Exception as e:  # Scribus reports a refused file as an exception of its own
        return {"error": "%s: %s" % (type(e).__name__, e)}
    finally:
        if watcher is not None:
            watcher.kill()
            watcher.wait()
    scribus.setUnit(scribus.UNIT_POINTS)
    n = scribus.pageCount()
    sizes = []
    items = []
    frames = {}
    for i in range(1, n + 1):
        scribus.gotoPage(i)
        sizes.append(list(scribus.getPageSize()))
        on_page = []
        for name in scribus.getAllObjects():
            x, y = scribus.getPosition(name)
            w, h = scribus.getSize(name)
            try:
                fill = scribus.getFillColor(name)
            except Exception:  # a group has no fill of its own
                fill = None
            on_page.append({"type": scribus.getObjectType(name), "x": x, "y": y, "width": w, "height": h,
                            "fill": fill})
        items.append(on_page)
        for name, kind, _ in scribus.getPageItems():
            if kind == 4:  # a text frame
                frames[name] = scribus.getAllText(name)
    styles = saved_runs(sys.argv[2] + ".sla")
    layers = scribus.getLayers()
    colors = {name: list(scribus.getColor(name)) for name in scribus.getColorNames()}
    rgb = {name: list(scribus.getColorAsRGB(name)) for name in scribus.getColorNames()}
    paragraphs = paragraph_settings(sys.argv[2] + ".sla")
    scribus.closeDoc()
    return {"pages": n, "sizes": sizes, "layers": layers, "items": items, "frames": frames, "colors": colors,
            "rgb": rgb, "paragraphs": paragraphs, "styles": styles}


def paragraph_settings(sla):
    """The attributes of each paragraph of each text frame, by frame name, as Scribus saves the
    document: the scripter has no getters for paragraph settings."""
    scribus.saveDocAs(sla)
    out = {}
    for frame in ElementTree.parse(sla).getroot().iter("PAGEOBJECT"):
        text = frame.find("StoryText")
        if text is not None and frame.get("ANNAME"):
            out[frame.get("ANNAME")] = [dict(p.attrib) for p in text if p.tag in ("para", "trail")]
    return out


# Scribus runs the script under a module name of its own, so it does its work unguarded.
with open(sys.argv[2], "w") as out:
    json.dump(probe(sys.argv[1]), out)
