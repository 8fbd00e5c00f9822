#!/usr/bin/env bash
# Downloads a 1 GiB file from a real FTP server on loopback (vsftpd) with
# Tarn (-F, in a pseudo-terminal), with curl, and as a plain TCP copy with
# socat (the loopback limit), in interleaved rounds; then over TLS (AUTH TLS,
# protected data, vsftpd demanding session reuse) with Tarn and curl
# --ssl-reqd. Prints the medians, the ratios Tarn/curl (plain and TLS) and
# Tarn/socat, and the peak resident memory of each.
#
#   bench/download.sh [tarn-binary] [rounds]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
tarn=$(realpath -m "${1:-$top/build/release/tarn}")
rounds=${2:-5}
size_mib=${BENCH_MIB:-1024}
sbuf=1048576   # socat's block: its fastest plain copy

. "$top/bench/common.sh"
bench_packages vsftpd curl socat time iproute2 python3-pexpect openssl
[ -x "$tarn" ] || make -C "$top" release >/dev/null

work=$(mktemp -d /dev/shm/tarn-bench.XXXXXX)   # /dev/shm is tmpfs
ftpd=""
trap '[ -n "$ftpd" ] && kill "$ftpd" 2>/dev/null; rm -rf "$work"' EXIT
root=$work/root
out=$work/out
mkdir -p "$root" "$out"
chmod 755 "$work" "$root"
dd if=/dev/urandom of="$root/big.bin" bs=1M count="$size_mib" status=none
chmod 644 "$root/big.bin"

start_vsftpd "$work" "$root"
home=$work/home
tarn_home "$home" "$top"

url=ftp://127.0.0.1:$port/big.bin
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

# The TLS rounds: a certificate made here, stored as trusted for Tarn.
kill "$ftpd" 2>/dev/null || true
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost \
  -keyout "$work/cert.pem" -out "$work/cert.pem" 2>/dev/null
start_vsftpd "$work" "$root" "ssl_enable=YES
allow_anon_ssl=YES
force_anon_logins_ssl=YES
force_anon_data_ssl=YES
require_ssl_reuse=YES
ssl_ciphers=HIGH
rsa_cert_file=$work/cert.pem"
fingerprint=$(openssl x509 -noout -fingerprint -sha256 -in "$work/cert.pem" | cut -d= -f2)
(umask 077 && echo "127.0.0.1 $port $fingerprint" > "$home/.tarn/known_certs")
sed -i 's/^use-TLS *=.*/use-TLS = yes/' "$home/.tarn/tarn.ini"
url=ftp://127.0.0.1:$port/big.bin
for r in $(seq "$rounds"); do
  /usr/bin/time -v -o "$work/curl-tls.time" curl -s -k --ssl-reqd -o "$out/big.bin" "$url"
  record curl-tls; check "$out/big.bin" curl-tls

  (cd "$out" && HOME=$home /usr/bin/python3 "$top/bench/drive_fetch.py" "$work/tarn-tls.time" "$tarn" "$url")
  record tarn-tls; check "$out/big.bin" tarn-tls
done

/usr/bin/python3 - "$work/results" "$size_mib" <<'PY'
import statistics, sys
rows = [l.split() for l in open(sys.argv[1])]
names = ("curl", "tarn", "socat", "curl-tls", "tarn-tls")
t = {k: [float(r[1]) / 1000 for r in rows if r[0] == k] for k in names}
m = {k: max(int(r[2]) for r in rows if r[0] == k) for k in names}
print("file: %s MiB" % sys.argv[2])
for k in names:
    med = statistics.median(t[k])
    print("%-8s median %.3f s  %.0f MiB/s  (rounds: %s)  peak RSS %.1f MiB" % (
        k, med, int(sys.argv[2]) / med, " ".join("%.3f" % x for x in t[k]), m[k] / 1024))
print("ratio tarn/curl:  %.2f" % (statistics.median(t["tarn"]) / statistics.median(t["curl"])))
print("ratio tarn/socat: %.2f" % (statistics.median(t["tarn"]) / statistics.median(t["socat"])))
print("ratio tarn/curl over TLS: %.2f" % (statistics.median(t["tarn-tls"]) / statistics.median(t["curl-tls"])))
PY
