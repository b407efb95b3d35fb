#!/usr/bin/python3
"""Weighted median cut written afresh with numpy, the reference of the colour theme tests.

Reads samples from standard input, one "r g b weight" per line, and prints the palette: at most
five "#rrggbb" texts, one a line, in ascending order.
"""
import sys

import numpy as np


def split_channel(box):
    ranges = box[:, :3].max(axis=0) - box[:, :3].min(axis=0)
    # The highest channel among those of the largest range.
    channel = int(np.flatnonzero(ranges == ranges.max())[-1])
    return channel, int(ranges[channel])


def palette(samples):
    if len(samples) == 0:
        return []
    boxes = [samples]
    while len(boxes) < 5:
        best, best_score = None, -1
        for i, box in enumerate(boxes):
            channel, span = split_channel(box)
            if span == 0:
                continue
            score = span * int(box[:, 3].sum())
            if score >= best_score:
                best, best_score = i, score
        if best is None:
            break
        box = boxes.pop(best)
        channel, _ = split_channel(box)
        box = box[np.argsort(box[:, channel], kind="stable")]
        running = np.cumsum(box[:, 3])
        first = int(np.flatnonzero(running >= int(box[:, 3].sum()) >> 1)[0])
        cut = min(first + 1, len(box) - 1)
        boxes.append(box[:cut])
        boxes.append(box[cut:])
    out = []
    for box in boxes:
        w = box[:, 3]
        mean = (box[:, :3] * w[:, None]).sum(axis=0) // w.sum()
        text = "#%02x%02x%02x" % tuple(int(v) for v in mean)
        if text not in out:
            out.append(text)
    return sorted(out)


rows = [line.split() for line in sys.stdin if line.strip()]
samples = np.array(rows, dtype=np.int64).reshape(-1, 4)
print("\n".join(palette(samples)))
