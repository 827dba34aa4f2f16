#include "console/console.h"
#include "driver/driver.h"
#include "engine/digit_register.h"
#include "report/report.h"

namespace driver {

using console::CheckIO;

void PrintTitle() {
  console::WriteText("                        THE COMPUTATION OF PI", 0);
  console::EndLine();
  CheckIO();
  console::WriteText("                     -----------------------------", 0);
  console::EndLine();
  CheckIO();
}

namespace {

int32_t AskOnce() {
  console::WriteText("INPUT NO. DECIMAL PLACES N < 2150", 0);
  console::EndLine();
  CheckIO();
  int32_t typed = console::ReadInt();
  console::SkipLine();
  CheckIO();
  return typed;
}

}  // namespace

void ComputeShownDigits() {
  engine::ComputePi();
  while (!engine::ShownDigitsCertain(engine::Sizes.N) &&
         engine::Sizes.LastIndex <= engine::MaxLastIndex - 2) {
    engine::DeriveSizes(static_cast<int16_t>(engine::Sizes.LastIndex + 2));
    engine::ComputePi();
  }
}

void AskPlaces() {
  int32_t typed = AskOnce();
  while (typed > MaxPlaces) {
    console::WriteText("N MUST NOT EXCEED 2158", 0);
    console::EndLine();
    CheckIO();
    typed = AskOnce();
  }
  // Every N below 1 shows no digit; below -32768 it is held as -32768.
  engine::Sizes.N = static_cast<int16_t>(typed < -32768 ? -32768 : typed);
  report::ReadClock(report::StartTime);
  engine::DeriveSizes(static_cast<int16_t>(engine::Sizes.N + 2));
}

void RunPass() {
  AskPlaces();
  ComputeShownDigits();
  report::ReadClock(report::EndTime);
  report::PrintDigits();
  report::PrintTimeReport();
}

void Run() {
  console::SetUpConsole();
  console::ClearScreen();
  CheckIO();
  PrintTitle();
  for (;;) RunPass();
}

}  // namespace driver
