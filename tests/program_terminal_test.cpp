// The program at a pseudo-terminal: the screen, raw keys, Ctrl-C and the
// terminal's settings put back on the way out. Output is drained before each
// key, so that every key meets the program waiting for it.
#include <gtest/gtest.h>

#include <string>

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
