// The system's clock as the console reads it, for the time report.
#pragma once

namespace console {

// A time of day as the system's clock gives it.
struct TimeOfDay {
  int Hour, Minute, Second, Hundredth;
};
void ReadTimeOfDay(TimeOfDay& time);

}  // namespace console
