#!/usr/bin/env bash
# The Windows program through pipes and files under Wine: what it writes is
# what the Linux build writes, with CR LF for every line end, and it ends with
# the same status; the command line; the faults of a pipe, a file and a
# missing standard handle.
set -uo pipefail
source "$(dirname "$0")/common.sh"

title_and_prompt=$'                        THE COMPUTATION OF PI\r\n                     -----------------------------\r\nINPUT NO. DECIMAL PLACES N < 2150\r\n'

# The expected session of every N from 1 to 2158, one after the other, from
# the tests' own listing model.
every_n_expected() { run "$helpers/expected_session.exe"; }

every_n() {
  seq 1 2158 | run "$program" | cat > "$work/out"
  local status=${PIPESTATUS[1]}
  [ "$status" -eq 0 ] || fail "every N: status $status, not 0"
  every_n_expected > "$work/expected"
  compare_transcript "every N from 1 to 2158" "$work/out" "$work/expected"
}

# The transcripts of the Linux build for the same input, with its status:
# through pipes, and from a file into a file.
transcripts() {
  local input name status
  for input in "$sources/tests/transcripts"/*.in; do
    name=$(basename "$input" .in)
    cat "$input" | run "$program" | cat > "$work/out"
    status=${PIPESTATUS[1]}
    [ "$status" -eq "$(cat "${input%.in}.status")" ] || fail "$name through pipes: status $status"
    compare_transcript "$name through pipes" "$work/out" "${input%.in}.out"
    run "$program" < "$input" > "$work/out"
    status=$?
    [ "$status" -eq "$(cat "${input%.in}.status")" ] || fail "$name in files: status $status"
    compare_transcript "$name in files" "$work/out" "${input%.in}.out"
  done
}

# SCRIPT WHAT EXPECTED_STATUS EXPECTED_OUTPUT EXPECTED_ERRORS ARGS...: the
# program with ARGS and no input, both streams compared byte for byte.
expect_run() {
  local what=$1 want_status=$2 want_out=$3 want_err=$4
  shift 4
  run "$program" "$@" < /dev/null > "$work/out" 2> "$work/err"
  local status=$?
  [ "$status" -eq "$want_status" ] || fail "$what: status $status, not $want_status"
  [ "$(cat "$work/out"; echo .)" = "$want_out." ] || fail "$what: standard output $(od -c "$work/out" | head -3)"
  [ "$(cat "$work/err"; echo .)" = "$want_err." ] || fail "$what: standard error $(od -c "$work/err" | head -3)"
}

command_line() {
  local refusal=$'machin-pi: unknown option \'-x\'\r\nTry \'machin-pi --help\'.\r\n'
  expect_run "--version" 0 $'machin-pi 1.0.0\r\n' "" --version
  expect_run "--version and more" 0 $'machin-pi 1.0.0\r\n' "" --version --help
  expect_run "an unknown option" 2 "" "$refusal" -x
  expect_run "an unknown option before --help" 2 "" "$refusal" -x --help
  run "$program" --help < /dev/null > "$work/out"
  local status=$?
  [ "$status" -eq 0 ] || fail "--help: status $status"
  [ "$(head -1 "$work/out")" = $'Usage: machin-pi [--help | --version]\r' ] || fail "--help: $(head -1 "$work/out")"
  lf_lines "$work/out" > /dev/null || fail "--help: a line end that is not CR LF"
  # What Windows has: a line for cmd and one for PowerShell, no printf, no man.
  local help
  help=$(lf_lines "$work/out")
  grep -q -F -e '  echo 20| machin-pi.exe > pi.txt ' <<<"$help" || fail "--help: no cmd line"
  grep -q -F -e "  '20' | .\\machin-pi.exe | Set-Content pi.txt " <<<"$help" || fail "--help: no PowerShell line"
  grep -q -F -x '  106  the line typed for N is not a whole number within 32 bits' <<<"$help" ||
    fail "--help: no status 106"
  ! grep -q -e printf -e 'man machin-pi' <<<"$help" || fail "--help: names what Windows lacks: $help"
}

faults() {
  local status
  # The reader goes away: status 1, whatever error Wine reports.
  yes 2158 | head -n 200 > "$work/in"
  run "$program" < "$work/in" | head -c 1000 > /dev/null
  status=${PIPESTATUS[0]}
  [ "$status" -eq 1 ] || fail "a reader that goes away: status $status, not 1"
  # A full disk.
  run "$program" < "$work/in" > /dev/full
  status=$?
  [ "$status" -eq 1 ] || fail "a full disk: status $status, not 1"
  # Standard handles missing, as only a Windows parent can leave them.
  local launcher exe
  launcher=$helpers/null_handles.exe
  exe=$(windows_path "$program")
  run "$launcher" input "$exe" > "$work/out"
  status=$?
  [ "$status" -eq 0 ] || fail "no standard input: status $status, not 0"
  [ "$(cat "$work/out"; echo .)" = "$title_and_prompt." ] || fail "no standard input: $(od -c "$work/out" | head -5)"
  printf '20\n' | run "$launcher" output "$exe" 2> "$work/err"
  status=$?
  [ "$status" -eq 1 ] || fail "no standard output: status $status, not 1"
  run "$launcher" error "$exe" -x < /dev/null > "$work/out"
  status=$?
  [ "$status" -eq 2 ] || fail "no standard error, an unknown option: status $status, not 2"
  [ -s "$work/out" ] && fail "no standard error, an unknown option: standard output $(od -c "$work/out" | head -3)"
}

case "$case_name" in
  every_n | transcripts | command_line | faults) "$case_name" ;;
  *) fail "no case $case_name" ;;
esac
finish
