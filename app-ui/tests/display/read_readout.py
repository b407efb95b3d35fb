#!/usr/bin/python3
"""Reads a one-line percentage off a rectangle of a screenshot, as a person reads it: the crop
scaled up, stretched to black on white, and read by tesseract as a single line of digits and "%".

    read_readout.py SHOT.png X Y W H

Prints what tesseract read, stripped; exits 2 when the crop is empty or tesseract fails."""

import os
import subprocess
import sys
import tempfile

from PIL import Image, ImageOps

SCALE = 3
BORDER = 20


def main() -> int:
    path = sys.argv[1]
    x, y, w, h = (int(round(float(v))) for v in sys.argv[2:6])
    shot = Image.open(path).convert("L")
    x0, y0 = max(0, x), max(0, y)
    x1, y1 = min(shot.width, x + w), min(shot.height, y + h)
    if x1 <= x0 or y1 <= y0:
        print(f"empty crop {x0},{y0} {x1},{y1} of {shot.width}x{shot.height}", file=sys.stderr)
        return 2
    crop = shot.crop((x0, y0, x1, y1))
    # Tesseract is trained on dark text on paper: a dark theme's panel is turned over first.
    pixels = list(crop.getdata())
    if sum(pixels) / len(pixels) < 128:
        crop = ImageOps.invert(crop)
    crop = crop.resize((crop.width * SCALE, crop.height * SCALE), Image.LANCZOS)
    # Grey text on a grey panel: stretched to the full range and cut at the middle, so the
    # anti-aliased edges do not blur the glyphs together.
    low, high = crop.getextrema()
    if high - low < 32:
        print("")
        return 0
    crop = crop.point(lambda v: 0 if (v - low) * 255 < 128 * (high - low) else 255)
    crop = ImageOps.expand(crop, border=BORDER, fill=255)
    with tempfile.TemporaryDirectory() as tmp:
        scaled = os.path.join(tmp, "crop.png")
        crop.save(scaled)
        ran = subprocess.run(
            ["tesseract", scaled, "stdout", "--psm", "7", "-l", "eng", "-c", "tessedit_char_whitelist=0123456789%"],
            capture_output=True, text=True, check=False)
    if ran.returncode != 0:
        print(ran.stderr, file=sys.stderr)
        return 2
    print(ran.stdout.strip())
    return 0


if __name__ == "__main__":
    sys.exit(main())
