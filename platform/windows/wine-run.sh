#!/bin/sh
# wine-run.sh PREFIX PROGRAM.exe [ARG...]: runs a Windows program under Wine
# with the Wine prefix PREFIX (the build's own), quietly: no debug channels,
# and no prompt for Mono or Gecko. The prefix is made on first use, once,
# however many programs start at the same time, its chatter dropped.
set -e
export WINEPREFIX="$1"
shift
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$(dirname -- "$WINEPREFIX")"
  flock "$WINEPREFIX.lock" sh -c '
    [ -f "$WINEPREFIX/system.reg" ] && exit 0
    "$1" wineboot --init && "$(dirname -- "$1")/wineserver" -w' sh "$wine" >/dev/null 2>&1
fi
exec "$wine" "$@"
