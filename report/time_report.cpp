#include <time.h>

#include "console/console.h"
#include "report/report.h"

namespace report {

ClockTime StartTime;
ClockTime EndTime;
ClockTime TotalTime;

void ReadClock(ClockTime& time) {
  struct timespec now;
  struct tm local;
  clock_gettime(CLOCK_REALTIME, &now);
  localtime_r(&now.tv_sec, &local);
  time.Hour = static_cast<int16_t>(local.tm_hour);
  time.Minute = static_cast<int16_t>(local.tm_min);
  time.Second = static_cast<int16_t>(local.tm_sec);
  time.Hundredth = static_cast<int16_t>(now.tv_nsec / 10000000);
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
