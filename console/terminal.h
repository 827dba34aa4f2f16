// What the console needs of the system it runs on: a table of a few
// functions. console/posix_terminal.cpp fills it for a POSIX terminal (a port
// to another system replaces that one file); the tests plug in a terminal in
// memory. The console itself never asks which terminal it has.
#pragma once

#include <cstddef>

namespace console {

enum class Stream { Input, Output };

// What Read returns besides a count of bytes.
constexpr int ReadEnded = 0;     // the input is over: used up, closed or unreadable
constexpr int ReadNothing = -1;  // the time ran out, or a Ctrl-C was noted

struct Terminal {
  // Once at start: the console's own mode when standard input is a terminal,
  // and Ctrl-C noted from then on.
  void (*SetUp)();
  // Whether the stream is a terminal; the answer never changes.
  bool (*IsTerminal)(Stream stream);
  // Waits for input, at most timeoutMs (-1: no limit), and reads what has
  // come, at most `size` bytes.
  int (*Read)(unsigned char* into, size_t size, int timeoutMs);
  // Hands all the bytes to standard output; a write that fails ends the
  // program and does not return.
  void (*Write)(const char* bytes, size_t size);
  // Writes the bytes to standard error in one write; its failure changes nothing.
  void (*WriteError)(const char* bytes, size_t size);
  // Whether a Ctrl-C has been noted.
  bool (*BreakNoted)();
  // Drops the keys typed and not yet read.
  void (*DropInput)();
  // Puts back the settings that SetUp changed, for good.
  void (*Restore)();
  // Ends the program with `status`; does not return.
  void (*End)(int status);
};

// The terminal of the system the program runs on, the console's own.
extern const Terminal SystemTerminal;

// Makes the console use `terminal` from now on, with every piece of the
// console's state as at the program's start.
void UseTerminal(const Terminal& terminal);

}  // namespace console
