"""Prints the figures of interleaved benchmark rounds.

    summary.py RESULTS NAME... [--ratios A/B...]

RESULTS has a line "tool wall-ms peak-KiB cpu-ms" per round. For each NAME
that has rounds, in the order given: the median wall time (and its multiple
of cp's when cp ran), the rounds, the median CPU time and the peak resident
memory; then each ratio A/B of the medians whose tools both ran.
"""
import statistics
import sys


def main():
    args = sys.argv[2:]
    split = args.index("--ratios") if "--ratios" in args else len(args)
    wanted, ratios = args[:split], args[split + 1:]
    rows = [l.split() for l in open(sys.argv[1])]
    names = [k for k in wanted if any(r[0] == k for r in rows)]
    t = {k: [float(r[1]) / 1000 for r in rows if r[0] == k] for k in names}
    m = {k: max(int(r[2]) for r in rows if r[0] == k) for k in names}
    med = {k: statistics.median(t[k]) for k in names}
    cpu = {k: statistics.median(float(r[3]) / 1000 for r in rows if r[0] == k) for k in names}
    floor = med.get("cp")
    for k in names:
        times = " ".join("%.3f" % x for x in t[k])
        versus = "  %5.1fx cp" % (med[k] / floor) if floor else ""
        print("%-6s median %7.3f s%s  (rounds: %s)  CPU %.2f s  peak RSS %.1f MiB"
              % (k, med[k], versus, times, cpu[k], m[k] / 1024))
    for ratio in ratios:
        a, b = ratio.split("/")
        if a in med and b in med:
            print("ratio %s: %.2f" % (ratio, med[a] / med[b]))


if __name__ == "__main__":
    main()
