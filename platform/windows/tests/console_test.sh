#!/usr/bin/env bash
# The Windows program at a terminal under Wine's console: tmux at 80x25
# (60x25 for a narrow console) types the keys, and the visible screen must be
# the last 25 rows of the program's own piped transcript for the same keys (CR
# LF made LF, the clock rows masked, a row wider than the pane wrapped); the
# modes of the console, read by a parent in the same console, are the same
# after every way out. Ctrl-Z stops Wine itself unless the pane's terminal has
# no suspend character, so the pane first runs `stty susp undef`.
set -uo pipefail
source "$(dirname "$0")/common.sh"

Rows=25
Columns=80
WaitSeconds=120  # for one screen on a loaded machine, Wine's start included

# A tmux server of this test's own for each pane, never the user's: a
# server that is told to end may still take a new session before it goes.
panes=0
socket=machin-pi-test-$$-$panes
tmx() { tmux -L "$socket" -f "$work/tmux.conf" "$@"; }
end_server() {
  tmx kill-server 2>/dev/null
  rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$socket"
}
printf 'set -g status off\nset -g history-limit 0\n' > "$work/tmux.conf"
trap 'end_server; rm -rf "$work"' EXIT

# Starts WORDS in a fresh pane, Columns by Rows, after `stty susp undef`;
# when they end, the pane shows "exit STATUS" and stays.
start_pane() {
  end_server
  panes=$((panes + 1))
  socket=machin-pi-test-$$-$panes
  local command
  command="stty susp undef; $(printf '%q ' "$@"); echo \"exit \$?\"; exec sleep 600"
  tmx new-session -d -x "$Columns" -y "$Rows" -s machin "$command"
}

keys() { tmx send-keys -t machin "$@"; }

# The screen's rows, trailing blanks dropped, the clock rows masked, no empty
# rows at the bottom.
screen() {
  tmx capture-pane -p -t machin | sed 's/ *$//' | mask_clock | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}'
}

# The rows a terminal shows for the transcript on standard input (LF line
# ends, "\b" one column back, a row wider than the pane wrapped onto the
# next), the last 25, as screen() gives them.
render() {
  perl -0777 -ne '
    my @rows;
    for my $text (split /\n/, $_, -1) {
      my @cells; my $col = 0;
      for my $ch (split //, $text) {
        if ($ch eq "\b") { $col-- if $col > 0; } else { $cells[$col++] = $ch; }
      }
      my $row = join("", map { defined $_ ? $_ : " " } @cells);
      push @rows, substr($row, 0, '"$Columns"', "") while length($row) > '"$Columns"';
      push @rows, $row;
    }
    splice(@rows, 0, @rows - '"$Rows"') if @rows > '"$Rows"';
    s/ +$// for @rows;
    pop @rows while @rows && $rows[-1] eq "";
    print map { "$_\n" } @rows;'
}

# The expected screen: the piped transcript for INPUT, then TAIL as it would
# follow on the screen.
expected_screen() {
  local input=$1 tail=${2:-}
  printf '%s' "$input" | run "$program" > "$work/piped"
  lf_lines "$work/piped" > "$work/piped.lf" || fail "piped transcript: a line end not CR LF"
  { mask_clock < "$work/piped.lf"; printf '%s' "$tail"; } | render > "$work/expected"
}

# Waits until the screen is the expected one; fails with both when it does
# not come.
wait_for_screen() {
  local what=$1 deadline=$((SECONDS + WaitSeconds))
  while [ "$SECONDS" -lt "$deadline" ]; do
    screen > "$work/screen"
    cmp -s "$work/screen" "$work/expected" && return 0
    sleep 0.1
  done
  fail "$what: the screen is not the expected one"
  diff "$work/expected" "$work/screen" >&2
  return 1
}

