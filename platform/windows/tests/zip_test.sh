#!/usr/bin/env bash
# The zip for Windows users, made by CPack from the build the program is in:
# machin-pi-VERSION-win64/ with machin-pi.exe, LICENSE and README.txt (CR LF),
# nothing else; the program in it answers --version.
set -uo pipefail
source "$(dirname "$0")/common.sh"

zip_holds_the_program() {
  local build name
  build=$(dirname "$program")
  name=machin-pi-$("${emulator[@]}" "$program" --version | tr -d '\r' | cut -d' ' -f2)-win64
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
  [ "$files" = "./$name/LICENSE ./$name/README.txt ./$name/machin-pi.exe " ] || fail "the zip holds $files"
  lf_lines "$work/unpacked/$name/README.txt" > /dev/null || fail "README.txt: a line end that is not CR LF"
  # How to run it from cmd and from PowerShell, and what error 106 is.
  local readme
  readme=$(lf_lines "$work/unpacked/$name/README.txt")
  grep -q -F -e 'echo 20| machin-pi.exe > pi.txt ' <<<"$readme" || fail "README.txt: no cmd line"
  grep -q -F -e "'20' | .\\machin-pi.exe | Set-Content pi.txt " <<<"$readme" || fail "README.txt: no PowerShell line"
  grep -q -F -e '106  the line typed for N is not a whole number' <<<"$readme" || fail "README.txt: no status 106"
  cmp -s "$work/unpacked/$name/LICENSE" "$sources/LICENSE" || fail "LICENSE is not the project's"
  local version
  version=$("${emulator[@]}" "$work/unpacked/$name/machin-pi.exe" --version < /dev/null)
  [ "$version" = "$("${emulator[@]}" "$program" --version < /dev/null)" ] || fail "the zip's program answers $version"
}

zip_holds_the_program
finish
