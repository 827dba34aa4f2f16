#!/usr/bin/env bash
# MACHINPI.COM at the BIOS's screen and keyboard under DOSBox, its keys fed
# by the tests' loader (LOADER.COM), which reports the screen's rows (those
# scrolled off the top too), where the hardware cursor stood at each key,
# the exit status and the vectors of int 1Bh and int 23h after the program;
# the program's standard input or output may be redirected all the same,
# and the loader can choose the display page and the memory left free.
# The rows are those that the Linux build's transcript shows for the same
# keys (transcripts/NAME.out, made by `perl keys.pl --linux < NAME.keys |
# machin-pi` with the clock rows masked).
set -uo pipefail
source "$(dirname "$0")/common.sh"

title=$'                        THE COMPUTATION OF PI\n                     -----------------------------'
prompt="INPUT NO. DECIMAL PLACES N < 2150"

# The words of keys.pl in transcripts/NAME.keys.
transcript_keys() { cat "$dos_tests/transcripts/$1.keys"; }

# NAME KEYS [LOADER-OPTION [REST]]: the program run by the loader with the keys
# (words of keys.pl), and REST after its name (arguments, a redirection);
# the report in $work/NAME.report, its screen rows in $work/NAME.screen
# (clock rows masked).
cases=()
add_run() {
  local name=$1 keys=$2 option=${3:-} rest=${4:-} n=${#cases[@]}
  perl "$dos_tests/keys.pl" --loader <<<"$keys" > "$drive/K$n.TXT"
  cases+=("$name")
  lines+=("LOADER $option K$n.TXT R$n.TXT MACHINPI.COM $rest")
}

run_all() {
  run_dos "${lines[@]}"
  local i
  for i in "${!cases[@]}"; do
    local report=$work/${cases[$i]}.report
    if ! lf_lines "$(dos_file "R$i.TXT")" > "$report" 2> /dev/null; then
      fail "${cases[$i]}: no report from the loader"
      : > "$report"
    fi
    sed '1,/^SCREEN$/d' "$report" | mask_clock | screen_rows > "$work/${cases[$i]}.screen"
  done
}

# NAME WHAT WANT: a line of the report.
expect_line() {
  grep -qx "$3" "$work/$1.report" || fail "$1: $2: $(grep "^${3%% *}" "$work/$1.report" | head -3 | tr '\n' ' ')"
}

expect_end() {
  local name=$1 status=$2
  expect_line "$name" "the status" "STATUS $status"
  expect_line "$name" "int 1Bh after the program" "INT1B same"
  expect_line "$name" "int 23h after the program" "INT23 same"
  grep -qx "USED UP" "$work/$name.report" && fail "$name: the program did not end by its keys"
}

# NAME EXPECTED-ROWS-FILE
expect_screen() {
  if ! cmp -s "$2" "$work/$1.screen"; then
    fail "$1: the screen's rows differ from the expected ones"
    diff "$2" "$work/$1.screen" | head -20 >&2
  fi
}

expect_transcript() {
  screen_rows "$dos_tests/transcripts/$2.out" > "$work/$1.expected"
  expect_screen "$1" "$work/$1.expected"
}

expect_rows() {
  local name=$1
  shift
  printf '%s\n' "$@" > "$work/$name.expected"
  expect_screen "$name" "$work/$name.expected"
}

# A dialogue with every editing key, a key without a character, 20 and 2158
# places (rows scrolled off included) and 2159 refused, ended by Ctrl-Z;
# the hardware cursor below the prompt at the first key, and after each
# echo. Then the same 20 places from a 40-column mode, which the program
# leaves for the 80-column one.
screen_session() {
  lines=()
  add_run session "$(transcript_keys session)"
  add_run forty_columns "$(transcript_keys twenty)" /M1
  run_all
  expect_end session 0
  expect_transcript session session
  expect_line session "the cursor at the first key" "CURSOR 3 0"
  expect_line session "the cursor after 12 typed" "CURSOR 3 2"
  expect_end forty_columns 0
  expect_line forty_columns "the mode at the end" "MODE 3 COLUMNS 80"
  expect_transcript forty_columns twenty
}

# Ctrl-Break and Ctrl-C at the prompt and during a computation of 2158
# places (Ctrl-C as the key, and as DOS finds it): the ^C row, status 255,
# the vectors as they were. The break in a computation is acted on after the
# listing's first text.
breaks() {
  lines=()
  add_run break_at_prompt '"12" BREAK'
  add_run break_computing '"2158" ENTER BREAK-AFTER:2'
  add_run ctrl_c_at_prompt '"12" CTRL-C'
  add_run dos_ctrl_c_computing '"2158" ENTER DOS-CTRL-C'
  add_run ctrl_c_computing '"2158" ENTER PAUSE:2 CTRL-C'
  run_all
  local name
  for name in break_at_prompt ctrl_c_at_prompt; do
    expect_end "$name" 255
    expect_rows "$name" "$title" "$prompt" "12^C"
  done
  for name in break_computing dos_ctrl_c_computing ctrl_c_computing; do
    expect_end "$name" 255
    expect_rows "$name" "$title" "$prompt" "2158" "PI:=3.^C"
  done
}

# Ctrl-Z: ignored on a line that holds a character, the end of the input
# (status 0) on an empty one. Error 106: the message's row after the
# screen's rows, status 106; with standard output redirected, the message
# in the file after the transcript.
endings() {
  lines=()
  add_run ctrl_z "$(transcript_keys ctrl_z)"
  add_run error_106 "$(transcript_keys error_106)"
  add_run error_106_redirected "$(transcript_keys error_106)" "" "> OUT.TXT"
  run_all
  expect_end ctrl_z 0
  expect_transcript ctrl_z twenty
  expect_end error_106 106
  expect_transcript error_106 error_106
  expect_end error_106_redirected 106
  compare_transcript "error 106, redirected" "$(dos_file OUT.TXT)" "$dos_tests/transcripts/error_106.out"
}

# The command line as DOS users have it: /? and --help answer with the help
# text for DOS, --version with the version, status 0 and the screen's mode
# untouched; any other argument is refused on standard error (the screen
# here), naming /?, status 2.
command_line() {
  lines=()
  add_run help_on_screen "" "" "/?"
  add_run refused "" "" "-x --help"
  add_run refused_redirected "" "" "-x > REFUSED.TXT"
  lines+=("MACHINPI --help > HELP.TXT" "MACHINPI --version > VERSION.TXT")
  run_all
  expect_end help_on_screen 0
  grep -qx "Usage: MACHINPI \[/? | --help | --version\]" "$work/help_on_screen.screen" ||
    fail "/?: no usage row on the screen"
  expect_end refused 2
  grep -A1 -x "machin-pi: unknown option '-x'" "$work/refused.screen" | grep -qx "Try 'MACHINPI /?'." ||
    fail "-x: no refusal naming /? on the screen: $(tail -3 "$work/refused.screen")"
  expect_end refused_redirected 2
  grep -qx "machin-pi: unknown option '-x'" "$work/refused_redirected.screen" ||
    fail "-x, standard output redirected: no refusal on the screen"
  [ -s "$(dos_file REFUSED.TXT)" ] && fail "-x: the refusal on standard output"
  lf_lines "$(dos_file HELP.TXT)" > "$work/help" || fail "--help: a line end that is not CR LF"
  [ "$(head -1 "$work/help")" = "Usage: MACHINPI [/? | --help | --version]" ] ||
    fail "--help: $(head -1 "$work/help")"
  grep -q "^  255  Ctrl-Break or Ctrl-C$" "$work/help" || fail "--help: no exit statuses"
  [ "$(cat "$(dos_file VERSION.TXT)")" = $'machin-pi 1.0.0\r' ] ||
    fail "--version: $(od -c "$(dos_file VERSION.TXT)" | head -2)"
}

# With standard input redirected, the keyboard is still watched: the keys
# typed are taken and dropped, and a Ctrl-C among them is the break while
# passes of 2158 places run (output on the screen, and into a file); so is
# Ctrl-Break. The input would last for 20 passes.
redirected_breaks() {
  lines=()
  printf '2158\r\n%.0s' {1..20} > "$drive/PASSES.TXT"
  add_run ctrl_c_redirected '"12" ESCAPE PAUSE:4 CTRL-C' "" "< PASSES.TXT"
  add_run ctrl_c_both_redirected '"12" PAUSE:4 CTRL-C' "" "< PASSES.TXT > OUT.TXT"
  add_run break_redirected 'BREAK-AFTER:4' "" "< PASSES.TXT"
  run_all
  local name last
  for name in ctrl_c_redirected ctrl_c_both_redirected break_redirected; do
    expect_end "$name" 255
  done
  for name in ctrl_c_redirected break_redirected; do
    last=$(tail -1 "$work/$name.screen")
    [[ $last == *^C ]] || fail "$name: the last row is not ended by ^C: $last"
  done
  lf_lines "$(dos_file OUT.TXT)" > "$work/out" || fail "Ctrl-C, output redirected: a line end that is not CR LF"
  last=$(tail -1 "$work/out")
  [[ $last == *^C ]] || fail "Ctrl-C, output redirected: the file does not end with ^C: $last"
}

# Standard input that is the NUL device is an empty input: the title and the
# prompt, status 0. (Should the program wait for input, the loader's
# Ctrl-Break after two seconds ends it with 255.)
nul_input() {
  lines=()
  add_run nul 'BREAK-AFTER:36' "" "< NUL"
  run_all
  expect_end nul 0
  screen_rows "$sources/tests/transcripts/empty_input.out" > "$work/nul.expected"
  expect_screen nul "$work/nul.expected"
}

# With display page 1 active, the program's screen is page 1, and the cursor
# moved is page 1's.
display_page() {
  lines=()
  add_run page_one "$(transcript_keys twenty)" /P1
  run_all
  expect_end page_one 0
  expect_line page_one "the page at the end" "PAGE 1"
  expect_line page_one "the cursor at the first key" "CURSOR 3 0"
  expect_transcript page_one twenty
}

# The memory that the program needs, as the zip's README names it: with 1 KB
# less free it says so and ends with 1, and with 1 KB more it runs.
memory() {
  local kb
  kb=$(tr -d '\r' < "$build/README.TXT" | grep -o '[0-9]* KB of free' | grep -o '^[0-9]*')
  [ -n "$kb" ] || { fail "README.TXT names no memory"; return; }
  lines=()
  add_run too_little "" "/K$((kb - 1))"
  add_run enough "$(transcript_keys twenty)" "/K$((kb + 1))"
  run_all
  expect_end too_little 1
  [ "$(tail -1 "$work/too_little.screen")" = "machin-pi needs $kb KB of memory." ] ||
    fail "$((kb - 1)) KB free: $(tail -1 "$work/too_little.screen")"
  expect_end enough 0
  expect_transcript enough twenty
}

# Output redirected to a drive with three clusters free (a 360 KB floppy's
# image): the output fills them, and the program ends with status 1 and the
# vectors as they were; the file is the transcript's first 3072 bytes, and
# nothing is written after the failed write.
full_drive() {
  local image=$drive/A.IMG free
  mformat -i "$image" -f 360 -C :: || { fail "mformat"; return; }
  free=$(mdir -i "$image" :: | sed -n 's/ bytes free//p' | tr -d ' ')
  head -c $((free - 3072)) /dev/zero > "$work/filler"
  mcopy -i "$image" "$work/filler" ::FILLER.BIN || { fail "mcopy"; return; }
  printf '2158\r\n2158\r\n' > "$drive/PASSES.TXT"
  lines=("IMGMOUNT A C:\\A.IMG -t floppy")
  add_run full "" "" "< PASSES.TXT > A:\\OUT.TXT"
  run_all
  expect_end full 1
  mcopy -i "$image" ::OUT.TXT "$work/out" || { fail "no OUT.TXT on the drive"; return; }
  expected_passes 2158 2158 | perl -pe 's/\n/\r\n/' | head -c 3072 > "$work/expected"
  cmp "$work/expected" "$work/out" || fail "the file is not the transcript's first 3072 bytes"
}

case "$case_name" in
  screen_session | breaks | endings | command_line | redirected_breaks | nul_input | display_page | \
    memory | full_drive) "$case_name" ;;
  *) fail "no case $case_name" ;;
esac
finish