# A pass of 20, a refusal, a pass of 2158, then `12` and Ctrl-C: `12^C`, 255.
# Backspace erases the 2 of 12, Escape the line 13.
screen_session() {
  start_pane "${emulator[@]}" "$program"
  expected_screen ""
  wait_for_screen "title and prompt" || return
  # Wine's console takes ESC and a key right after it as one key with Alt:
  # Escape goes alone, once the line shows.
  keys 12 BSpace 3
  expected_screen "" "13"
  wait_for_screen "12, Backspace, 3" || return
  keys Escape
  expected_screen ""
  wait_for_screen "Escape" || return
  local typed=$'12\b3\x1b20\n'
  keys 20 Enter
  expected_screen "$typed"
  wait_for_screen "a pass of 20 after Backspace and Escape" || return
  grep -qx 'PI:=3.14159 26535 89793 23846' "$work/screen" || fail "no row PI:=3.14159 26535 89793 23846"
  typed+=$'2159\n'
  keys 2159 Enter
  expected_screen "$typed"
  wait_for_screen "the refusal of 2159" || return
  typed+=$'2158\n'
  keys 2158 Enter
  expected_screen "$typed"
  wait_for_screen "a pass of 2158" || return
  keys 12
  expected_screen "$typed" "12"
  wait_for_screen "12 typed" || return
  keys C-c
  expected_screen "$typed" $'12^C\nexit 255\n'
  wait_for_screen "Ctrl-C after 12"
}

# A pass of 120 at COLUMNS: in a console narrower than the program's 80
# columns each digit row wraps, so that its last digits, its count and `PL`
# are seen on the row below; at 80 the program ends the rows itself, and the
# console adds no empty row after them.
digit_rows_at() {
  Columns=$1
  start_pane "${emulator[@]}" "$program"
  expected_screen ""
  wait_for_screen "title and prompt at $Columns columns" || return
  keys 120 Enter
  expected_screen $'120\n'
  wait_for_screen "a pass of 120 at $Columns columns" || return
  local row_end='      58209 74944 59230 78164 06286 20899 86280 34825 34211 70679    100  PL'
  [ "$Columns" -eq 80 ] || row_end='70679    100  PL'
  grep -qx -- "$row_end" "$work/screen" || fail "no row '$row_end' at $Columns columns"
}

narrow_console() {
  digit_rows_at 60
  digit_rows_at 80
}

# Ctrl-H erases as Backspace does: 123 and Ctrl-H show 12.
ctrl_h() {
  start_pane "${emulator[@]}" "$program"
  expected_screen ""
  wait_for_screen "title and prompt" || return
  keys 123 C-h
  expected_screen "" "12"
  wait_for_screen "123 and Ctrl-H"
}

# Ctrl-Z on an empty line ends the input: status 0.
ctrl_z() {
  start_pane "${emulator[@]}" "$program"
  keys 20 Enter
  expected_screen $'20\n'
  wait_for_screen "a pass of 20" || return
  keys C-z
  expected_screen $'20\n' $'exit 0\n'
  wait_for_screen "Ctrl-Z on an empty line"
}

# A malformed number: the run-time error, status 106.
error_106() {
  start_pane "${emulator[@]}" "$program"
  keys abc Enter
  expected_screen $'abc\n' $'exit 106\n'
  wait_for_screen "error 106"
}

# Pastes the bytes of FILE into the pane, as a terminal hands a paste over.
paste_file() {
  tmx load-buffer "$1"
  tmx paste-buffer -t machin
}

