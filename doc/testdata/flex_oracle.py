# Reference placements for the flex arrangement tests, measured in a web browser's CSS flexbox.
#
#   python3 doc/testdata/flex_oracle.py > doc/testdata/flex_oracle.json
#
# Needs Debian's `chromium` (installed by hand: it is a fixture-making tool, not a dependency).
# Each case becomes one HTML page: a flex container at the page's origin whose members are boxes
# of fixed size that neither grow nor shrink; a script on the page writes every member's
# getBoundingClientRect() relative to the container, and the container's own size, into the DOM,
# which headless Chromium prints. One CSS pixel stands for one point.
#
# Only settings that mean the same in CSS are used, and only with free space left over on both
# axes: "align" maps to both align-items and align-content (lines packed, never stretched), "gapH"
# to column-gap, "gapV" to row-gap, an "auto" size to max-content width or auto height. The
# browser lays out in 1/64 px steps, so its offsets may differ from exact ones by a few hundredths.
import html
import json
import os
import re
import subprocess
import sys
import tempfile

DIRECTIONS = {"row": "row", "rowReverse": "row-reverse", "column": "column", "columnReverse": "column-reverse"}
JUSTIFY = {"flexStart": "flex-start", "center": "center", "flexEnd": "flex-end", "spaceBetween": "space-between",
           "spaceAround": "space-around", "spaceEvenly": "space-evenly"}
ALIGN = {"start": "flex-start", "center": "center", "end": "flex-end"}
JUSTIFIES = list(JUSTIFY)
ALIGNS = list(ALIGN)

# Each family: one container and its members, tried under several settings.
ROW = dict(size=(300, 100), padding=[10, 20, 10, 20], gapH=5, gapV=99,
           members=[(50, 20), (50, 30), (50, 10)])
COLUMN = dict(size=(120, 300), padding=[5, 10, 15, 20], gapH=99, gapV=6,
              members=[(40, 50), (70, 30), (20.5, 60.25)])
# Four lines in 242: [100 100] [100 60] [120 30] [90].
WRAP_ROW = dict(size=(250, 200), padding=[8, 6, 4, 2], gapH=10, gapV=7,
                members=[(100, 30), (100, 40), (100, 20), (60, 25), (120, 15), (30, 35), (90, 10)])
# Three columns in 130: [60 50] [40 70] [30].
WRAP_COLUMN = dict(size=(260, 150), padding=[10, 5, 10, 5], gapH=12, gapV=4,
                   members=[(40, 60), (30, 50), (50, 40), (20, 70), (60, 30)])
AUTO = dict(size=(10, 10), padding=[3, 7, 5, 9], gapH=6, gapV=4, members=[(50, 20), (30, 45), (40, 10)])


def case(family, direction, justify="flexStart", align="start", wrap=False, width="fixed", height="fixed"):
    flex = {"direction": direction, "wrap": wrap, "justify": justify, "align": align, "width": width,
            "height": height, "padding": family["padding"], "gapH": family["gapH"], "gapV": family["gapV"]}
    name = " ".join([direction, "wrap" if wrap else "", justify, align,
                     "" if width == "fixed" else "width auto", "" if height == "fixed" else "height auto"])
    return {"name": " ".join(name.split()), "flex": flex, "size": list(family["size"]),
            "members": [list(m) for m in family["members"]]}


