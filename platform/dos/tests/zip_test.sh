#!/usr/bin/env bash
# The zip for DOS users, made by CPack from the build the program is in:
# MACHINPI/ with MACHINPI.COM, README.TXT and LICENSE.TXT (both CR LF),
# nothing else; the program and the README in it are the ones built.
set -uo pipefail
source "$(dirname "$0")/common.sh"

zip_holds_the_program() {
  local name=machin-pi-1.0.0-dos
  if ! cpack --config "$build/CPackConfig.cmake" -B "$work/package" > "$work/log" 2>&1; then
    cat "$work/log" >&2
    fail "cpack"
    return
  fi
  [ -f "$work/package/$name.zip" ] || { fail "no $name.zip: $(ls "$work/package")"; return; }
  mkdir "$work/unpacked"
  (cd "$work/unpacked" && cmake -E tar xf "$work/package/$name.zip")
  local files
  files=$(cd "$work/unpacked" && find . -type f | sort | tr '\n' ' ')
  [ "$files" = "./MACHINPI/LICENSE.TXT ./MACHINPI/MACHINPI.COM ./MACHINPI/README.TXT " ] ||
    fail "the zip holds $files"
  lf_lines "$work/unpacked/MACHINPI/README.TXT" > /dev/null || fail "README.TXT: a line end that is not CR LF"
  cmp -s "$work/unpacked/MACHINPI/README.TXT" "$build/README.TXT" ||
    fail "README.TXT is not the one built, which names the memory the program needs"
  lf_lines "$work/unpacked/MACHINPI/LICENSE.TXT" > "$work/license" || fail "LICENSE.TXT: a line end that is not CR LF"
  cmp -s "$work/license" "$sources/LICENSE" || fail "LICENSE.TXT is not the project's"
  cmp -s "$work/unpacked/MACHINPI/MACHINPI.COM" "$build/MACHINPI.COM" || fail "MACHINPI.COM is not the one built"
}

zip_holds_the_program
finish
