#!/bin/sh
# Installs the Debian packages that machin-pi's build, tests and CI need,
# where they are missing. Every package list of the project is here.
#
# Usage: tools/install-deps.sh [--list] GROUP...
#   program  build and run the program
#   tests    build and run every test (the test preset), the manual page and
#            package checks with them
#   man      read the manual page of an installed program: man
#   deb      build the Debian package: cpack -G DEB
#   bench    build the engine benchmark (the bench preset) with its GMP peer
#   fuzz     build the fuzzer (the fuzz preset): clang and its fuzzer runtime
#   arm64    the ARM64 cross build and its tests under qemu-aarch64
#   windows  the Windows cross build, its tests under Wine and tmux, its zip
#   dos      the DOS build (GCC 12's 32-bit headers and libraries) and its
#            emulator (DOSBox). g++-12-multilib, not g++-multilib: Debian's
#            gcc-multilib conflicts with the ARM64 cross compiler.
#   web      the web page: emscripten, chromium for its tests, and npm where
#            none is on PATH
#   ci       what .ci/run adds: git, the format check, and every group above,
#            so that CI installs each group that the README names
#
# --list names the packages of the groups, one a line, and installs nothing.
# Otherwise only what dpkg-query does not report installed is installed: then
# `apt-get update` runs once and `apt-get install` takes just those packages,
# as root directly, else through sudo. apt-get reads nothing from standard
# input, which may be a pipe meant for the program that runs next.
set -eu

group_packages() {
  case $1 in
    program) echo cmake g++ make ;;
    tests) echo libgtest-dev libgmock-dev man-db groff-base dpkg-dev file lintian devscripts zsh ;;
    man) echo man-db ;;
    deb) echo dpkg-dev file ;;
    bench) echo libbenchmark-dev libgmp-dev pkg-config ;;
    fuzz) echo clang libclang-rt-14-dev ;;
    # The cross builds' tests build GoogleTest from googletest's sources.
    arm64) echo g++-aarch64-linux-gnu qemu-user googletest ;;
    windows) echo g++-mingw-w64-x86-64-posix wine64 tmux googletest ;;
    dos) echo g++-12-multilib dosbox ;;
    web)
      echo emscripten chromium
      command -v npm >/dev/null 2>&1 || echo npm
      ;;
    ci)
      echo git clang-format
      for group in program tests man deb bench fuzz arm64 windows dos web; do
        group_packages "$group"
      done
      ;;
    *) return 1 ;;
  esac
}

fail() {
  echo "install-deps: $*" >&2
  exit 1
}

groups="program, tests, man, deb, bench, fuzz, arm64, windows, dos, web, ci"
list=false
if [ "${1-}" = --list ]; then
  list=true
  shift
fi
[ $# -gt 0 ] || fail "name one or more groups: $groups"
wanted=
for group in "$@"; do
  packages=$(group_packages "$group") || fail "unknown group '$group' ($groups)"
  for package in $packages; do
    case " $wanted " in
      *" $package "*) ;;
      *) wanted="$wanted $package" ;;
    esac
  done
done
if $list; then
  # shellcheck disable=SC2086  # one word a package
  printf '%s\n' $wanted
  exit 0
fi

if ! command -v apt-get >/dev/null 2>&1 || ! command -v dpkg-query >/dev/null 2>&1; then
  fail "this is not a Debian system (no apt-get): install these packages, or your
system's own of the same names, then run this again:
 ${wanted# }"
fi

missing=
for package in $wanted; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing="$missing $package"
done
[ -n "$missing" ] || exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=
elif command -v sudo >/dev/null 2>&1; then
  as_root=sudo  # sudo resets the environment: DEBIAN_FRONTEND goes through env
else
  fail "not root and no sudo: as root, run apt-get install$missing"
fi

echo "install-deps: installing$missing"
$as_root env DEBIAN_FRONTEND=noninteractive apt-get update </dev/null
# shellcheck disable=SC2086  # one word a package
$as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
  $missing </dev/null
