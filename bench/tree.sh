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
# lftp lftp4 (mirror --parallel=4) ncftp tarn, tarn4 (Tarn with
# parallel-transfers = 4) and tarnq (the same batch in the transfer queue,
# background-transfers = yes).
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
/usr/bin/python3 "$top/bench/make_files.py" tree "$root/tree"

start_vsftpd "$work" "$root"
start_latency_proxy "$work" "$rtt"

tarn_batch_home "$work/home" "$top" 1
tarn_batch_home "$work/home4" "$top" 4
tarn_batch_home "$work/homeq" "$top" 4
sed -i 's/^background-transfers *=.*/background-transfers = yes/' "$work/homeq/.tarn/tarn.ini"
home=$work/home
home4=$work/home4

url=ftp://127.0.0.1:$port
# Runs one tool into a fresh directory and checks the copy.
run() {
  local name=$1; shift
  local dest=$work/out-$name
  rm -rf "$dest"; mkdir -p "$dest"
  if [ "$name" = tarn ] || [ "$name" = tarn4 ] || [ "$name" = tarnq ]; then   # the driver times the program itself
    local h=$home mode=
    [ "$name" = tarn4 ] && h=$home4
    [ "$name" = tarnq ] && h=$work/homeq && mode=queue
    (cd "$dest" && HOME=$h /usr/bin/python3 "$top/bench/drive_tree.py" "$work/$name.time" "$tarn" "$url/" tree $mode)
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
      tarnq) run tarnq ;;
    esac
  done
done
/usr/bin/python3 "$top/bench/summary.py" "$work/results" cp wget lftp lftp4 ncftp tarn tarn4 tarnq --ratios \
    tarn/wget tarn/lftp tarn/lftp4 tarn/ncftp tarn4/wget tarn4/lftp tarn4/lftp4 tarn4/ncftp tarnq/tarn4
