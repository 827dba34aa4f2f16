// The program driver: start-up, the title, and the endless loop of passes.
#pragma once

namespace driver {

void PrintTitle();
// Prompts for N until one is typed that the registers can hold, takes the
// start time and derives the sizes of the pass.
void AskPlaces();
// One pass: ask, compute, take the end time, list the digits, report the times.
void RunPass();
// Start-up, then passes until the console ends the program.
[[noreturn]] void Run();

}  // namespace driver
