// Bytes nobody planned for, readers that go away, signals at any moment: the
// program neither crashes, hangs nor spins, writes only what the console's
// rules produce, and leaves the terminal's settings as it found them.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <random>
#include <string>

#include "tests/support/child_process.h"

using namespace testing_support;

namespace {

const std::string Prompt = "INPUT NO. DECIMAL PLACES N < 2150\n";

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; i++) out += text;
  return out;
}

std::string RandomBytes(unsigned seed, size_t size) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& b : bytes) b = static_cast<char>(random() & 0xFF);
  return bytes;
}

// What the console writes into a pipe: printable characters, line ends and
// the backspaces of erasing; no control code of the keys ever echoes.
bool OnlyConsoleBytes(const std::string& output) {
  for (unsigned char c : output) {
    if (!(c == '\n' || c == '\b' || (c >= 32 && c <= 126))) return false;
  }
  return true;
}

TEST(HostileInput, EndsWithStatus0Or106AndEchoesOnlyWhatTheRulesAllow) {
  struct {
    const char* Name;
    std::string Input;
    int Status;  // -1: either 0 or 106
  } cases[] = {
      {"random bytes, seed 1", RandomBytes(1, 1 << 16), -1},
      {"random bytes, seed 2", RandomBytes(2, 1 << 16), -1},
      {"random bytes, seed 3", RandomBytes(3, 1 << 16), -1},
      {"NUL bytes around a number", std::string(1000, '\0') + "20" + std::string(10, '\0') + "\n",
       0},
      {"bytes above 127", std::string(3000, '\xC3') + "\xFF\x80" + "7\n", 0},
      {"escape sequences cut short", "\x1b[\n\x1b[12\n\x1bO\n2\x1b[1;", 0},
      {"a line of a million characters", std::string(1000000, '5') + "\n", 106},
      {"a million blanks, then a number", std::string(1000000, ' ') + "3\n", 0},
      {"no line end at all", std::string(1 << 20, '$'), 106},
      {"a million empty lines", std::string(1000000, '\n'), 0},
      {"a million CR LF pairs", Repeat("\r\n", 1000000), 0},
      {"Ctrl-C and Ctrl-D bytes in a pipe",
       "\x03\x04"
       "5\x03\n",
       0},
  };
  for (const auto& c : cases) {
    auto end = RunPiped(c.Input, 120);
    ASSERT_FALSE(end.TimedOut) << c.Name;
    EXPECT_EQ(end.Signal, 0) << c.Name;
    if (c.Status < 0) {
      EXPECT_TRUE(end.Status == 0 || end.Status == 106) << c.Name << ": " << end.Status;
    } else {
      EXPECT_EQ(end.Status, c.Status) << c.Name;
    }
    EXPECT_TRUE(OnlyConsoleBytes(end.Output)) << c.Name;
  }
}

TEST(HostileOutput, AReaderThatGoesAwayEndsTheProgramAtOnceBySigpipe) {
  // Without its reader the program would compute 20000 passes of 2158 places.
  auto end = RunWithReaderLeaving(Repeat("2158\n", 20000), 100, 10);
  EXPECT_FALSE(end.TimedOut);
  EXPECT_EQ(end.Signal, SIGPIPE);
  EXPECT_EQ(end.Output.size(), 100u);
}

TEST(HostileOutput, AFullDiskEndsTheProgramWithStatus1) {
  auto end = RunToFile("20\n", "/dev/full", 10);
  EXPECT_FALSE(end.TimedOut);
  EXPECT_EQ(end.Signal, 0);
  EXPECT_EQ(end.Status, 1);
}

