// The program driver: start-up, the title, and the endless loop of passes.
#pragma once

#include <cstdint>

namespace driver {

constexpr int32_t MaxPlaces = 2158;  // LastIndex = N + 2 must fit the registers

void PrintTitle();
// Prompts for N until one is typed that the registers can hold, takes the
// start time and derives the sizes of the pass.
void AskPlaces();
// Computes pi for the sizes of the pass, and again with two more guard cells
// at a time while the digits to be shown are uncertain and the registers have
// room; the sizes then describe the last computation.
void ComputeShownDigits();
// One pass: ask, compute, take the end time, list the digits, report the times.
void RunPass();
// Start-up, then passes until the console ends the program.
[[noreturn]] void Run();

}  // namespace driver
