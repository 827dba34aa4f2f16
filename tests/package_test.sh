#!/usr/bin/env bash
# Builds the Debian package from the build tree, checks it with lintian and
# by its fields, unpacks it into a temporary folder (nothing is installed) and
# runs the program found there, through the launcher's words when given.
# Usage: package_test.sh BUILD-DIR [LAUNCHER...]
set -euo pipefail
build=$(cd "$1" && pwd)
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$*"; exit 1; }
maintainer='machin-pi developers <machin-pi@example.org>'

# Under umask 002, a user's default on Debian 13, the folders cpack makes
# are group-writable: the package's must be 0755 all the same (lintian).
umask 002
log=$(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" 2>&1) ||
  fail "cpack failed: $log"
deb=$(ls "$work"/out/*.deb)

# lintian says that it should not run as root, and goes on: as root that one
# notice is dropped, and every other line it writes is shown.
status=0
report=$(lintian --fail-on error,warning "$deb" 2>&1) || status=$?
report=$(grep -v -x 'running with root privileges is not recommended!' <<<"$report" || true)
[ -z "$report" ] || echo "$report"
[ "$status" -eq 0 ] || fail "lintian failed with status $status"
! grep -q '^[EW]: ' <<<"$report" || fail "lintian found errors or warnings"

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = machin-pi ] || fail "Package: $(field Package)"
[ "$(field Maintainer)" = "$maintainer" ] || fail "Maintainer: $(field Maintainer)"
version=$(field Version)
[[ $version != *-* ]] || fail "a native package has no Debian revision: $version"
# Written by dpkg-shlibdeps, with the versions the program needs: the
# program is linked against the C library alone.
grep -q -x 'libc6 (>= [^,]*)' <<<"$(field Depends)" || fail "Depends: $(field Depends)"

dpkg-deb -x "$deb" "$work/root"
doc=$work/root/usr/share/doc/machin-pi
# gzip -9n: no file name and no time stamp (flags 0, time 0), best compression (2).
for gz in "$work/root/usr/share/man/man1/machin-pi.1.gz" "$doc/changelog.gz"; do
  gzip -t "$gz" || fail "not gzip: $gz"
  [ "$(od -An -tx1 -N9 "$gz" | tr -d ' \n')" = 1f8b08000000000002 ] || fail "not gzip -9n: $gz"
done
gzip -dc "$doc/changelog.gz" >"$work/changelog"
[ "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" = "$version" ] ||
  fail "the changelog's version is not the package's $version"
[ "$(dpkg-parsechangelog -l "$work/changelog" -S Maintainer)" = "$maintainer" ] ||
  fail "the changelog's maintainer is not $maintainer"
head -n 1 "$doc/copyright" | grep -q -x 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not in the machine-readable format"
grep -q -x 'Copyright: 2026 the machin-pi developers' "$doc/copyright" || fail "no copyright notice"
grep -q -x 'License: Expat' "$doc/copyright" || fail "no License: Expat"
grep -q -x ' Permission is hereby granted, free of charge, to any person obtaining a copy' "$doc/copyright" ||
  fail "no licence text"

test -x "$work/root/usr/bin/machin-pi"
# Hardened as Debian's own programs: any "no" fails, and three lines are
# judged another way, each for its reason:
# - Control flow integrity: the mark shows in a program only when every
#   object linked carries it, the C library's start files too, and Debian
#   12's and 13's do not: the program's own code is checked for it instead
#   (on x86-64, main begins with endbr64).
# - Fortify Source functions: a call is fortified only where the compiler
#   sees a size to check at run time; the program's own (read, poll and
#   ppoll) pass a buffer whose size the call cannot see or a count it proves
#   in bounds, so where none is fortified the build's flags must show that
#   the program's code was compiled for it.
# - Branch Protection (Debian 13's hardening-check, which has the option to
#   leave it out): the mark of AArch64's BTI and PAC, which an x86-64
#   program cannot carry; it is left out on amd64 only.
# Stack clash protection shows only where a function's frame is a page or
# more, which the program's are not ("unknown"): the flags are checked then.
skip=(--nocfprotection --nofortify)
if [ "$(field Architecture)" = amd64 ] && [[ $(hardening-check --help 2>&1) == *--nobranchprotection* ]]; then
  skip+=(--nobranchprotection)
fi
hardening=$(hardening-check "${skip[@]}" "$work/root/usr/bin/machin-pi" 2>&1) ||
  fail "hardening-check failed: $hardening"
echo "$hardening"
grep -v '^ Control flow integrity:\|^ Fortify Source functions:\|^ Branch Protection:' <<<"$hardening" |
  grep -q ': no' && fail "the program is not hardened"
flags_of() {
  local part flags
  for part in machin-pi machin_console machin_platform machin_engine machin_report machin_driver; do
    flags=$(find "$build" -path "*/CMakeFiles/$part.dir/flags.make" -print -quit)
    grep -q -- "$1" "${flags:-/dev/null}" || fail "$part is built without $1"
  done
}
grep -q '^ Fortify Source functions: yes' <<<"$hardening" || flags_of -D_FORTIFY_SOURCE=2
grep -q '^ Stack clash protection: yes' <<<"$hardening" || flags_of -fstack-clash-protection
if [ "$(field Architecture)" = amd64 ] && ! grep -q '^ Control flow integrity: yes' <<<"$hardening"; then
  objdump -d --disassemble=main "$build/machin-pi" | grep -A1 '<main>:' | grep -q endbr64 ||
    fail "main does not begin with endbr64: built without -fcf-protection"
fi
out=$(printf '20\n' | "$@" "$work/root/usr/bin/machin-pi")
grep -q '^PI:=3.14159 26535 89793 23846 $' <<<"$out" || fail "the packaged program computes no pi"
echo "package ok: $(basename "$deb"), lintian clean"
