// The console's ways out besides its stops, for the command line before or
// without SetUpConsole, and for the tests' terminal in memory.
#pragma once

namespace console {

// Writes `text` to standard error in one write, whose failure changes nothing.
void WriteErrorText(const char* text);
// Hands the screen's buffered output to the system (a write that fails ends
// the program as every failed write does), puts the terminal's settings back
// if SetUpConsole changed them, and ends the program with `status`: the one
// way every end of the program takes.
[[noreturn]] void EndProgram(int status);

}  // namespace console
