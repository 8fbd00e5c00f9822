#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only when missing.
# With the argument "fuzz", also clang and its libFuzzer runtime (make fuzz).
set -euo pipefail
pkgs=(g++ cmake ninja-build make libncurses-dev libgtest-dev
      python3 python3-pytest python3-pexpect python3-pyte python3-pyftpdlib
      libssl-dev openssl ca-certificates python3-openssl vsftpd
      man-db groff-base dpkg-dev)
if [ "${1:-}" = fuzz ]; then pkgs+=(clang libclang-rt-dev); fi
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
