#!/usr/bin/env bash
# The manual page formats without a warning and names what a user looks for.
set -euo pipefail
page=$1
warnings=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$page" 2>&1 >/dev/null)
if [ -n "$warnings" ]; then
  echo "$warnings"
  exit 1
fi
text=$(MANWIDTH=80 LC_ALL=C.UTF-8 man -l "$page" 2>/dev/null)
for heading in NAME SYNOPSIS DESCRIPTION SCREEN KEYS 'EXIT STATUS'; do
  grep -q "^$heading" <<<"$text" || { echo "missing $heading"; exit 1; }
done
for status in 0 1 106 255; do
  grep -qE "^       $status( |\$)" <<<"$text" || { echo "missing exit status $status"; exit 1; }
done
echo "man page ok"
