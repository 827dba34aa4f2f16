// What the program needs of the system it runs on: a table of a few
// functions, the terminal's and the clock's. Each system's folder under
// platform/ fills it (posix_terminal.cpp for a POSIX terminal,
// windows_console.cpp for a Windows console, dos_console.cpp for DOS and
// web_terminal.cpp for a web page; a port to another system is one new
// folder that fills the same table); the tests plug in a terminal in memory.
// main installs the system's table before anything else; the console itself
// never asks which system it has.
#pragma once

#include <cstddef>

namespace console {

// The screen's width in columns: the console ends a row after it itself.
constexpr int ScreenWidth = 80;

enum class Stream { Input, Output };

// What Read returns instead of a count of bytes.
enum ReadResult : int {
  ReadEnded = 0,     // the input is over: used up, closed or unreadable
  ReadNothing = -1,  // the time ran out, or a Ctrl-C was noted
  // At a terminal: stopped during this wait, the program is back in the
  // foreground, where the screen may hold anything since; the console shows
  // the line typed so far again and waits on.
  ReadResumed = -2,
};

// How long Read waits, and the line editor after ESC, besides a number of ms.
enum WaitLimit : int {
  WaitForever = -1,  // no limit
  EscapeAlone = -2,  // EscapeWaitMs only: keys send no escape sequences
};

// What Write says of the bytes it was given.
enum WriteResult : int {
  Written,      // all of them
  WriteFailed,  // not all: a full disk, a file-size limit, output closed
  ReaderGone,   // not all: the reader of a pipe went away
};

// The status that EndProcess takes for a reader gone, outside the exit
// statuses: the program ends as its system ends a program that wrote to a
// pipe nobody reads.
constexpr int EndByBrokenPipe = 256;

// A time of day as the system's clock gives it.
struct TimeOfDay {
  int Hour, Minute, Second, Hundredth;
};

struct Platform {
  // Once at start: the console's own mode when standard input is a terminal,
  // and Ctrl-C noted from then on.
  void (*SetUp)();
  // Whether the stream is a terminal; the answer never changes.
  bool (*IsTerminal)(Stream stream);
  // Waits for input, at most timeoutMs (WaitForever: no limit), and reads
  // what has come, at most `size` bytes; or a ReadResult.
  int (*Read)(unsigned char* into, size_t size, int timeoutMs);
  // Hands all the bytes to standard output, resuming a write that was cut
  // short; a failure it reports, and the console ends the program.
  WriteResult (*Write)(const char* bytes, size_t size);
  // Writes the bytes to standard error in one write; its failure changes nothing.
  void (*WriteError)(const char* bytes, size_t size);
  // Whether a Ctrl-C has been noted.
  bool (*BreakNoted)();
  // Drops the keys typed and not yet read.
  void (*DropInput)();
  // Puts back the settings that SetUp changed, for good.
  void (*Restore)();
  // Ends the process with `status`, or EndByBrokenPipe; does not return. The
  // console has put back what SetUp changed: this only ends.
  void (*EndProcess)(int status);
  // The local time of day from the system's clock, hundredths truncated.
  void (*ReadClock)(TimeOfDay& time);
  // How long the line editor waits after ESC for the rest of a key's escape
  // sequence, in ms (WaitForever: no limit), or EscapeAlone: ESC is always
  // the Escape key. Left out (null): a moment, for a person at a terminal
  // whose keys send sequences.
  int (*EscapeWaitMs)() = nullptr;
  // Where the screen is not standard output (the BIOS's screen under DOS):
  // writes the run-time error message to standard output, after the
  // screen's bytes have been handed over. Left out (null): the message goes
  // with the screen's bytes.
  WriteResult (*WriteStandardOutput)(const char* bytes, size_t size) = nullptr;
};

// The table of the system the program is built for; whichever platform file
// is built defines it.
extern const Platform SystemPlatform;

}  // namespace console
