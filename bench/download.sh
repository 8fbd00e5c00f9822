#!/usr/bin/env bash
# Downloads a 1 GiB file from a real FTP server on loopback (vsftpd) with
# Tarn (-F, in a pseudo-terminal), with curl, and as a plain TCP copy with
# socat (the loopback limit), in interleaved rounds; prints the medians, the
# ratios Tarn/curl and Tarn/socat, and the peak resident memory of each.
#
#   bench/download.sh [tarn-binary] [rounds]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
tarn=$(realpath -m "${1:-$top/build/release/tarn}")
rounds=${2:-5}
size_mib=${BENCH_MIB:-1024}
sbuf=1048576   # socat's block: its fastest plain copy

need=()
for p in vsftpd curl socat time iproute2 python3-pexpect; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}"
fi
[ -x "$tarn" ] || make -C "$top" release >/dev/null

work=$(mktemp -d /dev/shm/tarn-bench.XXXXXX)   # /dev/shm is tmpfs
ftpd=""
trap '[ -n "$ftpd" ] && kill "$ftpd" 2>/dev/null; rm -rf "$work"' EXIT
root=$work/root
out=$work/out
mkdir -p "$root" "$out" /var/run/vsftpd/empty
chmod 755 "$work" "$root"
dd if=/dev/urandom of="$root/big.bin" bs=1M count="$size_mib" status=none
chmod 644 "$root/big.bin"

free_port() { /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
port=$(free_port)
cat > "$work/vsftpd.conf" <<CONF
listen=YES
listen_ipv6=NO
listen_address=127.0.0.1
listen_port=$port
anonymous_enable=YES
no_anon_password=YES
local_enable=NO
write_enable=NO
anon_root=$root
pasv_address=127.0.0.1
seccomp_sandbox=NO
background=NO
secure_chroot_dir=/var/run/vsftpd/empty
xferlog_enable=NO
CONF
vsftpd "$work/vsftpd.conf" &
ftpd=$!
for _ in $(seq 50); do (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null && break; sleep 0.1; done

home=$work/home
mkdir -p "$home/.tarn"
cp "$top/nls/english.nls" "$home/.tarn/"
sed -e 's/^anonymous-password *=.*/anonymous-password = bench@example.org/' \
    -e 's/^auto-fetch-descriptions *=.*/auto-fetch-descriptions = no/' \
    -e 's/^login-bell *=.*/login-bell = no/' "$top/etc/tarn.ini" > "$home/.tarn/tarn.ini"

url=ftp://127.0.0.1:$port/big.bin
peak() { awk -F: '/Maximum resident set size/ {gsub(/ /,"",$2); print $2}' "$1"; }
# Wall time of the measured process itself, in milliseconds, from time -v.
elapsed() {
  awk '/Elapsed \(wall clock\)/ {n = split($NF, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; printf "%d", s * 1000}' "$1"
}
check() {  # the copy is whole, then it goes (tmpfs is memory)
  cmp -s "$root/big.bin" "$1" || { echo "bench: $2 produced a wrong copy" >&2; exit 1; }
  rm -f "$1"
}
record() { echo "$1 $(elapsed "$work/$1.time") $(peak "$work/$1.time")" >> "$work/results"; }

for r in $(seq "$rounds"); do
  /usr/bin/time -v -o "$work/curl.time" curl -s -o "$out/big.bin" "$url"
  record curl; check "$out/big.bin" curl

  (cd "$out" && HOME=$home /usr/bin/python3 "$top/bench/drive_fetch.py" "$work/tarn.time" "$tarn" "$url")
  record tarn; check "$out/big.bin" tarn

  sport=$(free_port)
  socat -b "$sbuf" -u "OPEN:$root/big.bin,rdonly" "TCP-LISTEN:$sport,bind=127.0.0.1,reuseaddr" &
  server=$!
  # Wait for the listener without connecting: it serves one connection only.
  for _ in $(seq 100); do [ -n "$(ss -Hltn "sport = :$sport")" ] && break; sleep 0.02; done
  /usr/bin/time -v -o "$work/socat.time" socat -b "$sbuf" -u "TCP:127.0.0.1:$sport" "CREATE:$out/big.bin"
  wait "$server" 2>/dev/null || true
  record socat; check "$out/big.bin" socat
done

/usr/bin/python3 - "$work/results" "$size_mib" <<'PY'
import statistics, sys
rows = [l.split() for l in open(sys.argv[1])]
names = ("curl", "tarn", "socat")
t = {k: [float(r[1]) / 1000 for r in rows if r[0] == k] for k in names}
m = {k: max(int(r[2]) for r in rows if r[0] == k) for k in names}
print("file: %s MiB" % sys.argv[2])
for k in names:
    med = statistics.median(t[k])
    print("%-5s median %.3f s  %.0f MiB/s  (rounds: %s)  peak RSS %.1f MiB" % (
        k, med, int(sys.argv[2]) / med, " ".join("%.3f" % x for x in t[k]), m[k] / 1024))
print("ratio tarn/curl:  %.2f" % (statistics.median(t["tarn"]) / statistics.median(t["curl"])))
print("ratio tarn/socat: %.2f" % (statistics.median(t["tarn"]) / statistics.median(t["socat"])))
PY
