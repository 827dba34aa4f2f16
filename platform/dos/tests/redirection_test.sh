#!/usr/bin/env bash
# MACHINPI.COM under DOSBox with standard input and output redirected, as a
# DOS user runs it: MACHINPI < KEYS.TXT > OUT.TXT. The transcript is the
# Linux build's for the same keys, byte for byte after CR LF -> LF and with
# the clock rows masked, and the status is the Linux build's.
set -uo pipefail
source "$(dirname "$0")/common.sh"

# NAME KEYS EXPECTED STATUS: one case, its keys (bytes) in a file, the
# expected transcript (LF, clock rows masked) in a file.
cases=()
add_case() {
  local name=$1 keys=$2 expected=$3 status=$4 n=${#cases[@]}
  cp "$keys" "$drive/K$n.TXT"
  cp "$expected" "$work/expected$n"
  cases+=("$name|$status")
}

run_cases() {
  local lines=() i
  for i in "${!cases[@]}"; do
    lines+=("MACHINPI < K$i.TXT > O$i.TXT")
    mapfile -t -O "${#lines[@]}" lines < <(status_probe "S$i.TXT")
  done
  run_dos "${lines[@]}"
  for i in "${!cases[@]}"; do
    local name=${cases[$i]%|*} want=${cases[$i]#*|} status
    status=$(probed_status "S$i.TXT")
    [ "$status" = "$want" ] || fail "$name: status $status, not $want"
    compare_transcript "$name" "$(dos_file "O$i.TXT")" "$work/expected$i"
  done
}

# The Linux build's transcripts that the Windows tests compare with too: a
# mixed dialogue (escape sequences, Backspace, Tab, Ctrl-D and Ctrl-Z bytes,
# a number beyond 16 bits, a hexadecimal one), error 106 with its message,
# an empty input, and Windows' line ends with no line end at the end.
dialogues() {
  local input name
  for input in "$sources/tests/transcripts"/*.in; do
    name=$(basename "$input" .in)
    add_case "$name" "$input" "${input%.in}.out" "$(cat "${input%.in}.status")"
  done
  printf '20\n2158\n2159\n' > "$work/keys"
  expected_passes 20 2158 2159:refused > "$work/expected"
  add_case "20 and 2158 places, 2159 refused" "$work/keys" "$work/expected" 0
  run_cases
}

# In one run: N from 1 to 60, every 50th N up to 2100, and 2150 to 2158,
# each listing pi's digits.
many_places() {
  local places
  places=$( (seq 1 60; seq 100 50 2100; seq 2150 2158) | tr '\n' ' ')
  # shellcheck disable=SC2086  # one word a number
  printf '%s\n' $places > "$work/keys"
  # shellcheck disable=SC2086
  expected_passes $places > "$work/expected"
  add_case "many places" "$work/keys" "$work/expected" 0
  run_cases
}

case "$case_name" in
  dialogues | many_places) "$case_name" ;;
  *) fail "no case $case_name" ;;
esac
finish
