#include "console/console.h"
#include "report/report.h"

namespace report {

ClockTime StartTime;
ClockTime EndTime;
ClockTime TotalTime;

// The clock gives each field in its range (0-23, 0-59, 0-60, 0-99), which
// 16 bits hold.
void ReadClock(ClockTime& time) {
  console::TimeOfDay now;
  console::ReadClock(now);
  time.Hour = static_cast<int16_t>(now.Hour);
  time.Minute = static_cast<int16_t>(now.Minute);
  time.Second = static_cast<int16_t>(now.Second);
  time.Hundredth = static_cast<int16_t>(now.Hundredth);
}

// One test per field suffices for times of day; the hour keeps whatever sign
// it comes out with, so a pass across midnight shows a negative hour count.
void ElapsedTime() {
  TotalTime.Hundredth = static_cast<int16_t>(EndTime.Hundredth - StartTime.Hundredth);
  TotalTime.Second = static_cast<int16_t>(EndTime.Second - StartTime.Second);
  TotalTime.Minute = static_cast<int16_t>(EndTime.Minute - StartTime.Minute);
  TotalTime.Hour = static_cast<int16_t>(EndTime.Hour - StartTime.Hour);
  if (TotalTime.Hundredth < 0) {
    TotalTime.Hundredth = static_cast<int16_t>(TotalTime.Hundredth + 100);
    TotalTime.Second--;
  }
  if (TotalTime.Second < 0) {
    TotalTime.Second = static_cast<int16_t>(TotalTime.Second + 60);
    TotalTime.Minute--;
  }
  if (TotalTime.Minute < 0) {
    TotalTime.Minute = static_cast<int16_t>(TotalTime.Minute + 60);
    TotalTime.Hour--;
  }
}

namespace {

void PrintTimeRow(const char* label, const ClockTime& time) {
  console::WriteText(label, 0);
  console::WriteInt(time.Hour, 0);
  console::WriteChar(':', 0);
  console::WriteInt(time.Minute, 0);
  console::WriteChar(':', 0);
  console::WriteInt(time.Second, 0);
  console::WriteChar('.', 0);
  console::WriteInt(time.Hundredth, 0);
  console::EndLine();
  console::CheckIO();
}

}  // namespace

void PrintTimeReport() {
  ElapsedTime();
  PrintTimeRow("STARTING TIME :=", StartTime);
  PrintTimeRow("ENDING   TIME :=", EndTime);
  PrintTimeRow("TOTAL    TIME :=", TotalTime);
}

}  // namespace report
