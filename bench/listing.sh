#!/usr/bin/env bash
# Lists a directory of 100,000 files from a real FTP server on loopback
# (vsftpd), with Tarn and with curl side by side in interleaved rounds, and
# prints the time ratio and the peak resident memory of each.
#
#   bench/listing.sh [tarn-binary] [rounds]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/bench/common.sh"
tarn=${1:-$top/build/release/tarn}
rounds=${2:-5}
files=${BENCH_FILES:-100000}

need=()
for p in vsftpd curl time python3-pexpect; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}"
fi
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
bench_home "$home"

url=ftp://127.0.0.1:$port/dir/
peak() { awk -F: '/Maximum resident set size/ {gsub(/ /,"",$2); print $2}' "$1"; }
# Wall time of the measured process itself, in milliseconds, from time -v
# ("h:mm:ss" or "m:ss.ss"), so the driver's own start-up does not count.
elapsed() {
  awk '/Elapsed \(wall clock\)/ {n = split($NF, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; printf "%d", s * 1000}' "$1"
}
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
