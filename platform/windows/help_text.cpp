// The command line's texts for a Windows console: Windows has neither
// printf nor man, so the rows name what it has.
#include "driver/help_text.h"

namespace driver {
namespace {

// Each entry is one row without its line end, and an empty string is a blank row. The comma after
// each entry matters: without it the compiler joins two neighbouring literals into one row. The
// keys and statuses must agree with windows_console.cpp, where Ctrl-Z becomes the end-of-input
// byte 4 and a broken pipe ends with status 1, so it has no row of its own.
const char* const Rows[] = {
    "Usage: machin-pi [--help | --version]",
    "Computes pi to as many decimal places as you ask for (up to 2158) by Machin's",
    "formula, shows the digits and reports by the clock when the computation",
    "started, when it ended and how long it took; then it asks for the next N.",
    "",
    "  --help     show this text and exit",
    "  --version  show the version and exit",
    "",
    "At a console, type N after the prompt and press Enter; Backspace and Escape",
    "edit the line, Ctrl-C stops the program, and Ctrl-Z on an empty line ends",
    "the input.",
    "From a pipe or a file, standard input is read by the same rules and echoed,",
    "so that either of",
    "  echo 20| machin-pi.exe > pi.txt                  (in cmd)",
    "  '20' | .\\machin-pi.exe | Set-Content pi.txt     (in PowerShell)",
    "writes into pi.txt what the screen would show.",
    "",
    "Exit status:",
    "  0    the input has ended, or --help or --version has answered",
    "  1    the output could not be written",
    "  2    an unknown option",
    "  106  the line typed for N is not a whole number within 32 bits",
    "  255  Ctrl-C",
    "",
    "README.txt beside machin-pi.exe says more.",
};

}  // namespace

// The count is taken while Rows is still an array, so it follows when rows are added or removed:
// 25 pointers of 8 bytes give 200 / 8 = 25.
const HelpText SystemHelp = {
    .Rows = Rows,
    .RowCount = sizeof Rows / sizeof Rows[0],
    .TryHelp = "Try 'machin-pi --help'.",
    .TakesSlashQuestion = false,
};

}  // namespace driver
