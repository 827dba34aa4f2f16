#!/bin/sh
# Installs the Debian packages that machin-pi's build, tests and CI need,
# where they are missing. Every package list of the project is here.
#
# Usage: tools/install-deps.sh GROUP...
#   program  build and run the program
#   tests    build and run every test, the benchmark and the package check
#   ci       what .ci/run adds: git, the format check, the fuzzer, the cross
#            builds (ARM64, Windows) and their emulators (qemu, Wine, tmux),
#            and the web and dos groups
#   web      the web page: emscripten, chromium for its tests, and npm where
#            none is on PATH
#   dos      the DOS build (GCC 12's 32-bit headers and libraries) and its
#            emulator (DOSBox). g++-12-multilib, not g++-multilib: Debian's
#            gcc-multilib conflicts with the ARM64 cross compiler.
#
# Only what dpkg-query does not report installed is installed: then
# `apt-get update` runs once and `apt-get install` takes just those packages,
# as root directly, else through sudo. apt-get reads nothing from standard
# input, which may be a pipe meant for the program that runs next.
set -eu

group_packages() {
  case $1 in
    program) echo cmake g++ make ;;
    tests) echo libgtest-dev libgmock-dev libbenchmark-dev libgmp-dev pkg-config \
      man-db groff-base dpkg-dev lintian zsh ;;
    ci) echo git clang-format clang libclang-rt-14-dev googletest \
      g++-aarch64-linux-gnu qemu-user g++-mingw-w64-x86-64-posix wine64 tmux
      group_packages web
      group_packages dos ;;
    web)
      echo emscripten chromium
      command -v npm >/dev/null 2>&1 || echo npm
      ;;
    dos) echo g++-12-multilib dosbox ;;
    *) return 1 ;;
  esac
}

fail() {
  echo "install-deps: $*" >&2
  exit 1
}

[ $# -gt 0 ] || fail "name one or more groups: program, tests, ci, web, dos"
wanted=
for group in "$@"; do
  packages=$(group_packages "$group") || fail "unknown group '$group' (program, tests, ci, web, dos)"
  wanted="$wanted $packages"
done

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
