#include "driver/main_loop.h"

#include "console/console.h"
#include "engine/machin.h"
#include "report/report.h"

namespace driver {
namespace {

using console::CheckIO;

void PrintTitle() {
  console::WriteText("                        THE COMPUTATION OF PI", 0);
  console::EndLine();
  CheckIO();
  console::WriteText("                     -----------------------------", 0);
  console::EndLine();
  CheckIO();
}

int32_t AskOnce() {
  console::WriteText("INPUT NO. DECIMAL PLACES N < 2150", 0);
  console::EndLine();
  CheckIO();
  int32_t typed = console::ReadInt();
  console::SkipLine();
  CheckIO();
  return typed;
}

// Prompts for N until one is typed that the registers can hold, takes the
// start time and derives the sizes of the pass.
void AskPlaces() {
  int32_t typed = AskOnce();
  static_assert(engine::MaxPlaces == 2158, "the message names the bound");
  while (typed > engine::MaxPlaces) {
    console::WriteText("N MUST NOT EXCEED 2158", 0);
    console::EndLine();
    CheckIO();
    typed = AskOnce();
  }
  // Every N below 1 shows no digit; below -32768 it is held as -32768.
  const int16_t n = static_cast<int16_t>(typed < -32768 ? -32768 : typed);
  report::ReadClock(report::StartTime);
  engine::SetUpPass(n);
}

// One pass: ask, compute, take the end time, list the digits, report the times.
void RunPass() {
  AskPlaces();
  engine::ComputeShownDigits();
  report::ReadClock(report::EndTime);
  report::PrintDigits();
  report::PrintTimeReport();
}

}  // namespace

void Run() {
  console::SetUpConsole();
  console::ClearScreen();
  CheckIO();
  PrintTitle();
  for (;;) RunPass();
}

}  // namespace driver
