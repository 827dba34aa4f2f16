// The program at a pseudo-terminal: the screen, raw keys, Ctrl-C and the
// terminal's settings put back on the way out. Output is drained before each
// key, so that every key meets the program waiting for it.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/posix/tests/child_process.h"
#include "platform/posix/tests/terminal_steps.h"
#include "tests/support/program_texts.h"

using namespace testing_support;

namespace {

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
  // A key that echoes is waited for by its echo; the ignored ones are
  // followed by the next key that echoes, and a lone ESC by its erasing.
  const struct {
    const char* Key;
    const char* Echo;  // "" when nothing shows
  } keys[] = {{"2", "2"}, {"\t", ""},        {"\x1a", ""},
              {"9", "9"}, {"\x7f", "\b \b"}, {"\x1b[D", ""},
              {"0", "0"}, {"\x1bOH", ""},    {"\x1b", "\b \b\b \b"}};
  for (const auto& k : keys) {
    size_t from = T.Screen.size();
    SendKeys(T, k.Key);
    if (*k.Echo) {
      ASSERT_TRUE(WaitForText(T, k.Echo, from)) << "after key " << k.Key;
    }
  }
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
  ASSERT_TRUE(WaitForText(T, std::string(PromptText) + "\r\n12"));
  SendKeys(T, "\x03");
  auto end = WaitForEnd(T);
  EXPECT_EQ(end.Status, 255);
  EXPECT_NE(end.Output.find("12^C\r\n"), std::string::npos);
  EXPECT_TRUE(SettingsRestored(T));
}

