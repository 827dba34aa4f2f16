// The console: an 80-column screen on standard output and a line-edited
// keyboard on standard input, with the run-time error stop and Ctrl-Break.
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

namespace console {

constexpr int ScreenWidth = 80;
constexpr int16_t MalformedNumber = 106;  // the only error code that arises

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

}  // namespace console
