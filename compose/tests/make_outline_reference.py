"""Free intervals of bands through random star polygons and rings, worked out with GEOS.

The free x of a band is its range less the x-extents of the parts of band - shape. Writes one
case per line: "P" then each ring as "count x y x y ...", joined by " | "; each band follows as
"B x0 x1 top bottom" and its free intervals as "left right" pairs.
"""
import math
import random
import sys

from shapely.geometry import Polygon, box
from shapely.geometry.polygon import orient


def star(rng, cx, cy, r_lo, r_hi, n):
    angles = sorted(rng.uniform(0, 2 * math.pi) for _ in range(n))
    radii = [rng.uniform(r_lo, r_hi) for _ in angles]
    return [(cx + r * math.cos(a), cy + r * math.sin(a)) for r, a in zip(radii, angles)]


def free(poly, x0, x1, top, bottom):
    rest = box(x0, top, x1, bottom).difference(poly)
    parts = getattr(rest, "geoms", [rest])
    blocked = sorted((p.bounds[0], p.bounds[2]) for p in parts if not p.is_empty and p.area > 0)
    out, at = [], x0
    for lo, hi in blocked:
        if lo > at:
            out.append((at, lo))
        at = max(at, hi)
    if x1 > at:
        out.append((at, x1))
    return [(l, r) for l, r in out if r - l > 1e-6]


def main():
    rng = random.Random(20261219)
    lines = []
    bands, case = 0, 0
    while bands < 5000:
        case += 1
        n = rng.randint(3, 40)
        outer = star(rng, 0, 0, 30, 100, n)
        holes = [star(rng, 0, 0, 8, 25, rng.randint(3, 12))] if case % 3 == 2 else []
        poly = Polygon(outer, holes)
        if not poly.is_valid:
            continue
        # Holes run against the outline, as the non-zero rule needs them to.
        poly = orient(poly)
        rings = [list(poly.exterior.coords)[:-1]] + [list(r.coords)[:-1] for r in poly.interiors]
        lines.append("P " + " | ".join(f"{len(r)} " + " ".join(f"{x!r} {y!r}" for x, y in r) for r in rings))
        for _ in range(20):
            bands += 1
            top = rng.uniform(-110, 100)
            bottom = top + rng.uniform(0.5, 30)
            x0, x1 = rng.uniform(-130, 0), rng.uniform(0, 130)
            ivs = free(poly, x0, x1, top, bottom)
            lines.append(f"B {x0!r} {x1!r} {top!r} {bottom!r} " + " ".join(f"{l!r} {r!r}" for l, r in ivs))
    with open(sys.argv[1], "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
