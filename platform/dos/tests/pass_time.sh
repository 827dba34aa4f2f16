#!/usr/bin/env bash
# Not a test: the time of one pass of MACHINPI.COM as its own report gives
# it, under DOSBox at a fixed cycle count. The clock the program reads is the
# emulator's, so the figure is the same from run to run whatever the host's
# load (to a tick of 55 ms), and it counts the emulated instructions.
#
#   pass_time.sh BUILD [PLACES [CYCLES]]    (default: 2158 places, 3000 cycles)
#
# BUILD is the dos preset's build folder (build-dos). It prints one line:
#   DOS, 2158 places at cycles=fixed 3000: 29.10 s
set -uo pipefail
places=${2:-2158}
dos_cycles=${3:-3000}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh" pass_time "${1:?usage: pass_time.sh BUILD [PLACES [CYCLES]]}" "$here/../../.."

printf '%s\n' "$places" > "$drive/KEYS.TXT"
run_dos "MACHINPI < KEYS.TXT > OUT.TXT"
total=$(tr -d '\r' < "$(dos_file OUT.TXT)" | sed -n 's/^TOTAL    TIME :=//p')
[ -n "$total" ] || fail "no time report: $(tail -3 "$(dos_file OUT.TXT)")"
[ "$failures" -eq 0 ] || exit 1
IFS=:. read -r hours minutes seconds hundredths <<< "$total"
printf 'DOS, %s places at cycles=fixed %s: %d.%02d s\n' "$places" "$dos_cycles" \
  $((hours * 3600 + minutes * 60 + seconds)) "$hundredths"
