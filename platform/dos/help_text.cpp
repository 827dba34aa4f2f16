// The command line's texts for DOS, whose users ask a program with /? and
// run it from COMMAND.COM.
#include "driver/help_text.h"

namespace driver {
namespace {

// Each string is one row without a line end, and "" is a blank row. Keep the comma after each:
// without it, C++ joins two literals into one row. Rows stay under 80 columns. Status 1 also
// covers the start-up code's two refusals, an older processor and too little memory, which end
// with 4C01h.
const char* const Rows[] = {
    "Usage: MACHINPI [/? | --help | --version]",
    "Computes pi to as many decimal places as you ask for (up to 2158) by Machin's",
    "formula, shows the digits and reports by the clock when the computation",
    "started, when it ended and how long it took; then it asks for the next N.",
    "",
    "  /?, --help  show this text and end",
    "  --version   show the version and end",
    "",
    "Type N after the prompt and press Enter; Backspace and Escape edit the line,",
    "Ctrl-Break or Ctrl-C stops the program, and Ctrl-Z on an empty line ends it.",
    "With standard input and output redirected it reads the keys from a file and",
    "writes what the screen would show:  MACHINPI < KEYS.TXT > PI.TXT",
    "",
    "Exit status, for IF ERRORLEVEL in a batch file:",
    "  0    the input has ended, or /?, --help or --version has answered",
    "  1    the output could not be written, or the PC is not a 386 or later",
    "       or has too little memory",
    "  2    an unknown option",
    "  106  the line typed for N is not a whole number within 32 bits",
    "  255  Ctrl-Break or Ctrl-C",
    "",
    "README.TXT beside MACHINPI.COM says more.",
};

}  // namespace

// The count follows the array, here 22 rows, so a new row needs no change here. The initializers
// must keep HelpText's member order.
const HelpText SystemHelp = {
    .Rows = Rows,
    .RowCount = sizeof Rows / sizeof Rows[0],
    .TryHelp = "Try 'MACHINPI /?'.",
    .TakesSlashQuestion = true,
};

}  // namespace driver
