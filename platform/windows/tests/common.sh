# Sourced by the Windows tests' host scripts, which start the Windows
# programs through the emulator's words, with the failure count and the
# transcript rules of tests/support/transcript_checks.sh.
# Each script is called as: SCRIPT CASE PROGRAM.exe HELPERS SOURCES EMULATOR...
# (HELPERS: the folder of the test programs for Windows; SOURCES: the top of
# the sources.)

case_name=$1 program=$2 helpers=$3 sources=$4
shift 4
emulator=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$sources/tests/support/transcript_checks.sh"

run() { "${emulator[@]}" "$@"; }

# A path as the Windows programs see it (Wine's drive Z: is the root).
windows_path() { printf 'Z:%s' "$1"; }
