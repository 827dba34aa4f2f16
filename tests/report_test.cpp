// The listing's layout and the time report, written through the console.
#include "report/report.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "engine/machin.h"
#include "tests/support/memory_terminal.h"
#include "tests/support/pi_decimals.h"

using report::ClockTime;
using testing_support::RunInMemory;

namespace {

std::string Listing(int n) {
  engine::SetUpPass(static_cast<int16_t>(n));
  engine::ComputeShownDigits();
  return RunInMemory("", report::PrintDigits).Screen;
}

TEST(PrintDigits, SmallListingsAsTheyStandOnTheScreen) {
  EXPECT_EQ(Listing(0), "PI:=3.\n\n");
  EXPECT_EQ(Listing(-7), "PI:=3.\n\n");
  EXPECT_EQ(Listing(1), "PI:=3.1\n\n");
  EXPECT_EQ(Listing(5), "PI:=3.14159 \n\n");
  EXPECT_EQ(Listing(51),
            "PI:=3.14159 26535 89793 23846 26433 83279 50288 41971 69399 37510 "
            "    50  PL    \n"
            "      5\n\n");
}

TEST(PrintDigits, EveryDigitRowIs80ColumnsWithTheCountUnderTheCount) {
  for (int n : {50, 100, 999, 1000, 2158}) {
    std::string listing = Listing(n);
    EXPECT_EQ(listing, testing_support::ExpectedListing(n)) << n;
    size_t start = 0, end;
    int row = 0;
    while ((end = listing.find('\n', start)) != std::string::npos && row < n / 50) {
      std::string text = listing.substr(start, end - start);
      ASSERT_EQ(text.size(), 80u) << n << " row " << row;
      EXPECT_EQ(std::stoi(text.substr(68, 4)), 50 * (row + 1));
      EXPECT_EQ(text.substr(74, 2), "PL");
      start = end + 1;
      row++;
    }
  }
  EXPECT_EQ(Listing(100).substr(162), "      \n\n");  // the blank indent row, then an empty one
}

TEST(ElapsedTime, BorrowsOncePerFieldAndAddsNoDay) {
  struct {
    ClockTime Start, End, Total;
  } cases[] = {
      {{9, 5, 3, 7}, {9, 5, 3, 7}, {0, 0, 0, 0}},
      {{10, 59, 59, 95}, {11, 0, 0, 5}, {0, 0, 0, 10}},
      {{23, 59, 59, 99}, {0, 0, 0, 1}, {-24, 0, 0, 2}},
      {{12, 30, 40, 50}, {13, 45, 10, 20}, {1, 14, 29, 70}},
  };
  for (const auto& c : cases) {
    report::StartTime = c.Start;
    report::EndTime = c.End;
    report::ElapsedTime();
    EXPECT_EQ(report::TotalTime.Hour, c.Total.Hour);
    EXPECT_EQ(report::TotalTime.Minute, c.Total.Minute);
    EXPECT_EQ(report::TotalTime.Second, c.Total.Second);
    EXPECT_EQ(report::TotalTime.Hundredth, c.Total.Hundredth);
  }
}

TEST(PrintTimeReport, ThreeRowsWithoutLeadingZeros) {
  report::StartTime = {23, 59, 59, 99};
  report::EndTime = {0, 0, 0, 1};
  EXPECT_EQ(RunInMemory("", report::PrintTimeReport).Screen,
            "STARTING TIME :=23:59:59.99\n"
            "ENDING   TIME :=0:0:0.1\n"
            "TOTAL    TIME :=-24:0:0.2\n");
  report::StartTime = {9, 5, 3, 7};
  report::EndTime = {9, 5, 3, 7};
  EXPECT_EQ(RunInMemory("", report::PrintTimeReport).Screen,
            "STARTING TIME :=9:5:3.7\n"
            "ENDING   TIME :=9:5:3.7\n"
            "TOTAL    TIME :=0:0:0.0\n");
}

// Fields of distinct values, so that no field can be taken from another's place.
TEST(ReadClock, TakesEachFieldFromTheSystemsClock) {
  const ClockTime clocks[] = {{23, 59, 58, 99}, {1, 2, 3, 4}, {12, 34, 56, 78}};
  for (const ClockTime& clock : clocks) {
    testing_support::memory_terminal::Clock = {clock.Hour, clock.Minute, clock.Second,
                                               clock.Hundredth};
    ClockTime now = {};
    RunInMemory("", [&] { report::ReadClock(now); });
    EXPECT_EQ(now.Hour, clock.Hour);
    EXPECT_EQ(now.Minute, clock.Minute);
    EXPECT_EQ(now.Second, clock.Second);
    EXPECT_EQ(now.Hundredth, clock.Hundredth);
  }
}

}  // namespace
