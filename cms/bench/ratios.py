#!/usr/bin/python3
"""Speed ratios (ours / LittleCMS, above 1 is faster) from transform_bench's JSON output, medians of
the repetitions: python3 ratios.py bench.json"""
import json
import sys


def main(path):
    runs = json.load(open(path))["benchmarks"]
    median = {r["run_name"].removesuffix("/real_time"): r["real_time"] for r in runs
              if r.get("aggregate_name") == "median"}
    rows = {}
    for name, t in median.items():
        parts = name.split("/")
        rows.setdefault(tuple(parts[:-1]), {})[parts[-1]] = t
    print("| case | ours Mpx/s | vs cache off | vs default flags |")
    print("|---|---|---|---|")
    for key, e in sorted(rows.items()):
        if "ours" not in e or key[0] == "build":
            continue
        pixels = 1 << 20 if key[0] == "float" else 4 << 20
        mpx = pixels / 1e6 / (e["ours"] / 1e3)
        r = [e[k] / e["ours"] for k in ("lcms_nocache", "lcms_default")]
        print(f"| {' '.join(key)} | {mpx:.1f} | {r[0]:.2f} | {r[1]:.2f} |")
    # The same ratios as a grid: one row a path, "vs cache off / vs default flags" a cell.
    columns = [("noise", "1thread"), ("noise", "8threads"), ("smooth", "1thread"), ("smooth", "8threads")]
    print()
    print("| 8-bit path | " + " | ".join(f"{i}, {t}" for i, t in columns) + " |")
    print("|---" * (len(columns) + 1) + "|")
    for path in dict.fromkeys(k[1] for k in sorted(rows) if k[0] == "u8"):
        cells = []
        for image, threads in columns:
            e = rows.get(("u8", path, image, threads), {})
            cells.append(f"{e['lcms_nocache'] / e['ours']:.2f} / {e['lcms_default'] / e['ours']:.2f}" if "ours" in e else "")
        print(f"| {path} | " + " | ".join(cells) + " |")
    print()
    for key, e in rows.items():
        if key[0] == "build":
            print(f"build {key[1]}: " + ", ".join(f"{k} {v:.2f} ms" for k, v in e.items()))


main(sys.argv[1])