# Pastes: 10,000 characters, each erased by the Backspace after it, and 20
# Enter, read whole and in order, run a pass of 20; 20,000 characters and
# Enter make a line of the first 126, a malformed number. A Ctrl-C in the
# middle of a paste is acted on: the keys after it are dropped.
pasted_keys() {
  start_pane "${emulator[@]}" "$program"
  expected_screen ""
  wait_for_screen "title and prompt" || return
  local erased
  erased=$(for _ in $(seq 10000); do printf 'x\b'; done)
  paste_file <(printf '%s20\r' "$erased")
  local typed="$erased"$'20\n'
  expected_screen "$typed"
  wait_for_screen "10,000 characters each erased, then 20 and Enter" || return
  head -c 20000 /dev/zero | tr '\0' x > "$work/paste"
  paste_file <(cat "$work/paste"; printf '\r')
  expected_screen "$typed$(cat "$work/paste")"$'\n' $'exit 106\n'
  wait_for_screen "20,000 characters and Enter" || return
  start_pane "${emulator[@]}" "$program"
  expected_screen ""
  wait_for_screen "title and prompt" || return
  paste_file <(head -c 10000 "$work/paste"; printf '\003'; head -c 10000 "$work/paste"; printf '\r')
  local deadline=$((SECONDS + WaitSeconds))
  until screen | grep -qx 'exit [0-9]*'; do
    [ "$SECONDS" -lt "$deadline" ] || { fail "the paste with a Ctrl-C did not end"; return; }
    sleep 0.1
  done
  screen > "$work/screen"
  grep -qx 'exit 255' "$work/screen" || fail "a Ctrl-C in a paste: $(grep '^exit' "$work/screen")"
  # The break is noted when the console queues the Ctrl-C, however many of
  # the keys before it the program has echoed: the ^C may stand anywhere on
  # the line, its C on the next row where the ^ took column 80.
  tr -d '\n' < "$work/screen" | grep -q '\^Cexit 255$' ||
    fail "a Ctrl-C in a paste: no ^C before the end: $(tail -n 3 "$work/screen")"
}

# The modes probe's report on PROGRAM, after the keys given (--reader-gone
# first: its output a pipe whose reader has gone).
probe_modes() {
  local option=()
  if [ "$1" = --reader-gone ]; then
    option=("$1")
    shift
  fi
  local child=$1
  shift
  rm -f "$work/report"
  start_pane "${emulator[@]}" "$helpers/modes_probe.exe" "$(windows_path "$work/report")" \
    "${option[@]}" "$(windows_path "$child")"
  if [ $# -gt 0 ]; then
    local deadline=$((SECONDS + WaitSeconds))
    until tmx capture-pane -p -t machin | grep -q 'INPUT NO. DECIMAL PLACES'; do
      [ "$SECONDS" -lt "$deadline" ] || { fail "no prompt under the probe; the pane: $(screen | tail -n 5)"; return 1; }
      sleep 0.1
    done
    keys "$@"
  fi
  local deadline=$((SECONDS + WaitSeconds))
  until [ -f "$work/report" ]; do
    [ "$SECONDS" -lt "$deadline" ] || { fail "no report from the probe; the pane: $(screen | tail -n 5)"; return 1; }
    sleep 0.1
  done
}

# Both modes as before, and the status.
modes_kept() {
  local what=$1 status=$2
  read -r _ in_before in_after < <(grep '^input ' "$work/report")
  read -r _ out_before out_after < <(grep '^output ' "$work/report")
  [ "$in_before" = "$in_after" ] || fail "$what: the input mode $in_before became $in_after"
  [ "$out_before" = "$out_after" ] || fail "$what: the output mode $out_before became $out_after"
  grep -qx "status $status" "$work/report" || fail "$what: $(grep status "$work/report"), not $status"
}

# The ways out that Wine can show. A console window closed (and logoff or
# shutdown) has no key in a terminal, and an unhandled exception starts Wine's
# debugger instead of ending the program: those two stay unseen here.
modes() {
  # The probe sees modes that a program leaves changed.
  probe_modes "$helpers/modes_changer.exe" || return
  read -r _ in_before in_after < <(grep '^input ' "$work/report")
  read -r _ out_before out_after < <(grep '^output ' "$work/report")
  [ "$in_before" != "$in_after" ] && [ "$out_before" != "$out_after" ] ||
    fail "the probe does not see modes left changed: $(cat "$work/report")"
  probe_modes "$program" 20 Enter C-z && modes_kept "the end of input" 0
  probe_modes "$program" abc Enter && modes_kept "error 106" 106
  probe_modes "$program" C-c && modes_kept "Ctrl-C" 255
  # Output to a pipe whose reader has gone: the first write fails.
  probe_modes --reader-gone "$program" && modes_kept "a reader gone" 1
}

case "$case_name" in
  screen_session | narrow_console | ctrl_h | ctrl_z | error_106 | pasted_keys | modes) "$case_name" ;;
  *) fail "no case $case_name" ;;
esac
finish
