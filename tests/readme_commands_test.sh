#!/usr/bin/env bash
# The README's commands are the ones CI runs: every group that a README line
# installs with tools/install-deps.sh is installed by .ci/run's install line,
# and every workflow it starts, .ci/run starts too. The two set-up commands
# (the program alone, and every test) must be among them.
# Usage: readme_commands_test.sh SOURCE-DIR
set -euo pipefail
cd "$1"
fail() { echo "$*"; exit 1; }

readme_lines=$(grep -E '^tools/install-deps\.sh ' README.md) || fail "README.md has no install command"
ci_groups=$(sed -n -E 's/^tools\/install-deps\.sh ([a-z0-9 ]+)$/\1/p' .ci/run)
[ -n "$ci_groups" ] || fail ".ci/run has no install line"
# shellcheck disable=SC2086  # one word a group
ci_packages=$(tools/install-deps.sh --list $ci_groups)

for preset in default test; do
  grep -q -E "^tools/install-deps\.sh [a-z0-9 ]+ && cmake --workflow --preset $preset( |$)" <<<"$readme_lines" ||
    fail "README.md has no set-up command for the $preset preset"
done

while read -r line; do
  groups=$(sed -E 's/^tools\/install-deps\.sh ([a-z0-9 ]+).*/\1/; s/ +$//' <<<"$line")
  # shellcheck disable=SC2086  # one word a group
  packages=$(tools/install-deps.sh --list $groups) || fail "README.md: $line: $packages"
  for package in $packages; do
    grep -q -x -F "$package" <<<"$ci_packages" ||
      fail "README.md: $line: $package is not installed by .ci/run (groups $ci_groups)"
  done
  preset=$(sed -n -E 's/.*cmake --workflow --preset ([a-z0-9-]+).*/\1/p' <<<"$line")
  [ -z "$preset" ] || grep -q -x -F "cmake --workflow --preset $preset" .ci/run ||
    fail "README.md: $line: .ci/run does not run the $preset workflow"
done <<<"$readme_lines"
echo "the README's commands are those of .ci/run (groups $ci_groups)"
