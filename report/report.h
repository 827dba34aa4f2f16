// Reports: the listing of pi's digits and the clock times of a pass.
#pragma once

#include <cstdint>

namespace report {

// A time of day, or the difference of two.
struct ClockTime {
  int16_t Hour;
  int16_t Minute;
  int16_t Second;
  int16_t Hundredth;
};

extern ClockTime StartTime;
extern ClockTime EndTime;
extern ClockTime TotalTime;

// Fills `time` with the local time of day; hundredths are truncated.
void ReadClock(ClockTime& time);
// TotalTime := EndTime - StartTime, one borrow per field, no day added.
void ElapsedTime();
// The three rows STARTING, ENDING and TOTAL TIME, after ElapsedTime.
void PrintTimeReport();

// "PI:=3." and the first N decimals of Acc, in groups of five with the count
// of places after every fifty, then two line ends.
void PrintDigits();

}  // namespace report
