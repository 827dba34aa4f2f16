// The command line's texts for a POSIX terminal (and the page, which has no
// command line of its own).
#include "driver/help_text.h"

namespace driver {
namespace {

// The doubled backslash makes the row show '20\n' as the user must type it; a single one would
// break the row in two. Rows here carry no line end, and the indented ones are examples or table
// entries.
const char* const Rows[] = {
    "Usage: machin-pi [--help | --version]",
    "Computes pi to as many decimal places as you ask for (up to 2158) by Machin's",
    "formula, shows the digits and reports by the clock when the computation",
    "started, when it ended and how long it took; then it asks for the next N.",
    "",
    "  --help     show this text and exit",
    "  --version  show the version and exit",
    "",
    "At a terminal, type N after the prompt and press Enter; Backspace and Escape",
    "edit the line, Ctrl-C stops the program, and Ctrl-D on an empty line (Ctrl-Z",
    "on Windows) ends the input.",
    "In a pipe, standard input is read by the same rules and echoed, so that",
    "  printf '20\\n' | machin-pi",
    "writes what the screen would show.",
    "",
    "Exit status:",
    "  0    the input has ended, or --help or --version has answered",
    "  1    the output could not be written",
    "  2    an unknown option",
    "  106  the line typed for N is not a whole number within 32 bits",
    "  255  Ctrl-C",
    "",
    "The manual page: man machin-pi",
    "On Windows, README.txt beside machin-pi.exe says how to run it.",
};

}  // namespace

// This is the same object that the DOS file defines, so a program can link only one of them.
// RowCount is worked out from the array, 24 rows here. TakesSlashQuestion is false in step with
// Rows, which lists no /?; a POSIX shell may expand that word as a file pattern.
const HelpText SystemHelp = {
    .Rows = Rows,
    .RowCount = sizeof Rows / sizeof Rows[0],
    .TryHelp = "Try 'machin-pi --help'.",
    .TakesSlashQuestion = false,
};

}  // namespace driver
