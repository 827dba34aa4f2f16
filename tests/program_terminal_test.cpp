// The program at a pseudo-terminal: the screen, raw keys, Ctrl-C and the
// terminal's settings put back on the way out. Output is drained before each
// key, so that every key meets the program waiting for it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/child_process.h"

using namespace testing_support;

namespace {

const char* const PromptText = "INPUT NO. DECIMAL PLACES N < 2150";

struct AtTerminal : ::testing::Test {
  Terminal T;
  void SetUp() override {
    ASSERT_TRUE(StartAtTerminal(T));
    ASSERT_TRUE(WaitForText(T, PromptText));
    Drain(T);
  }
  void TearDown() override { CloseTerminal(T); }
};

TEST_F(AtTerminal, ScreenIsClearedAndTheTitleCentred) {
  EXPECT_EQ(T.Screen.rfind("\x1b[H\x1b[2J", 0), 0u);
  EXPECT_NE(T.Screen.find("\x1b[H\x1b[2J" + std::string(24, ' ') + "THE COMPUTATION OF PI\r\n" +
                          std::string(21, ' ') + std::string(29, '-') + "\r\n"),
            std::string::npos);
}

TEST_F(AtTerminal, EditingKeysAreHandledAndKeySequencesIgnored) {
  // 2, Tab, Ctrl-Z, 9, Backspace, an arrow, 0, Home, Escape erases, then 20.
  for (const char* key : {"2", "\t", "\x1a", "9", "\x7f", "\x1b[D", "0", "\x1bOH"}) {
    SendKeys(T, key);
    Drain(T, 60);
  }
  SendKeys(T, "\x1b");
  Drain(T, 100);  // a lone ESC is the Escape key after a moment
  SendKeys(T, "20\r");
  ASSERT_TRUE(WaitForText(T, "TOTAL    TIME :="));
  EXPECT_NE(T.Screen.find("29\b \b0\b \b\b \b20\r\nPI:=3.14159 26535 89793 23846 \r\n"),
            std::string::npos)
      << T.Screen;
  ASSERT_TRUE(WaitForText(T, PromptText, T.Screen.find("TOTAL")));
  EXPECT_TRUE(SettingsRestored(T) == false);  // still raw while it runs
}

// The terminal shows each line end as CR LF; the rows between are the screen.
std::vector<std::string> RowsBetween(const std::string& screen, const std::string& from,
                                     const std::string& to) {
  size_t start = screen.find(from);
  size_t end = screen.find(to, start);
  std::vector<std::string> rows;
  for (size_t at = start; at < end;) {
    size_t next = screen.find("\r\n", at);
    rows.push_back(screen.substr(at, next - at));
    at = next + 2;
  }
  return rows;
}

TEST_F(AtTerminal, DigitRowsLineUpAndTheReportFollowsAfterAnEmptyRow) {
  SendKeys(T, "120\r");
  ASSERT_TRUE(WaitForText(T, "TOTAL    TIME :="));
  auto rows = RowsBetween(T.Screen, "PI:=3.", "STARTING TIME :=");
  ASSERT_EQ(rows.size(), 4u) << T.Screen;
  for (int r = 0; r < 2; r++) {
    ASSERT_EQ(rows[r].size(), 80u);
    EXPECT_EQ(rows[r].substr(66, 6), r == 0 ? "    50" : "   100");  // columns 67 to 72
    EXPECT_EQ(rows[r].substr(72, 8), "  PL    ");                    // PL in 75 and 76
    EXPECT_EQ(rows[r][6], r == 0 ? '1' : '5');                       // digits from column 7
  }
  EXPECT_EQ(rows[1].substr(0, 6), "      ");
  EXPECT_EQ(rows[2], "      82148 08651 32823 06647 ");
  EXPECT_EQ(rows[3], "");  // one empty row before the report
}

TEST_F(AtTerminal, CtrlCAtThePromptEndsWithStatus255AndRestoresTheSettings) {
  SendKeys(T, "\x03");
  auto end = WaitForEnd(T);
  EXPECT_EQ(end.Status, 255);
  EXPECT_NE(end.Output.find(std::string(PromptText) + "\r\n^C\r\n"), std::string::npos);
  EXPECT_TRUE(SettingsRestored(T));
}

TEST_F(AtTerminal, CtrlCInTheMiddleOfALineIsWrittenAfterIt) {
  SendKeys(T, "12");
  Drain(T);
  SendKeys(T, "\x03");
  auto end = WaitForEnd(T);
  EXPECT_EQ(end.Status, 255);
  EXPECT_NE(end.Output.find("12^C\r\n"), std::string::npos);
  EXPECT_TRUE(SettingsRestored(T));
}

TEST_F(AtTerminal, CtrlDOnAnEmptyLineEndsWithStatus0) {
  SendKeys(T, "\x04");
  auto end = WaitForEnd(T);
  EXPECT_EQ(end.Status, 0);
  EXPECT_TRUE(SettingsRestored(T));
}

TEST_F(AtTerminal, MalformedNumberEndsWithStatus106AndRestoresTheSettings) {
  SendKeys(T, "abc\r");
  auto end = WaitForEnd(T);
  EXPECT_EQ(end.Status, 106);
  EXPECT_NE(end.Output.find("abc\r\nRuntime error 106 at "), std::string::npos);
  EXPECT_TRUE(SettingsRestored(T));
}

}  // namespace
