#include "driver/command_line.h"

#include <cstring>

#include "console/console.h"
#include "console/program_end.h"

namespace driver {
namespace {

constexpr int UsageError = 2;  // the status of a refused argument, as Unix programs use it

// One row a string; none is wider than the screen, so none wraps.
#if defined(MACHIN_DOS)
// For DOS, whose users ask a program with /? and run it from COMMAND.COM.
constexpr const char* DosHelpOption = "/?";
constexpr const char* TryHelp = "Try 'MACHINPI /?'.";
const char* const HelpRows[] = {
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
    "  2    an unknown option",
    "  106  the line typed for N is not a whole number within 32 bits",
    "  255  Ctrl-Break or Ctrl-C",
    "",
    "README.TXT beside MACHINPI.COM says more.",
};
#else
constexpr const char* TryHelp = "Try 'machin-pi --help'.";
// Windows has neither printf nor man: its rows name what it has.
const char* const HelpRows[] = {
    "Usage: machin-pi [--help | --version]",
    "Computes pi to as many decimal places as you ask for (up to 2158) by Machin's",
    "formula, shows the digits and reports by the clock when the computation",
    "started, when it ended and how long it took; then it asks for the next N.",
    "",
    "  --help     show this text and exit",
    "  --version  show the version and exit",
    "",
#if defined(_WIN32)
    "At a console, type N after the prompt and press Enter; Backspace and Escape",
    "edit the line, Ctrl-C stops the program, and Ctrl-Z on an empty line ends",
    "the input.",
    "From a pipe or a file, standard input is read by the same rules and echoed,",
    "so that either of",
    "  echo 20| machin-pi.exe > pi.txt                  (in cmd)",
    "  '20' | .\\machin-pi.exe | Set-Content pi.txt     (in PowerShell)",
    "writes into pi.txt what the screen would show.",
#else
    "At a terminal, type N after the prompt and press Enter; Backspace and Escape",
    "edit the line, Ctrl-C stops the program, and Ctrl-D on an empty line (Ctrl-Z",
    "on Windows) ends the input.",
    "In a pipe, standard input is read by the same rules and echoed, so that",
    "  printf '20\\n' | machin-pi",
    "writes what the screen would show.",
#endif
    "",
    "Exit status:",
    "  0    the input has ended, or --help or --version has answered",
    "  1    the output could not be written",
    "  2    an unknown option",
    "  106  the line typed for N is not a whole number within 32 bits",
    "  255  Ctrl-C",
    "",
#if defined(_WIN32)
    "README.txt beside machin-pi.exe says more.",
#else
    "The manual page: man machin-pi",
    "On Windows, README.txt beside machin-pi.exe says how to run it.",
#endif
};
#endif

[[noreturn]] void ShowHelp() {
  for (const char* row : HelpRows) {
    console::WriteText(row, 0);
    console::EndLine();
    console::CheckIO();
  }
  console::EndProgram(0);
}

[[noreturn]] void ShowVersion() {
  console::WriteText("machin-pi " MACHIN_PI_VERSION, 0);
  console::EndLine();
  console::CheckIO();
  console::EndProgram(0);
}

// Appends at most `limit` characters of `text` to the message.
void Append(char* message, size_t& length, const char* text, size_t limit) {
  for (size_t i = 0; text[i] && i < limit; i++) message[length++] = text[i];
}

// Both rows go out in one write; an argument longer than any option is cut
// so that they fit the fixed buffer.
[[noreturn]] void Refuse(const char* argument) {
  constexpr size_t ArgumentShown = 400;
  static char message[512];
  size_t length = 0;
  Append(message, length, "machin-pi: unknown option '", sizeof message);
  Append(message, length, argument, ArgumentShown);
  Append(message, length, "'\n", sizeof message);
  Append(message, length, TryHelp, sizeof message);
  Append(message, length, "\n", sizeof message);
  message[length] = 0;
  console::WriteErrorText(message);
  console::EndProgram(UsageError);
}

}  // namespace

void TakeCommandLine(int argc, char** argv) {
  if (argc < 2) return;
  if (std::strcmp(argv[1], "--help") == 0) ShowHelp();
#if defined(MACHIN_DOS)
  if (std::strcmp(argv[1], DosHelpOption) == 0) ShowHelp();
#endif
  if (std::strcmp(argv[1], "--version") == 0) ShowVersion();
  Refuse(argv[1]);
}

}  // namespace driver
