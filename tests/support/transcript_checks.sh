# Sourced by the host scripts that test a build for another system (DOS
# under DOSBox, Windows under Wine): the count of failures and the rules by
# which a transcript that program wrote is compared with the expected one.
# The script has set $case_name and $work (a folder of its own) before.

failures=0

fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

finish() {
  [ "$failures" -eq 0 ] || exit 1
  echo "passed: $case_name"
}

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
  if [ ! -f "$file" ]; then
    fail "$what: no transcript"
    return
  fi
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
