#!/usr/bin/env bash
# Lists a directory of 100,000 files from a real FTP server on loopback
# (vsftpd), with Tarn and with curl side by side in interleaved rounds, and
# prints the time ratio and the peak resident memory of each.
#
#   bench/listing.sh [tarn-binary] [rounds]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
tarn=${1:-$top/build/release/tarn}
rounds=${2:-5}
files=${BENCH_FILES:-100000}

. "$top/bench/common.sh"
bench_packages vsftpd curl time python3-pexpect
[ -x "$tarn" ] || make -C "$top" release >/dev/null

work=$(mktemp -d /dev/shm/tarn-bench.XXXXXX)   # /dev/shm is tmpfs
trap 'kill "$ftpd" 2>/dev/null || true; rm -rf "$work"' EXIT
root=$work/root
mkdir -p "$root/dir"
chmod 755 "$work" "$root"
/usr/bin/python3 - "$root/dir" "$files" <<'PY'
import os, random, sys
d, n = sys.argv[1], int(sys.argv[2])
rng = random.Random(1998)
for i in range(n):
    stem = "%x." % i
    name = stem + "".join(rng.choice("abcdefghijklmnopqrstuvwxyz0123456789_-") for _ in range(max(0, rng.randint(1, 200) - len(stem))))
    open(os.path.join(d, name[:200]), "w").close()
PY

start_vsftpd "$work" "$root"
home=$work/home
tarn_home "$home" "$top"

url=ftp://127.0.0.1:$port/dir/
for r in $(seq "$rounds"); do
  /usr/bin/time -v -o "$work/curl.time" curl -s "$url" -o "$work/curl.out"
  echo "curl $(elapsed "$work/curl.time") $(peak "$work/curl.time")" >> "$work/results"
  HOME=$home /usr/bin/python3 "$top/bench/drive_tarn.py" "$work/tarn.time" "$tarn" "$url" "$files"
  echo "tarn $(elapsed "$work/tarn.time") $(peak "$work/tarn.time")" >> "$work/results"
done
lines=$(wc -l < "$work/curl.out")
/usr/bin/python3 - "$work/results" "$lines" <<'PY'
import statistics, sys
rows = [l.split() for l in open(sys.argv[1])]
t = {k: [float(r[1]) / 1000 for r in rows if r[0] == k] for k in ("curl", "tarn")}
m = {k: max(int(r[2]) for r in rows if r[0] == k) for k in ("curl", "tarn")}
print("listing lines: %s" % sys.argv[2])
for k in ("curl", "tarn"):
    print("%-5s median %.3f s  (rounds: %s)  peak RSS %.1f MiB" % (
        k, statistics.median(t[k]), " ".join("%.3f" % x for x in t[k]), m[k] / 1024))
print("ratio tarn/curl: %.2f" % (statistics.median(t["tarn"]) / statistics.median(t["curl"])))
PY
