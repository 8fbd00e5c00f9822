#!/usr/bin/env bash
# Starts Tarn in a private demo home (build/demo-home) with the shipped
# language file and settings, so the user's own ~/.tarn is left alone.
set -euo pipefail
binary=${1:-build/release/tarn}
top=$(cd "$(dirname "$0")/.." && pwd)
home="$top/build/demo-home"
mkdir -p "$home/.tarn"
cp "$top/nls/english.nls" "$home/.tarn/english.nls"
if [ ! -f "$home/.tarn/tarn.ini" ]; then
  sed 's/^anonymous-password *=.*/anonymous-password = demo@example.org/' \
    "$top/etc/tarn.ini" > "$home/.tarn/tarn.ini"
  chmod 600 "$home/.tarn/tarn.ini"
fi
cd "$home"
exec env HOME="$home" "$top/$binary" "${@:2}"
