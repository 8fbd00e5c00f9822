#!/usr/bin/env bash
# Uploads 2,000 files (the files of bench/tree.sh, 250 MiB, all in one local
# directory) to a writable vsftpd on loopback with Tarn (mark all in the
# local panel, upload) and lftp mirror -R in interleaved rounds, each into a
# fresh, empty server directory; checks every copy byte for byte and prints
# the medians and the ratios.
#
#   bench/upload.sh [tarn-binary] [rounds]
#
# BENCH_RTT_MS=N puts bench/latency_proxy.py between the clients and the
# server, adding N ms of round-trip time on the control and the data
# connections (0, the default: direct). BENCH_TOOLS picks the tools: lftp4
# (mirror -R --parallel=4), lftp (mirror -R), tarn4 (Tarn with
# parallel-transfers = 4) and tarn (parallel-transfers = 1).
# BENCH_LOG=FILE keeps vsftpd's log of every command and reply in FILE.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/bench/common.sh"
tarn=${1:-$top/build/release/tarn}
rounds=${2:-5}

bench_packages vsftpd lftp time python3-pexpect
[ -x "$tarn" ] || make -C "$top" release >/dev/null
tarn=$(cd "$(dirname "$tarn")" && pwd)/$(basename "$tarn")
rtt=${BENCH_RTT_MS:-0}
tools=${BENCH_TOOLS:-lftp4 tarn4 lftp tarn}

work=$(mktemp -d /dev/shm/tarn-upload.XXXXXX)   # /dev/shm is tmpfs
ftpd=
proxy=
trap '[ -n "$proxy" ] && kill "$proxy" 2>/dev/null; [ -n "$ftpd" ] && kill "$ftpd" 2>/dev/null; rm -rf "$work"' EXIT
root=$work/root
mkdir -p "$root"
chmod 755 "$work" "$root"
files=$work/files
/usr/bin/python3 "$top/bench/make_files.py" flat "$files"

# Anonymous uploads go into directories the ftp user owns; vsftpd refuses a
# root that user can write to, so the root stays root's.
log=
[ -n "${BENCH_LOG:-}" ] && log="xferlog_enable=YES
xferlog_std_format=NO
log_ftp_protocol=YES
vsftpd_log_file=$work/vsftpd.log"
start_vsftpd "$work" "$root" "write_enable=YES
anon_upload_enable=YES
anon_mkdir_write_enable=YES
anon_umask=022
$log"
start_latency_proxy "$work" "$rtt"

tarn_batch_home "$work/home" "$top" 1
tarn_batch_home "$work/home4" "$top" 4

url=ftp://127.0.0.1:$port
# Runs one tool into a fresh server directory and checks the copy.
run() {
  local name=$1; shift
  local dest=$root/up-$name
  rm -rf "$dest"; mkdir "$dest"; chown ftp: "$dest"
  if [ "$name" = tarn ] || [ "$name" = tarn4 ]; then   # the driver times the program itself
    local h=$work/home; [ "$name" = tarn4 ] && h=$work/home4
    (cd "$files" && HOME=$h /usr/bin/python3 "$top/bench/drive_upload.py" "$work/$name.time" "$tarn" "$url/up-$name/")
  else
    /usr/bin/time -v -o "$work/$name.time" "$@" >/dev/null 2>&1 || true
  fi
  if ! diff -r -q "$files" "$dest" > "$work/$name.diff" 2>&1; then
    echo "$name: the copy differs:" >&2; head -5 "$work/$name.diff" >&2; exit 1
  fi
  echo "$name $(elapsed "$work/$name.time") $(peak "$work/$name.time") $(cpu "$work/$name.time")" >> "$work/results"
  rm -rf "$dest"
}
for r in $(seq "$rounds"); do
  for tool in $tools; do
    case $tool in
      lftp4) run lftp4 lftp -e "mirror -R --parallel=4 $files up-lftp4; quit" "$url" ;;
      lftp) run lftp lftp -e "mirror -R $files up-lftp; quit" "$url" ;;
      tarn) run tarn ;;
      tarn4) run tarn4 ;;
    esac
  done
done
[ -n "${BENCH_LOG:-}" ] && cp "$work/vsftpd.log" "$BENCH_LOG"
/usr/bin/python3 "$top/bench/summary.py" "$work/results" lftp4 tarn4 lftp tarn --ratios tarn4/lftp4 tarn/lftp
