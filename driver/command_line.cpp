#include "driver/command_line.h"

#include <cstring>

#include "console/console.h"
#include "driver/help_text.h"

namespace driver {
namespace {

constexpr int UsageError = 2;  // the status of a refused argument, as Unix programs use it

[[noreturn]] void ShowHelp() {
  for (int i = 0; i < SystemHelp.RowCount; i++) {
    console::WriteText(SystemHelp.Rows[i], 0);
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
  Append(message, length, SystemHelp.TryHelp, sizeof message);
  Append(message, length, "\n", sizeof message);
  message[length] = 0;
  console::WriteErrorText(message);
  console::EndProgram(UsageError);
}

}  // namespace

void TakeCommandLine(int argc, char** argv) {
  if (argc < 2) return;
  if (std::strcmp(argv[1], "--help") == 0) ShowHelp();
  if (SystemHelp.TakesSlashQuestion && std::strcmp(argv[1], "/?") == 0) ShowHelp();
  if (std::strcmp(argv[1], "--version") == 0) ShowVersion();
  Refuse(argv[1]);
}

}  // namespace driver