// Keys typed ahead of a Ctrl-C go with it, and are not left for the shell to
// read. They are typed while the echo of the key before them is slowed, so
// that none of them is read before the Ctrl-C is acted on.
TEST(CtrlC, DropsTheKeysTypedAheadOfIt) {
  if (Emulated()) GTEST_SKIP() << "the preloaded library would reach the emulator itself";
  Terminal t;
  Launch launch;
  launch.SlowCall = "write";
  ASSERT_TRUE(StartAtTerminal(t, nullptr, launch));
  ASSERT_TRUE(WaitForText(t, PromptText));
  SendKeys(t, "1");
  ASSERT_TRUE(WaitForSlowCall(t, SlowCallIs::Pausing));
  SendKeys(t, "23\x03");
  auto end = WaitForEnd(t);
  EXPECT_EQ(end.Status, 255);
  EXPECT_NE(end.Output.find("\r\n1^C\r\n"), std::string::npos) << end.Output;
  int unread = -1;
  ASSERT_EQ(ioctl(t.Slave, FIONREAD, &unread), 0);
  EXPECT_EQ(unread, 0);
  CloseTerminal(t);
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

// ---- The console's mode, whatever the settings found, and job control ----

struct FoundSettings {
  const char* Stty;  // what the user ran before starting the program
  void (*Change)(struct termios& settings);
};

TEST(SettingsFound, TheConsolesModeIsItsOwnAndTheSettingsComeBackExactly) {
  const FoundSettings cases[] = {
      {"stty -isig", [](struct termios& s) { s.c_lflag &= ~ISIG; }},
      {"stty intr undef", [](struct termios& s) { s.c_cc[VINTR] = _POSIX_VDISABLE; }},
      {"stty intr ^X quit ^C susp ^C",
       [](struct termios& s) {
         s.c_cc[VINTR] = 0x18;
         s.c_cc[VQUIT] = 3;
         s.c_cc[VSUSP] = 3;
       }},
      {"stty igncr", [](struct termios& s) { s.c_iflag |= IGNCR; }},
      {"stty -icrnl inlcr istrip iuclc ixon",
       [](struct termios& s) { s.c_iflag = (s.c_iflag & ~ICRNL) | INLCR | ISTRIP | IUCLC | IXON; }},
      {"stty -opost", [](struct termios& s) { s.c_oflag &= ~OPOST; }},
      {"stty -onlcr ocrnl onlret onocr olcuc",
       [](struct termios& s) {
         s.c_oflag = (s.c_oflag & ~ONLCR) | OCRNL | ONLRET | ONOCR | OLCUC;
       }},
      {"stty cr3 nl1 tab3 ofill", [](struct termios& s) { s.c_oflag |= CR3 | NL1 | TAB3 | OFILL; }},
      {"stty raw -echo", [](struct termios& s) { cfmakeraw(&s); }},
      {"stty -noflsh min 5 time 9 (as a crashed program leaves it)",
       [](struct termios& s) {
         s.c_lflag &= ~(ICANON | ECHO | NOFLSH);
         s.c_cc[VMIN] = 5;
         s.c_cc[VTIME] = 9;
       }},
  };
  const struct termios fresh = NewTerminalSettings();
  for (const FoundSettings& c : cases) {
    SCOPED_TRACE(c.Stty);
    struct termios found = fresh;
    c.Change(found);
    Terminal t;
    ASSERT_TRUE(StartAtTerminal(t, &found));
    ASSERT_TRUE(WaitForText(t, PromptText));
    Drain(t);
    EXPECT_EQ(NotTheConsolesMode(SettingsNow(t)), "");
    PassRuns(t, "20", "20\r\n" + Listing20);
    CtrlCEnds(t, "^C\r\n", t.Before);
    CloseTerminal(t);
  }
}

TEST_F(AtTerminal, WaitingAtThePromptCostsNoProcessorTime) {
  EXPECT_LT(ProcessorShare(T.Child, 3), 0.05);
}

// Job control, played by a session leader between the test and the program
// as a shell plays it; under `setsid` alone the kernel would drop the stops.
// The three ways back: SIGCONT after a stop; a stop the kernel drops; a job
// brought to the foreground while it runs, with no SIGCONT.

TEST(JobControl, StoppedAndContinuedTheProgramSetsItsModeAgainAndKeepsTheLine) {
  Terminal t;
  ASSERT_TRUE(StartUnderLeader(t, true));
  ASSERT_TRUE(WaitForText(t, PromptText));
  Drain(t);
  EXPECT_EQ(NotTheConsolesMode(SettingsNow(t)), "");
  SendKeys(t, "1");
  ASSERT_TRUE(WaitForText(t, "2150\r\n1"));
  kill(t.Child, SIGTSTP);
  int stop = 0;
  ASSERT_TRUE(WaitForReport(t, 'S', &stop));
  EXPECT_EQ(stop, SIGTSTP);
  EXPECT_TRUE(SettingsRestored(t)) << "the user's settings go back before the stop";
  const size_t stopped = t.Screen.size();
  // The leader takes the terminal and sets its own settings, as a shell
  // does; the program takes those as the user's when it goes on.
  ASSERT_TRUE(LeaderDoes(t, 'B'));
  struct termios shell = t.Before;
  shell.c_cc[VERASE] = 8;
  shell.c_lflag ^= ECHOCTL;
  ASSERT_EQ(tcsetattr(t.Slave, TCSANOW, &shell), 0);
  ASSERT_TRUE(LeaderDoes(t, 'F'));
  ASSERT_TRUE(LeaderDoes(t, 'C'));
  ASSERT_TRUE(WaitForReport(t, 'C'));
  ASSERT_TRUE(WaitForTheConsolesMode(t));
  // The line shown again, before the pass reads the screen from its keys on
  // (under an emulator the SIGCONT may reach the program late).
  ASSERT_TRUE(WaitForText(t, "\r\n1", stopped));
  PassRuns(t, "5", "5\r\n" + Listing15);  // the 1 typed before is kept
  CtrlCEnds(t, "^C\r\n", shell);
  CloseTerminal(t);
}

TEST(JobControl, AStopThatTheKernelDropsLeavesTheConsolesModeAndTheLine) {
  // Each dropped stop puts the user's settings back for a moment, and nothing
  // shows when the program has set its mode again. The user's settings here
  // echo nothing, so that a key typed in such a moment reaches the program as
  // any other and only the program echoes it.
  struct termios quiet = NewTerminalSettings();
  quiet.c_lflag &= ~ECHO;
  Terminal t;
  ASSERT_TRUE(StartAtTerminal(t, &quiet));  // a session of its own: its process group is orphaned
  ASSERT_TRUE(WaitForText(t, PromptText));
  SendKeys(t, "1");
  ASSERT_TRUE(WaitForText(t, "2150\r\n1"));
  for (int sig : {SIGTSTP, SIGTTIN, SIGTTOU}) kill(t.Child, sig);
  ASSERT_TRUE(WaitForTheConsolesMode(t));
  PassRuns(t, "5", "5\r\n" + Listing15);  // the 1 typed before is kept
  int status = 0;
  EXPECT_EQ(waitpid(t.Child, &status, WNOHANG | WUNTRACED), 0) << "stopped or ended";
  CtrlCEnds(t, "^C\r\n", t.Before);
  CloseTerminal(t);
}

// A key that another reader of the terminal takes first (a second copy,
// say): the program in the background saw it come, read and was stopped;
// brought back, it waits for the next key where a Ctrl-C still reaches it,
// not in a read that the key it saw would have ended.
TEST(JobControl, AKeyAnotherReaderTookLeavesNoReadWaitingForTheNext) {
  Terminal t;
  ASSERT_TRUE(StartUnderLeader(t, false));
  ASSERT_TRUE(WaitForText(t, PromptText));
  SendKeys(t, "\t\n");  // a whole line: the user's settings are canonical
  int stop = 0;
  ASSERT_TRUE(WaitForReport(t, 'S', &stop));
  EXPECT_EQ(stop, SIGTTIN);
  struct pollfd key = {t.Slave, POLLIN, 0};
  ASSERT_EQ(poll(&key, 1, 20000), 1);
  char taken[16];
  ASSERT_GT(read(t.Slave, taken, sizeof taken), 0) << "the key was read";
  ASSERT_TRUE(LeaderDoes(t, 'F'));
  ASSERT_TRUE(LeaderDoes(t, 'C'));
  ASSERT_TRUE(WaitForReport(t, 'C'));
  ASSERT_TRUE(WaitForTheConsolesMode(t));
  CtrlCEnds(t, "^C\r\n", t.Before);
  CloseTerminal(t);
}

TEST(JobControl, AJobBroughtToTheForegroundWhileRunningSetsItsModeThere) {
  Terminal t;
  ASSERT_TRUE(StartUnderLeader(t, false));  // as `machin-pi &` starts
  ASSERT_TRUE(WaitForText(t, PromptText));
  EXPECT_LT(ProcessorShare(t.Child, 2.5), 0.05) << "waiting outside the foreground";
  EXPECT_TRUE(SettingsRestored(t)) << "the terminal is not the program's outside the foreground";
  ASSERT_TRUE(LeaderDoes(t, 'F'));  // as `fg` takes a job that runs: no SIGCONT
  ASSERT_TRUE(WaitForTheConsolesMode(t));
  PassRuns(t, "20", "20\r\n" + Listing20);
  CtrlCEnds(t, "^C\r\n", t.Before);
  EXPECT_FALSE(WaitForReport(t, 'S', nullptr, 0)) << "it never stopped";
  CloseTerminal(t);
}

}  // namespace
