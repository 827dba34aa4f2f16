#!/usr/bin/env bash
# The README's commands are the ones CI runs, and each can be followed as
# written: every group that a README line installs with tools/install-deps.sh
# is installed by .ci/run's install line, and every workflow it starts,
# .ci/run starts too; the two set-up commands (the program alone, and every
# test) are among them; and every fenced block whose commands need a group
# starts with an install line, no command coming before the line that
# installs its groups.
# Usage: readme_commands_test.sh SOURCE-DIR
set -euo pipefail
cd "$1"
fail() { echo "$*"; exit 1; }

readme_lines=$(grep -E '^\(?tools/install-deps\.sh ' README.md) || fail "README.md has no install command"
ci_groups=$(sed -n -E 's/^tools\/install-deps\.sh ([a-z0-9 ]+)$/\1/p' .ci/run)
[ -n "$ci_groups" ] || fail ".ci/run has no install line"
# shellcheck disable=SC2086  # one word a group
ci_packages=$(tools/install-deps.sh --list $ci_groups)

for preset in default test; do
  grep -q -E "^tools/install-deps\.sh [a-z0-9 ]+ && cmake --workflow --preset $preset( |$)" <<<"$readme_lines" ||
    fail "README.md has no set-up command for the $preset preset"
done

while read -r line; do
  groups=$(sed -E 's/^\(?tools\/install-deps\.sh ([a-z0-9 ]+).*/\1/; s/ +$//' <<<"$line")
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

# Which groups each preset needs, and each command the README's blocks use
# (an extended regular expression that finds it in a line). The groups of
# the README's first install line (the program's) are taken as installed in
# every block: the rest of the README comes after that command.
declare -A preset_groups=(
  [default]=program [test]="program tests" [sanitize]="program tests" [bench]="program bench"
  [fuzz]="program fuzz" [arm64]="program arm64" [windows]="program windows"
  [windows-zip]="program windows" [dos]="program dos" [web]="program web")
tools=(
  '(^|[ (|&;])cmake |(^|[ (|&;])cpack( |$|\))|(^|[ (|&;<])\./build/=program'
  'cpack -G DEB=deb'
  '(^|[ (|&;])man =man'
  'qemu-aarch64=arm64'
  '/wine64 |(^|[ (|&;])wine =windows'
  '(^|[ (|&;])dosbox =dos'
  '(^|[ (|&;])(npm|node|python3) =web'
  'tools/soak-tests\.sh|(^|[ (|&;])(git|lintian|hardening-check) =tests')
first_groups=$(sed -n -E '1s/^\(?tools\/install-deps\.sh ([a-z0-9 ]+).*/\1/p' <<<"$readme_lines")

# The groups a line's commands need, one a line.
needs_of() {
  local line=$1 row preset
  for row in "${tools[@]}"; do
    # shellcheck disable=SC2086  # one word a group
    ! grep -q -E -- "${row%=*}" <<<"$line" || printf '%s\n' ${row##*=}
  done
  # shellcheck disable=SC2013  # one word a preset
  for preset in $(grep -o -E -- '--preset [a-z0-9-]+|soak-tests\.sh [a-z0-9-]+' <<<"$line" |
    sed -E 's/^[^ ]+ //'); do
    [ -n "${preset_groups[$preset]+set}" ] || fail "README.md: $line: the test knows no preset $preset"
    # shellcheck disable=SC2086  # one word a group
    printf '%s\n' ${preset_groups[$preset]}
  done
}

in_block=false
number=0
while IFS= read -r text; do
  number=$((number + 1))
  if [[ $text == '```'* ]]; then
    if ! $in_block; then
      in_block=true
      block_start=$((number + 1))
      installed=" $first_groups "
    else
      in_block=false
    fi
    continue
  fi
  $in_block || continue
  # The command without its comment.
  line=$(sed -E 's/(^|[[:space:]])#.*//' <<<"$text")
  if [[ $line =~ ^\(?tools/install-deps\.sh\ ([a-z0-9 ]+) ]]; then
    installed+="${BASH_REMATCH[1]} "
    [ "$number" -ne "$block_start" ] || starts_with_install=true
  elif [ "$number" -eq "$block_start" ]; then
    starts_with_install=false
  fi
  needs=$(needs_of "$line") || fail "$needs"
  for group in $needs; do
    [[ $first_groups == *"$group"* ]] && continue
    $starts_with_install || fail "README.md:$block_start: the block does not start with an" \
      "install line, and README.md:$number needs the group $group: $text"
    [[ $installed == *" $group "* ]] || fail "README.md:$number needs the group $group, which no" \
      "install line of its block installs on it or before it: $text"
  done
done <README.md
echo "the README's commands are those of .ci/run (groups $ci_groups), each block after its install line"
