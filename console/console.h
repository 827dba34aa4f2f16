// The console: an 80-column screen on standard output and a line-edited
// keyboard on standard input, with the run-time error stop and Ctrl-Break,
// over the system's table of console/platform.h.
//
// Every statement that writes or reads is followed by CheckIO. A failed
// operation leaves a pending error code; while it is set every other console
// operation does nothing, and the next CheckIO stops the program with
// "Runtime error NNN at SSSS:OOOO." and the code as exit status.
//
// The writes work before SetUpConsole too, touching no terminal settings:
// their output is handed over at the end, or at each CheckIO when standard
// output is a terminal.
#pragma once

#include <cstdint>

#include "console/platform.h"

namespace console {

constexpr int16_t MalformedNumber = 106;  // the only error code that arises

// Makes the console use `platform` from now on, with every piece of the
// console's state as at the program's start.
void UsePlatform(const Platform& platform);

void SetUpConsole();
void ClearScreen();
void WriteText(const char* text, int width);
void WriteChar(char ch, int width);
void WriteInt(int32_t value, int width);
void EndLine();
int32_t ReadInt();
void SkipLine();
// The failing statement is named by the file and line of its CheckIO.
void CheckIO(const char* file = __builtin_FILE(), int line = __builtin_LINE());

// The local time of day from the system's clock, for the time report.
void ReadClock(TimeOfDay& time);

// Writes `text` to standard error in one write, whose failure changes
// nothing: for the command line, before or without SetUpConsole.
void WriteErrorText(const char* text);
// The one way every end of the program takes: hands the screen's buffered
// output to the system, puts the terminal's settings back if SetUpConsole
// changed them, and ends the program with `status`. A write that fails on
// the way ends it the same way, with status 1 or as a broken pipe ends it.
[[noreturn]] void EndProgram(int status);

}  // namespace console