// Ctrl-C is acted on after the statement in progress. In a pipe the listing
// and the report take a few per cent of a pass of 2158 places, so a Ctrl-C
// at a random moment nearly always meets the computation, and then the
// "^C" stands right after "PI:=3.".
TEST(CtrlBreak, DuringAComputationIsActedOnRightAfterTheListingsFirstText) {
  bool metComputation = false;
  std::mt19937 random(7);
  for (int attempt = 0; attempt < 20 && !metComputation; attempt++) {
    PipedProgram p;
    ASSERT_TRUE(StartPiped(p));
    ASSERT_TRUE(Exchange(p, Repeat("2158\n", 3000), Prompt, 1));
    usleep(20000 + random() % 30000);
    kill(p.Child, SIGINT);
    auto end = Finish(p, 30);
    ASSERT_FALSE(end.TimedOut);
    EXPECT_EQ(end.Status, 255);
    ASSERT_GE(end.Output.size(), 3u);
    EXPECT_EQ(end.Output.substr(end.Output.size() - 3), "^C\n");
    const std::string afterHead = "\nPI:=3.^C\n";
    metComputation =
        end.Output.size() >= afterHead.size() &&
        end.Output.compare(end.Output.size() - afterHead.size(), afterHead.size(), afterHead) == 0;
  }
  EXPECT_TRUE(metComputation);
}

// 10000 passes in one process: the program allocates nothing as it runs,
// so its peak resident size after 1000 passes is its peak after 10000.
TEST(Soak, TenThousandPassesKeepMemoryFlat) {
  PipedProgram p;
  ASSERT_TRUE(StartPiped(p));
  ASSERT_TRUE(Exchange(p, Repeat("100\n", 1000), "TOTAL    TIME :=", 1000, 120));
  long early = StatusKb(p.Child, "VmHWM");
  for (int round = 2; round <= 10; round++) {  // 1000 more passes each
    ASSERT_TRUE(Exchange(p, Repeat("100\n", 1000), "TOTAL    TIME :=", 1000, 120));
  }
  long late = StatusKb(p.Child, "VmHWM");
  auto end = Finish(p);
  EXPECT_EQ(end.Status, 0);
  ASSERT_GT(early, 0);
  EXPECT_LE(late - early, 8) << "peak resident kB after 1000 passes " << early << ", after 10000 "
                             << late;
}

struct SignalCase {
  int Signal;
  bool DuringPass;
};

class TerminalSignals : public ::testing::TestWithParam<SignalCase> {};

// SIGTERM, SIGHUP and SIGQUIT end the program by the same signal, and the
// settings are put back first, whether it waits at the prompt or works.
TEST_P(TerminalSignals, EndTheProgramAndRestoreTheSettings) {
  Terminal t;
  ASSERT_TRUE(StartAtTerminal(t));
  ASSERT_TRUE(WaitForText(t, "N < 2150"));
  Drain(t);
  if (GetParam().DuringPass) {
    SendKeys(t, Repeat("2158\r", 40));
    ASSERT_TRUE(WaitForText(t, "PI:=3."));
  }
  kill(t.Child, GetParam().Signal);
  auto end = WaitForEnd(t);
  EXPECT_FALSE(end.TimedOut);
  EXPECT_EQ(end.Signal, GetParam().Signal);
  EXPECT_TRUE(SettingsRestored(t));
  CloseTerminal(t);
}

INSTANTIATE_TEST_SUITE_P(AtPromptAndDuringAPass, TerminalSignals,
                         ::testing::Values(SignalCase{SIGTERM, false}, SignalCase{SIGTERM, true},
                                           SignalCase{SIGHUP, false}, SignalCase{SIGHUP, true},
                                           SignalCase{SIGQUIT, false}, SignalCase{SIGQUIT, true}),
                         [](const auto& info) {
                           return std::string(sigabbrev_np(info.param.Signal)) +
                                  (info.param.DuringPass ? "DuringAPass" : "AtThePrompt");
                         });

TEST(TerminalCtrlC, WhilePassesRunEndsWithStatus255AndRestoresTheSettings) {
  Terminal t;
  ASSERT_TRUE(StartAtTerminal(t));
  ASSERT_TRUE(WaitForText(t, "N < 2150"));
  Drain(t);
  SendKeys(t, Repeat("2158\r", 40));
  ASSERT_TRUE(WaitForText(t, "PI:=3."));
  SendKeys(t, "\x03");
  auto end = WaitForEnd(t);
  EXPECT_FALSE(end.TimedOut);
  EXPECT_EQ(end.Status, 255);
  ASSERT_GE(end.Output.size(), 4u);
  EXPECT_EQ(end.Output.substr(end.Output.size() - 4), "^C\r\n");
  EXPECT_TRUE(SettingsRestored(t));
  CloseTerminal(t);
}

}  // namespace
