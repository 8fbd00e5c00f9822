"""Writes the benchmarks' 2,000 files (sizes 1 KiB to 1 MiB, log-uniform
from a fixed seed, 250 MiB in all; the same bytes on every run).

    make_files.py tree DIR   10 directories of 4 subdirectories each
                             (50 directories, 40 files in each) under DIR
    make_files.py flat DIR   all 2,000 files in DIR itself

Both layouts hold the same files (f0000.bin ... f1999.bin) with the same
contents, so tree and flat benchmarks move the same bytes.
"""
import os
import random
import sys

FILES = 2000
TOTAL = 250 * 2 ** 20
LOW, HIGH = 1024, 2 ** 20


def sizes(rng):
    raw = [2 ** rng.uniform(10, 20) for _ in range(FILES)]
    scale = TOTAL / sum(raw)
    out = [min(HIGH, max(LOW, int(x * scale))) for x in raw]
    short = TOTAL - sum(out)           # spread, within the bounds
    for i in range(len(out)):
        step = max(min(short, HIGH - out[i]), LOW - out[i])
        out[i] += step
        short -= step
    assert short == 0 and LOW <= min(out) and max(out) <= HIGH
    return out


def tree_dirs(top):
    dirs = []
    for d in range(10):
        dirs.append(os.path.join(top, "d%02d" % d))
        dirs += [os.path.join(top, "d%02d" % d, "s%d" % s) for s in range(4)]
    return dirs


def main():
    layout, top = sys.argv[1:3]
    rng = random.Random(1998)
    dirs = tree_dirs(top) if layout == "tree" else [top]
    for i, size in enumerate(sizes(rng)):
        d = dirs[i % len(dirs)]
        os.makedirs(d, exist_ok=True)
        with open(os.path.join(d, "f%04d.bin" % i), "wb") as f:
            f.write(rng.randbytes(size))


if __name__ == "__main__":
    main()
