# Sourced by the Windows tests' host scripts, which start the Windows
# programs through the emulator's words: the transcript rules they share.
# Each script is called as: SCRIPT CASE PROGRAM.exe HELPERS TESTS EMULATOR...
# (HELPERS: the folder of the test programs for Windows; TESTS: tests/.)

case_name=$1 program=$2 helpers=$3 sources=$4
shift 4
emulator=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

run() { "${emulator[@]}" "$@"; }

fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

finish() {
  [ "$failures" -eq 0 ] || exit 1
  echo "passed: $case_name"
}

# A path as the Windows programs see it (Wine's drive Z: is the root).
windows_path() { printf 'Z:%s' "$1"; }

# The bytes of FILE with every CR LF made LF; fails when a line end is not
# CR LF, or a CR stands alone.
lf_lines() {
  perl -0777 -ne 'exit 3 if /(?<!\r)\n|\r(?!\n)/; s/\r\n/\n/g; print' "$1"
}

# The clock rows of a transcript masked: each still has to be a time.
mask_clock() {
  perl -pe 's/^((?:STARTING|ENDING  |TOTAL   ) TIME :=)-?\d{1,2}:\d{1,2}:\d{1,2}\.\d{1,2}$/$1<clock>/'
}

# The transcript in FILE (CR LF) against the expected one in EXPECTED (LF,
# clock rows masked), byte for byte.
compare_transcript() {
  local what=$1 file=$2 expected=$3
  if ! lf_lines "$file" > "$work/lf"; then
    fail "$what: a line end that is not CR LF"
    return
  fi
  mask_clock < "$work/lf" > "$work/masked"
  if ! cmp -s "$work/masked" "$expected"; then
    fail "$what: the transcript differs from the expected one"
    diff "$expected" "$work/masked" | head -20 >&2
  fi
}
