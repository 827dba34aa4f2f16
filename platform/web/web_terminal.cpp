// The console's platform in a web page: the program is a WebAssembly module
// on the page's own thread, the screen and the keys are a terminal widget,
// and the page's script does for it what a system would. The one file of the
// program that knows about the page; it fills the same table as the POSIX
// and Windows files.
//
// The imports from the page (web/imports.js binds them to the page's script):
//   machin_read(into, size, timeoutMs)  waits for keys, at most timeoutMs
//                                       (-1: no limit); the bytes of one key
//                                       or one paste, at most `size`, or 0
//                                       when the time ran out or a Ctrl-C came
//   machin_break_noted()                whether a Ctrl-C has come
//   machin_drop_input()                 drops the keys not yet read
//   machin_write(bytes, size)           hands bytes to the widget
//   machin_read_clock(fields)           hour, minute, second, hundredth
//   machin_yield()                      lets the page run for a moment
//   machin_end(status)                  shows the end and its status on the page
// The waits (read, yield, end) suspend the program through Asyncify and hand
// the page's thread back until the page wakes it; the end never wakes it.
//
// Keys. The widget sends bytes as a terminal does: Enter CR, Backspace 7Fh,
// Escape 1Bh, arrows and function keys as whole escape sequences, Ctrl-C
// byte 3, which the page notes as the break (as at a terminal without job
// control) unless text is selected, when Ctrl-C copies it. A read returns
// what one key or one paste sent, never more, so an ESC at the end of a read
// is the Escape key alone: the line editor need not wait for more.
//
// Both streams are the widget, a terminal: output is handed over at every
// statement's end, and Ctrl-D on an empty line ends the input as at a
// terminal. While the program computes or writes, the page takes no key; a
// pass therefore yields to the page at a statement's end, at most every
// YieldEveryMs, so that a Ctrl-C pressed while a long listing is written is
// seen within it.
#include <emscripten.h>

#include "console/platform.h"

extern "C" {
int machin_read(unsigned char* into, size_t size, int timeoutMs);
int machin_break_noted();
void machin_drop_input();
void machin_write(const char* bytes, size_t size);
void machin_read_clock(int* fields);
void machin_yield();
void machin_end(int status);
}

namespace console {
namespace {

constexpr double YieldEveryMs = 50;

double LastTurn;  // when the page last ran: the end of the last wait or yield

void SetUp() {
  LastTurn = emscripten_get_now();
}

bool IsTerminal(Stream) {
  return true;
}

int Read(unsigned char* into, size_t size, int timeoutMs) {
  int count = machin_read(into, size, timeoutMs);
  LastTurn = emscripten_get_now();
  return count > 0 ? count : ReadNothing;
}

// The widget takes every write.
WriteResult Write(const char* bytes, size_t size) {
  machin_write(bytes, size);
  return Written;
}

// The widget is the only place a message can be seen.
void WriteError(const char* bytes, size_t size) {
  machin_write(bytes, size);
}

// Asked at every statement's end and before every wait.
bool BreakNoted() {
  if (emscripten_get_now() - LastTurn >= YieldEveryMs) {
    machin_yield();
    LastTurn = emscripten_get_now();
  }
  return machin_break_noted() != 0;
}

void DropInput() {
  machin_drop_input();
}

void Restore() {}

void EndProcess(int status) {
  machin_end(status);
}

void ReadClock(TimeOfDay& time) {
  int fields[4];
  machin_read_clock(fields);
  time.Hour = fields[0];
  time.Minute = fields[1];
  time.Second = fields[2];
  time.Hundredth = fields[3];
}

// A read holds one key's bytes whole: nothing more of a sequence comes later.
int EscapeWaitMs() {
  return 0;
}

}  // namespace

const Platform SystemPlatform = {
    .SetUp = SetUp,
    .IsTerminal = IsTerminal,
    .Read = Read,
    .Write = Write,
    .WriteError = WriteError,
    .BreakNoted = BreakNoted,
    .DropInput = DropInput,
    .Restore = Restore,
    .EndProcess = EndProcess,
    .ReadClock = ReadClock,
    .EscapeWaitMs = EscapeWaitMs,
};

}  // namespace console
