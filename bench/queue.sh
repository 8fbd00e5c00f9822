#!/usr/bin/env bash
# The transfer queue against the transfer screen, on vsftpd on loopback:
#
# - a 1 GiB file downloaded as a marked batch of one, in the foreground
#   (the transfer screen) and in the queue (background-transfers = yes),
#   in interleaved rounds, each copy checked byte for byte;
# - while 4 files move in the queue (throttled by the server so that they
#   last), the CPU each Down key costs in a panel of 100,000 entries beyond
#   what the program uses idle meanwhile, and how long each key takes to
#   show on the screen (from the key sent to the first bytes of the redraw
#   read back from the pseudo-terminal).
#
#   bench/queue.sh [tarn-binary] [rounds]
#
# BENCH_MIB=N changes the big file's size, BENCH_KEYS the Down keys.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/bench/common.sh"
tarn=$(realpath -m "${1:-$top/build/release/tarn}")
rounds=${2:-5}
size_mib=${BENCH_MIB:-1024}
presses=${BENCH_KEYS:-300}
entries=100000

bench_packages vsftpd time python3-pexpect
[ -x "$tarn" ] || make -C "$top" release >/dev/null

work=$(mktemp -d /dev/shm/tarn-queue.XXXXXX)   # /dev/shm is tmpfs
ftpd=""
trap '[ -n "$ftpd" ] && kill "$ftpd" 2>/dev/null; rm -rf "$work"' EXIT
root=$work/root
out=$work/out
mkdir -p "$root/dir" "$root/files" "$out"
chmod 755 "$work" "$root" "$root/dir" "$root/files"
dd if=/dev/urandom of="$root/big.bin" bs=1M count="$size_mib" status=none
for i in 0 1 2 3; do dd if=/dev/urandom of="$root/files/f$i.bin" bs=1M count=64 status=none; done
chmod 644 "$root/big.bin" "$root"/files/*
/usr/bin/python3 - "$root/dir" "$entries" <<'PY'
import os, sys
for i in range(int(sys.argv[2])):
    open(os.path.join(sys.argv[1], "e%06d.txt" % i), "w").close()
PY

start_vsftpd "$work" "$root"
tarn_batch_home "$work/home" "$top" 4
tarn_batch_home "$work/homeq" "$top" 4
sed -i 's/^background-transfers *=.*/background-transfers = yes/' "$work/homeq/.tarn/tarn.ini"

check() {
  cmp -s "$root/big.bin" "$out/big.bin" || { echo "bench: $1 produced a wrong copy" >&2; exit 1; }
  rm -f "$out/big.bin"
}
for r in $(seq "$rounds"); do
  (cd "$out" && HOME=$work/home /usr/bin/python3 "$top/bench/drive_queue.py" fetch "$work/fg.time" "$tarn" \
      "ftp://127.0.0.1:$port/" big.bin fg)
  check foreground
  echo "foreground $(elapsed "$work/fg.time") $(peak "$work/fg.time") $(cpu "$work/fg.time")" >> "$work/results"
  (cd "$out" && HOME=$work/homeq /usr/bin/python3 "$top/bench/drive_queue.py" fetch "$work/q.time" "$tarn" \
      "ftp://127.0.0.1:$port/" big.bin queue)
  check queue
  echo "queue $(elapsed "$work/q.time") $(peak "$work/q.time") $(cpu "$work/q.time")" >> "$work/results"
done
/usr/bin/python3 "$top/bench/summary.py" "$work/results" foreground queue --ratios queue/foreground

# The keys, with the server holding each transfer to 2 MB/s.
kill "$ftpd" 2>/dev/null || true
start_vsftpd "$work" "$root" "anon_max_rate=2000000"
(cd "$out" && HOME=$work/homeq /usr/bin/python3 "$top/bench/drive_queue.py" keys "$tarn" \
    "ftp://127.0.0.1:$port/files/" dir "$entries" "$presses")
