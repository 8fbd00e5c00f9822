#!/usr/bin/env bash
# Downloads a tree of 2,000 files in 50 directories (250 MiB) from a real
# FTP server on loopback (vsftpd) with Tarn (mark the tree, download keeping
# it), wget -r, lftp mirror and ncftpget -R in interleaved rounds, checks
# every copy byte for byte, and prints the medians, the ratios and cp -r of
# the same tree as the floor.
#
#   bench/tree.sh [tarn-binary] [rounds]
#
# BENCH_RTT_MS=N puts bench/latency_proxy.py between the clients and the
# server, adding N ms of round-trip time on the control and the data
# connections (0, the default: direct). BENCH_TOOLS picks the tools: cp wget
# lftp lftp4 (mirror --parallel=4) ncftp tarn, and tarn4 (Tarn with
# parallel-transfers = 4) once the program has that setting.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/bench/common.sh"
tarn=${1:-$top/build/release/tarn}
rounds=${2:-5}

bench_packages vsftpd wget lftp ncftp time python3-pexpect
[ -x "$tarn" ] || make -C "$top" release >/dev/null
tarn=$(cd "$(dirname "$tarn")" && pwd)/$(basename "$tarn")
rtt=${BENCH_RTT_MS:-0}
default_tools="cp wget lftp lftp4 ncftp tarn"
grep -q '^parallel-transfers' "$top/etc/tarn.ini" && default_tools="$default_tools tarn4"
tools=${BENCH_TOOLS:-$default_tools}

work=$(mktemp -d /dev/shm/tarn-tree.XXXXXX)   # /dev/shm is tmpfs
ftpd=
proxy=
trap '[ -n "$proxy" ] && kill "$proxy" 2>/dev/null; [ -n "$ftpd" ] && kill "$ftpd" 2>/dev/null; rm -rf "$work"' EXIT
root=$work/root
mkdir -p "$root"
chmod 755 "$work" "$root"
# 10 directories of 4 subdirectories each: 50 directories, 40 files in
# each, sizes 1 KiB to 1 MiB (log-uniform, scaled to 250 MiB in all).
/usr/bin/python3 - "$root/tree" <<'PY'
import os, random, sys
top = sys.argv[1]
rng = random.Random(1998)
dirs = []
for d in range(10):
    dirs.append(os.path.join(top, "d%02d" % d))
    dirs += [os.path.join(top, "d%02d" % d, "s%d" % s) for s in range(4)]
raw = [2 ** rng.uniform(10, 20) for _ in range(2000)]
scale = 250 * 2 ** 20 / sum(raw)
sizes = [min(2 ** 20, max(1024, int(x * scale))) for x in raw]
short = 250 * 2 ** 20 - sum(sizes)         # spread, within the bounds
for i in range(len(sizes)):
    step = max(min(short, 2 ** 20 - sizes[i]), 1024 - sizes[i])
    sizes[i] += step
    short -= step
assert short == 0 and 1024 <= min(sizes) and max(sizes) <= 2 ** 20
for i, size in enumerate(sizes):
    d = dirs[i % len(dirs)]
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, "f%04d.bin" % i), "wb") as f:
        f.write(rng.randbytes(size))
PY

start_vsftpd "$work" "$root"
if [ "$rtt" != 0 ]; then
  /usr/bin/python3 "$top/bench/latency_proxy.py" "$rtt" "$port" > "$work/proxy.port" &
  proxy=$!
  for _ in $(seq 50); do [ -s "$work/proxy.port" ] && break; sleep 0.1; done
  port=$(cat "$work/proxy.port")
fi

home=$work/home
tarn_home "$home" "$top"
# The transfer bell tells the driver that the batch is over.
sed -i -e 's/^transfer-bell *=.*/transfer-bell = yes/' -e 's/^transfer-pause *=.*/transfer-pause = no/' \
    -e "s/^use-PASV-mode *=.*/use-PASV-mode = ${BENCH_PASV:-yes}/" "$home/.tarn/tarn.ini"
sed -i -e 's/^parallel-transfers *=.*/parallel-transfers = 1/' "$home/.tarn/tarn.ini"
home4=$work/home4
cp -r "$home" "$home4"
sed -i -e 's/^parallel-transfers *=.*/parallel-transfers = 4/' "$home4/.tarn/tarn.ini"

url=ftp://127.0.0.1:$port
# User and system time in milliseconds: on a shared machine the wall time
# also counts the waits for a core.
cpu() { awk -F: '/(User|System) time/ {s += $2} END {printf "%d", s * 1000}' "$1"; }
# Runs one tool into a fresh directory and checks the copy.
run() {
  local name=$1; shift
  local dest=$work/out-$name
  rm -rf "$dest"; mkdir -p "$dest"
  if [ "$name" = tarn ] || [ "$name" = tarn4 ]; then   # the driver times the program itself
    local h=$home; [ "$name" = tarn4 ] && h=$home4
    (cd "$dest" && HOME=$h /usr/bin/python3 "$top/bench/drive_tree.py" "$work/$name.time" "$tarn" "$url/" tree)
  else
    (cd "$dest" && /usr/bin/time -v -o "$work/$name.time" "$@" >/dev/null 2>&1) || true
  fi
  if ! diff -r -q "$root/tree" "$dest/tree" > "$work/$name.diff" 2>&1; then
    echo "$name: the copy differs:" >&2; head -5 "$work/$name.diff" >&2; exit 1
  fi
  echo "$name $(elapsed "$work/$name.time") $(peak "$work/$name.time") $(cpu "$work/$name.time")" >> "$work/results"
  rm -rf "$dest"
}
for r in $(seq "$rounds"); do
  for tool in $tools; do
    case $tool in
      cp) run cp cp -r "$root/tree" . ;;
      wget) run wget wget -q -r -nH "$url/tree/" ;;
      lftp) run lftp lftp -e "mirror /tree tree; quit" "$url" ;;
      lftp4) run lftp4 lftp -e "mirror --parallel=4 /tree tree; quit" "$url" ;;
      ncftp) run ncftp ncftpget -R -V -P "$port" 127.0.0.1 . /tree ;;
      tarn) run tarn ;;
      tarn4) run tarn4 ;;
    esac
  done
done
/usr/bin/python3 - "$work/results" <<'PY'
import statistics, sys
rows = [l.split() for l in open(sys.argv[1])]
names = [k for k in ("cp", "wget", "lftp", "lftp4", "ncftp", "tarn", "tarn4") if any(r[0] == k for r in rows)]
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
for t in ("tarn", "tarn4"):
    for k in ("wget", "lftp", "lftp4", "ncftp"):
        if k in med and t in med:
            print("ratio %s/%s: %.2f" % (t, k, med[t] / med[k]))
PY
