#!/usr/bin/env bash
# Starts Tarn in a private demo home (build/demo-home) with the shipped
# language file and settings, logged in to an FTP server on loopback that
# serves a small demo tree; the user's own ~/.tarn is left alone.
#
#   scripts/demo.sh [tarn-binary] [extra tarn arguments...]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
binary=${1:-build/release/tarn}
case $binary in /*) ;; *) binary=$top/$binary ;; esac
home=$top/build/demo-home
root=$top/build/demo-ftp
mkdir -p "$home/.tarn" "$root/pub/docs" "$root/pub/src" "$root/incoming"
cp "$top/nls/english.nls" "$home/.tarn/english.nls"
if [ ! -f "$home/.tarn/tarn.ini" ]; then
  sed 's/^anonymous-password *=.*/anonymous-password = demo@example.org/' \
    "$top/etc/tarn.ini" > "$home/.tarn/tarn.ini"
  chmod 600 "$home/.tarn/tarn.ini"
fi
cp "$top/README.md" "$root/pub/docs/README.md"
cp "$top/etc/tarn.ini" "$root/pub/docs/tarn.ini"
cp "$top"/src/ftp/*.cpp "$root/pub/src/" 2>/dev/null || true
head -c 3000000 /dev/urandom > "$root/pub/random.bin"

port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
/usr/bin/python3 "$top/scripts/demo_server.py" "$port" "$root" >"$top/build/demo-ftp.log" 2>&1 &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
for _ in $(seq 50); do (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null && break; sleep 0.1; done
cd "$home"
HOME="$home" "$binary" "ftp://127.0.0.1:$port/pub" "${@:2}"
