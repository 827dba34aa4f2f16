#!/usr/bin/env bash
# Runs a preset's tests many times in a row with half of the machine's cores
# kept busy, so that a test that passes only by luck is caught before it
# lands.
#
# Usage: tools/soak-tests.sh PRESET RUNS [REGEX]
#   PRESET  a configure, build and test preset: test, sanitize, arm64, ...
#   RUNS    how many whole runs of its tests, one after another
#   REGEX   only the tests whose names match (ctest -R)
#
# It soaks a copy of the sources as they stand when it starts, built afresh
# in a temporary folder, so the tree can be edited meanwhile. The cores are
# the ones this script may run on: under `taskset -c 0,1` it keeps one of the
# two busy. At the end it names each test that failed, how often, and shows
# its output from the first run it failed in. The busy loops
# end on every way out, an interrupt included. Exit status 0 when every run
# passed.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  echo "usage: tools/soak-tests.sh PRESET RUNS [REGEX]" >&2
  exit 2
}
if [ $# -lt 2 ] || [ $# -gt 3 ]; then usage; fi
preset=$1
runs=$2
filter=${3:-}
case $runs in '' | *[!0-9]*) usage ;; esac

logs=$(mktemp -d)
busy=()
stop_busy() {
  [ ${#busy[@]} -eq 0 ] || kill "${busy[@]}" 2>/dev/null || true
  busy=()
}
trap 'stop_busy; rm -rf "$logs"' EXIT

# The soak runs on a copy of the sources as they are now, committed or not,
# built afresh: some tests build their build folder again (the package test
# packs it), and an edit made meanwhile must not reach a later run.
snapshot="$logs/src"
mkdir "$snapshot"
git -c safe.directory="$PWD" ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
  tar -cf - --null -T - | tar -xf - -C "$snapshot"
cd "$snapshot"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

cores=$(nproc)
loops=$((cores / 2 > 0 ? cores / 2 : 1))
for _ in $(seq "$loops"); do
  sh -c 'while :; do :; done' &
  busy+=($!)
done
echo "soak: $runs runs of the $preset preset's tests${filter:+ matching "$filter"}," \
  "$loops of $cores cores kept busy"

args=(--preset "$preset" --output-on-failure)
[ -z "$filter" ] || args+=(-R "$filter")
failed_runs=0
for run in $(seq "$runs"); do
  log="$logs/run-$run.log"
  if ctest "${args[@]}" >"$log" 2>&1; then
    echo "run $run of $runs: $(grep -E 'tests passed' "$log" | tail -n 1)"
  else
    failed_runs=$((failed_runs + 1))
    echo "run $run of $runs: FAILED: $(grep -E '^\s+[0-9]+ - ' "$log" | sed -E "s/^[[:space:]]*[0-9]+ - //; s/ \(.*//" | tr '\n' ' ')"
    cp "$log" "$logs/failed-$run.log"
  fi
done
stop_busy

echo
if [ "$failed_runs" -eq 0 ]; then
  echo "soak: all $runs runs passed"
  exit 0
fi
echo "soak: $failed_runs of $runs runs failed"
# Each failed test once, with how often it failed and its output from the
# first failing run (ctest's --output-on-failure block up to the next test).
grep -hE '^\s+[0-9]+ - ' "$logs"/failed-*.log | sed -E "s/^[[:space:]]*[0-9]+ - //; s/ \(.*//" |
  sort | uniq -c | sort -rn | while read -r count name; do
  echo
  echo "=== $name: failed in $count of $runs runs; its output the first time:"
  first=$(grep -lE "^\s+[0-9]+ - $name " "$logs"/failed-*.log | sort -V | head -n 1)
  awk -v name="$name" '
    show && (/^ *Start +[0-9]+: / || /Test +#[0-9]+: / || /% tests passed/) { exit }
    !show && index($0, ": " name " ") && !/ Passed / { show = 1 }
    show { print }
  ' "$first"
done
exit 1
