#!/usr/bin/env bash
# Builds the Debian package from the build tree, unpacks it into a temporary
# folder (nothing is installed) and runs the program found there.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >/dev/null)
deb=$(ls "$work"/out/*.deb)
info=$(dpkg-deb --info "$deb")
grep -q 'Package: machin-pi' <<<"$info"
dpkg-deb -x "$deb" "$work/root"
test -x "$work/root/usr/bin/machin-pi"
gzip -t "$work/root/usr/share/man/man1/machin-pi.1.gz" 2>/dev/null ||
  test -f "$work/root/usr/share/man/man1/machin-pi.1"
out=$(printf '20\n' | "$work/root/usr/bin/machin-pi")
grep -q '^PI:=3.14159 26535 89793 23846 $' <<<"$out"
echo "package ok: $(basename "$deb")"
