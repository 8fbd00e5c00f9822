#!/usr/bin/env bash
# Builds tarn_VERSION_ARCH.deb from a release build with the Debian tools:
# dpkg-shlibdeps finds the libraries' packages, dpkg-gencontrol writes the
# control file, dpkg-deb packs it.
#     make-deb.sh RELEASE_BUILD_DIR OUTPUT_DIR
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
out=$(mkdir -p "$2" && cd "$2" && pwd)
version=$("$build/tarn" --version | sed -n 's/^tarn //p')
[ -n "$version" ] || { echo "make-deb.sh: no version from $build/tarn" >&2; exit 1; }

work=$out/.tarn-deb
root=$work/debian/tarn
rm -rf "$work"
mkdir -p "$work/debian"
cp "$src/packaging/control" "$work/debian/control"
# A native package: its changelog is generated, so the version stays in one place.
{
  echo "tarn ($version) unstable; urgency=medium"
  echo
  echo "  * Release $version."
  echo
  echo " -- Tarn maintainers <maintainers@users.noreply.c-seed-92667c28.example>  $(date -R -u -d @"${SOURCE_DATE_EPOCH:-$(git -C "$src" log -1 --format=%ct 2>/dev/null || date +%s)}")"
} > "$work/debian/changelog"

mkdir -p "$root/DEBIAN"
install -D -m 0755 "$build/tarn" "$root/usr/bin/tarn"
strip --strip-unneeded --remove-section=.comment --remove-section=.note "$root/usr/bin/tarn"
install -D -m 0644 "$src/nls/english.nls" "$root/usr/lib/tarn/english.nls"
install -D -m 0644 "$src/etc/tarn.ini" "$root/usr/lib/tarn/tarn.ini"
install -D -m 0644 "$src/doc/tarn.1" "$root/usr/share/man/man1/tarn.1"
gzip -9n "$root/usr/share/man/man1/tarn.1"
install -D -m 0644 "$src/packaging/copyright" "$root/usr/share/doc/tarn/copyright"
install -D -m 0644 "$work/debian/changelog" "$root/usr/share/doc/tarn/changelog"
gzip -9n "$root/usr/share/doc/tarn/changelog"

(cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum > DEBIAN/md5sums)
cd "$work"
dpkg-shlibdeps -Tdebian/tarn.substvars debian/tarn/usr/bin/tarn
dpkg-gencontrol -ptarn -Pdebian/tarn -Tdebian/tarn.substvars
deb=$out/tarn_${version}_$(dpkg-architecture -qDEB_HOST_ARCH 2>/dev/null || dpkg --print-architecture).deb
dpkg-deb --root-owner-group -Zxz --build debian/tarn "$deb"
cd "$out" && rm -rf "$work"
