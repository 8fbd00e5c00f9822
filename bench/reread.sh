#!/usr/bin/env bash
# Rereads a directory of 100,000 entries (Ctrl-R) 50 times from a pyftpdlib
# server on loopback and prints Tarn's resident memory after the first
# listing and after the last reread: a reread must give the old listing's
# memory back.
#
#   bench/reread.sh [tarn-binary] [rereads]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
tarn=$(realpath -m "${1:-$top/build/release/tarn}")
rereads=${2:-50}
entries=${BENCH_FILES:-100000}

. "$top/bench/common.sh"
bench_packages python3-pyftpdlib python3-pyte
[ -x "$tarn" ] || make -C "$top" release >/dev/null

work=$(mktemp -d /dev/shm/tarn-bench.XXXXXX)   # /dev/shm is tmpfs
trap 'rm -rf "$work"' EXIT
TARN_SOURCE_DIR=$top /usr/bin/python3 "$top/bench/drive_reread.py" "$tarn" "$entries" "$rereads" "$work"
