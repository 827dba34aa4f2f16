#!/usr/bin/env bash
# The manual page formats without a warning, names what a user looks for, has
# no line stretched to the margin, and shows the program's rows exactly as the
# program writes them.
# Usage: man_page_test.sh PAGE PROGRAM...  (PROGRAM... may start with a launcher's words)
set -euo pipefail
page=$1
shift
fail() { echo "$*"; exit 1; }

indent='       '  # the page's indent of its text and of its literal blocks
# The rows the page shows, as the program writes them. A row is taken when it
# begins like one, so that a row written wrongly is compared too.
session_rows='^( +THE COMPUTATION OF PI| +-+$|INPUT NO\.|N MUST|PI:=3\.|(STARTING|ENDING|TOTAL) +TIME|Runtime error)'
refusal_rows='^(machin-pi: unknown option|Try )'

# Trailing blanks trimmed; every run of digits in the times and in the error's
# location masked as one token; a row that came before is not repeated.
rows_of() {
  grep -E "$1" | sed -E 's/ +$//
    /^(STARTING|ENDING|TOTAL) +TIME/ s/[0-9]+/#/g
    s/^(Runtime error [0-9]+ at )[0-9A-F]+:[0-9A-F]+\./\1#:#./' | awk '!seen[$0]++'
}

status=0
session=$(printf '2159\n20\nx\n' | "$@") || status=$?
[ "$status" -eq 106 ] || fail "the session ended with status $status, not 106"
refusal=$("$@" ARG 2>&1 >/dev/null) || status=$?
[ "$status" -eq 2 ] || fail "the refusal ended with status $status, not 2"

for locale in C C.UTF-8; do
  warnings=$(MANWIDTH=80 LC_ALL=$locale man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$locale: $warnings"
  text=$(MANWIDTH=80 LC_ALL=$locale man -l "$page" 2>/dev/null)

  for heading in NAME SYNOPSIS DESCRIPTION OPTIONS SCREEN KEYS 'EXIT STATUS' ENVIRONMENT FILES; do
    grep -q "^$heading" <<<"$text" || fail "$locale: missing $heading"
  done
  for tag in --help --version 0 1 2 106 255; do
    grep -qE "^$indent$tag( |\$)" <<<"$text" || fail "$locale: missing $tag"
  done

  shown=$(sed -n "s/^$indent//p" <<<"$text")
  for kind in session refusal; do
    pattern=${kind}_rows
    expected=${!kind}
    if ! diff <(rows_of "${!pattern}" <<<"$expected") <(rows_of "${!pattern}" <<<"$shown"); then
      fail "$locale: the page's $kind rows (>) are not the program's (<)"
    fi
  done

  # Left-adjusted text: no run of three or more blanks between words, but
  # in the rows above and before the text of a tagged paragraph (column 15).
  stretched=$(sed -E 's/ +$//' <<<"$text" | grep "^$indent" |
    grep -v -E "^$indent(${session_rows#^}|${refusal_rows#^})" |
    awk 'match($0, /[^ ]   +[^ ]/) && RSTART + RLENGTH - 1 != 15' || true)
  [ -z "$stretched" ] || fail "$locale: lines stretched to the margin:
$stretched"
done
echo "man page ok"
