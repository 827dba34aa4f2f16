#!/bin/sh
# Installs the Debian packages that machin-pi's build, tests and CI need,
# where they are missing. Every package list of the project is here, with
# each release's own names where Debian 12 and 13 differ.
set -eu

usage() {
  cat <<'END'
Usage: tools/install-deps.sh [--list] GROUP...
Installs the Debian packages of the groups that are not installed yet.
  program  build and run the program (the default preset)
  tests    build and run every test (the test and sanitize presets), the
           manual page and package checks with them, and git, which
           tools/soak-tests.sh needs
  man      read the manual page of an installed program: man
  deb      build the Debian package: cpack -G DEB
  bench    build the engine benchmark (the bench preset) with its GMP peer
  fuzz     build the fuzzer (the fuzz preset): clang and its fuzzer runtime
  arm64    the ARM64 cross build and its tests under qemu-aarch64
  windows  the Windows cross build, its tests under Wine and tmux, its zip
  dos      the DOS build (the 32-bit headers of the GCC that g++ is) and
           its emulator (DOSBox)
  web      the web page: emscripten, chromium and its sandbox for its tests,
           and npm where none is on PATH
  ci       what .ci/run adds: the format check and every group above, so
           that CI installs each group that the README names
--list names the packages of the groups, one a line, and installs nothing.
Otherwise only what dpkg-query does not report installed is installed: then
apt-get update runs once and apt-get install takes just those packages, as
root directly, else through sudo.
END
}

fail() {
  echo "install-deps: $*" >&2
  exit 1
}

# The versions in the names that differ between releases: the GCC that g++
# is (its multilib package holds the 32-bit headers that the DOS build's -m16
# uses; g++-multilib itself conflicts with the ARM64 cross compiler) and the
# clang that clang is (its fuzzer runtime). Debian 12 and 13 are the releases
# tried; on another, apt-cache tells which version g++ and clang depend on.
gcc_version=
clang_version=
release_versions() {
  [ -z "$gcc_version" ] || return 0
  release=$(. /etc/os-release 2>/dev/null && echo "${ID-}:${VERSION_ID-}") || release=
  case $release in
    debian:12) gcc_version=12 clang_version=14 ;;
    debian:13) gcc_version=14 clang_version=19 ;;
    *)
      gcc_version=$(depended_version g++) clang_version=$(depended_version clang)
      [ -n "$gcc_version" ] && [ -n "$clang_version" ] || {
        echo "install-deps: not Debian 12 or 13, and apt-cache does not tell which GCC g++ is" \
          "and which clang clang is" >&2
        exit 2
      }
      ;;
  esac
}

# The N of the package NAME-N that the package NAME depends on.
depended_version() {
  { apt-cache depends "$1" 2>/dev/null || true; } | sed -n "s/^ *Depends: $1-\([0-9][0-9]*\)\$/\1/p" | head -n 1
}

group_packages() {
  case $1 in
    program) echo cmake g++ make ;;
    tests) echo libgtest-dev libgmock-dev man-db groff-base dpkg-dev file lintian devscripts zsh git ;;
    man) echo man-db ;;
    deb) echo dpkg-dev file ;;
    bench) echo libbenchmark-dev libgmp-dev pkg-config ;;
    fuzz)
      release_versions
      echo clang "libclang-rt-$clang_version-dev"
      ;;
    # The cross builds' tests build GoogleTest from googletest's sources.
    arm64) echo g++-aarch64-linux-gnu qemu-user googletest ;;
    windows) echo g++-mingw-w64-x86-64-posix wine64 tmux googletest ;;
    dos)
      release_versions
      echo "g++-$gcc_version-multilib" dosbox mtools
      ;;
    web)
      # chromium-sandbox, which chromium recommends: a user's sandbox where
      # unprivileged user namespaces are refused (a chroot, a container).
      echo emscripten chromium chromium-sandbox
      command -v npm >/dev/null 2>&1 || echo npm
      ;;
    ci)
      echo clang-format
      for group in program tests man deb bench fuzz arm64 windows dos web; do
        group_packages "$group"
      done
      ;;
    *) return 1 ;;
  esac
}

groups="program, tests, man, deb, bench, fuzz, arm64, windows, dos, web, ci"
case ${1-} in
  --help | -h)
    usage
    exit 0
    ;;
esac
list=false
if [ "${1-}" = --list ]; then
  list=true
  shift
fi
[ $# -gt 0 ] || fail "name one or more groups: $groups (--help tells what each is for)"
wanted=
for group in "$@"; do
  # Status 1: no such group; any other: it has said why it could not tell.
  packages=$(group_packages "$group") || {
    [ $? -eq 1 ] || exit 1
    fail "unknown group '$group' ($groups; --help tells what each is for)"
  }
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
# apt-get reads nothing from standard input, which may be a pipe meant for the
# program that runs next.
$as_root env DEBIAN_FRONTEND=noninteractive apt-get update </dev/null
# shellcheck disable=SC2086  # one word a package
$as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
  $missing </dev/null