def cases():
    # (family, direction, wrap, [(justify, align), ...]); the aligns cycle where not chosen.
    def cycled(justifies):
        return [(j, ALIGNS[i % 3]) for i, j in enumerate(justifies)]

    fixed = [
        (ROW, "row", False, [(j, "start") for j in JUSTIFIES]),
        (ROW, "row", False, [("center", "center"), ("spaceBetween", "end"), ("spaceEvenly", "center")]),
        (ROW, "rowReverse", False, cycled(JUSTIFIES)),
        (COLUMN, "column", False, cycled(JUSTIFIES)),
        (COLUMN, "columnReverse", False, cycled(["flexStart", "center", "spaceAround"])),
        (WRAP_ROW, "row", True, cycled(JUSTIFIES)),
        (WRAP_ROW, "rowReverse", True, [("flexStart", "end"), ("spaceBetween", "center")]),
        (WRAP_COLUMN, "column", True, cycled(["flexStart", "center", "spaceEvenly"])),
        (WRAP_COLUMN, "columnReverse", True, [("flexEnd", "center"), ("spaceAround", "end")]),
    ]
    out = [case(family, direction, j, a, wrap=wrap)
           for family, direction, wrap, settings in fixed for j, a in settings]
    out += [
        case(AUTO, "row", "center", "center", width="auto", height="auto"),
        case(AUTO, "row", "flexStart", "end", wrap=True, width="auto", height="auto"),
        case(dict(WRAP_ROW, padding=[0, 0, 0, 0]), "row", "spaceAround", "end", wrap=True, height="auto"),
        case(AUTO, "column", "flexEnd", "center", width="auto", height="auto"),
        case(WRAP_COLUMN, "column", "flexStart", "center", wrap=True, width="auto"),
        case(AUTO, "columnReverse", "center", "end", wrap=True, width="auto", height="auto"),
    ]
    return out


def page(c):
    f = c["flex"]
    top, left, bottom, right = f["padding"]
    style = [f"flex-direction:{DIRECTIONS[f['direction']]}", f"flex-wrap:{'wrap' if f['wrap'] else 'nowrap'}",
             f"justify-content:{JUSTIFY[f['justify']]}", f"align-items:{ALIGN[f['align']]}",
             f"align-content:{ALIGN[f['align']]}", f"column-gap:{f['gapH']}px", f"row-gap:{f['gapV']}px",
             f"padding:{top}px {right}px {bottom}px {left}px",
             "width:max-content" if f["width"] == "auto" else f"width:{c['size'][0]}px",
             "height:auto" if f["height"] == "auto" else f"height:{c['size'][1]}px"]
    members = "".join(f'<div class="m" style="width:{w}px;height:{h}px"></div>' for w, h in c["members"])
    return f"""<!DOCTYPE html>
<html><head><style>
body {{ margin: 0 }}
#c {{ position: absolute; left: 0; top: 0; display: flex; box-sizing: border-box; border: 0 }}
.m {{ flex: none; box-sizing: border-box; min-width: 0; min-height: 0; margin: 0 }}
</style></head><body>
<div id="c" style="{';'.join(style)}">{members}</div>
<pre id="out"></pre>
<script>
const c = document.getElementById("c").getBoundingClientRect();
const placed = [...document.querySelectorAll(".m")].map(m => {{
  const r = m.getBoundingClientRect();
  return [r.left - c.left, r.top - c.top];
}});
document.getElementById("out").textContent = JSON.stringify({{placed, measured: [c.width, c.height]}});
</script></body></html>
"""


def measure(path):
    run = subprocess.run(["chromium", "--headless", "--disable-gpu", "--no-sandbox", "--dump-dom",
                          "file://" + path], capture_output=True, text=True, timeout=120, check=True)
    found = re.search(r'<pre id="out">(.*?)</pre>', run.stdout, re.S)
    if not found or not found.group(1):
        sys.exit(f"no measurement in the browser's output for {path}:\n{run.stdout}\n{run.stderr}")
    return json.loads(html.unescape(found.group(1)))


def main():
    version = subprocess.run(["chromium", "--version"], capture_output=True, text=True).stdout.strip()
    out = []
    with tempfile.TemporaryDirectory() as d:
        for i, c in enumerate(cases()):
            path = os.path.join(d, f"case{i}.html")
            with open(path, "w") as f:
                f.write(page(c))
            out.append(c | measure(path))
    lines = ",\n".join("  " + json.dumps(c, separators=(", ", ": ")) for c in out)
    print('{"browser": ' + json.dumps(version) + ',\n "cases": [\n' + lines + "\n]}")


main()
