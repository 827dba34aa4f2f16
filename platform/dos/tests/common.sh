# Sourced by the DOS tests' host scripts: DOSBox with no display, a drive C:
# of the test's own, and the transcript rules (tests/support/
# transcript_checks.sh, with the failure count). Each script is called as:
#   SCRIPT CASE BUILD SOURCES
# (BUILD: the folder of the .COM files, MACHINPI.COM and the tests' own;
# SOURCES: the top of the sources.)

case_name=$1 build=$2 sources=$3
dos_tests=$sources/platform/dos/tests  # this folder: the scripts, keys.pl, transcripts/
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
drive=$work/c
mkdir -p "$drive" "$work/home"
cp "$build"/*.COM "$drive/"
source "$sources/tests/support/transcript_checks.sh"

# CI's DOSBox: no window, no sound, no keyboard layout, and a fixed cycle
# count, so that emulated times repeat from run to run (a script may set
# dos_cycles before it sources this file).
cat > "$work/dosbox.conf" <<CONF
[sdl]
output=surface
[dosbox]
machine=svga_s3
memsize=4
[cpu]
core=dynamic
cycles=fixed ${dos_cycles:-400000}
[mixer]
nosound=true
[midi]
mpu401=none
mididevice=none
[sblaster]
sbtype=none
[gus]
gus=false
[speaker]
pcspeaker=false
tandy=off
disney=false
[dos]
keyboardlayout=none
CONF

# Runs the DOS command lines given, one after the other, as RUN.BAT on drive
# C:, and then ends DOSBox. (A batch file must be started with CALL, or the
# exit after it never runs.)
run_dos() {
  printf '%s\r\n' "$@" > "$drive/RUN.BAT"
  HOME=$work/home SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    timeout 100 dosbox -conf "$work/dosbox.conf" -c "mount c $drive" -c "c:" \
    -c "CALL RUN.BAT" -c exit > "$work/dosbox.log" 2>&1 ||
    fail "DOSBox ended with status $? ($(tail -3 "$work/dosbox.log"))"
}

# A file that a DOS program wrote, as the host sees it (DOSBox makes names
# uppercase).
dos_file() { printf '%s/%s' "$drive" "${1^^}"; }

# The expected transcript of passes for the places given, one after the
# other, from the title on (clock rows masked); "refused" after a number
# stands for the refusal of an N above 2158.
expected_passes() { perl "$dos_tests/passes.pl" "$sources/tests/data/pi_decimals.txt" "$@"; }

# DOSBox 0.74 expands no %ERRORLEVEL%: the lines that leave in FILE the
# highest of 1, 2, 3, 106, 107 and 255 that the status reaches, which tells
# each of the program's statuses (0 leaves the file empty) from the others.
status_probe() {
  local level
  for level in 1 2 3 106 107 255; do
    printf 'IF ERRORLEVEL %s ECHO %s>>%s\n' "$level" "$level" "$1"
  done
}

# The status that the probe's FILE tells: 0, 1, 2, 106, 255, or a range.
probed_status() {
  local last
  last=$(tr -d '\r' < "$(dos_file "$1")" | tail -1)
  case $last in
    "") echo 0 ;;
    3) echo 3-105 ;;
    107) echo 107-254 ;;
    *) echo "$last" ;;
  esac
}

# The rows that a transcript (LF) shows on a screen: '\b' moves one column
# left, never before the first; each row without its trailing blanks, and no
# empty rows at the end.
screen_rows() {
  perl -0777 -ne '
    my @rows = (""); my $col = 0;
    for my $c (split //) {
      if ($c eq "\n") { push @rows, ""; $col = 0; next }
      if ($c eq "\b") { $col-- if $col > 0; next }
      my $row = \$rows[-1];
      $$row .= " " x ($col - length $$row) if length $$row < $col;
      substr($$row, $col, 1) = $c;
      $col++;
    }
    s/ +$// for @rows;
    pop @rows while @rows && $rows[-1] eq "";
    print "$_\n" for @rows;' "$@"
}
