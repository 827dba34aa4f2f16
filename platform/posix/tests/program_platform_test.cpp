// The faults of the POSIX platform at a pseudo-terminal, each as a user, a
// shell or a supervisor meets it: a shell that takes the terminal back while
// the program runs, a stop followed at once by SIGCONT, settings and sessions
// in which no key raises a signal, no descriptor free, a limit of processor
// time, a non-blocking input. A slowed call of the C library (the tests'
// preloaded library) holds a race open for a signal; a session leader between
// the test and the program plays the shell's job control where the case needs
// it. After every way out the terminal's settings are those from before.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/posix/tests/child_process.h"
#include "platform/posix/tests/terminal_steps.h"
#include "tests/support/program_texts.h"

using namespace testing_support;

namespace {

// Whether the program has ended; it is left to WaitForEnd to collect.
bool HasEnded(const Terminal& t) {
  siginfo_t info = {};
  return waitid(P_PID, static_cast<id_t>(t.Child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == t.Child;
}

// A script started the program in the background and ended, and its shell
// took the terminal back while the program runs on: settings still exactly
// the console's mode go back from the background, when a wait finds the
// program outside the foreground or on the way out; settings that the shell
// set meanwhile are the shell's and stay.
TEST(LostForeground, TheConsolesModeGoesBackFromTheBackground) {
  struct {
    const char* Name;
    bool WaitForTheLook;   // the program waits on outside the foreground
    bool ShellSetsItsOwn;  // the shell sets settings of its own first
  } cases[] = {
      {"SIGTERM at once", false, false},
      {"the shell's own settings stay", false, true},
      {"the wait finds the program outside, and it comes back", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Terminal t;
    ASSERT_TRUE(StartUnderLeader(t, true));
    WaitsAtThePrompt(t);
    ASSERT_TRUE(LeaderDoes(t, 'B'));
    struct termios expected = t.Before;
    if (c.ShellSetsItsOwn) {
      expected.c_cc[VERASE] = 8;
      ASSERT_EQ(tcsetattr(t.Slave, TCSANOW, &expected), 0);
    }
    if (c.WaitForTheLook) {
      ASSERT_TRUE(WaitForSettings(t, [&](const struct termios& now) {
        return SameSettings(now, t.Before);
      })) << "the console's mode stays on the shell's terminal";
      ASSERT_TRUE(LeaderDoes(t, 'F'));  // as `fg` takes it back
      ASSERT_TRUE(WaitForSettings(t, InTheConsolesMode));
      PassRuns(t, "15", "15\r\n" + Listing15);
      CtrlCEnds(t, "^C\r\n", t.Before);
    } else {
      kill(t.Child, SIGTERM);
      auto end = WaitForEnd(t);
      EXPECT_FALSE(end.TimedOut);
      EXPECT_EQ(end.Signal, SIGTERM);
      EXPECT_TRUE(SameSettings(SettingsNow(t), expected));
    }
    CloseTerminal(t);
  }
}

// The shells whose line editors and job control the program meets.
const std::vector<std::vector<std::string>> InteractiveShells = {
    {"bash", "--norc", "--noprofile", "-i"}, {"zsh", "-f", "-i"}};

// Runs COMMAND at the shell and waits for SHOWN, then for the next prompt.
// A command's own output is told apart from its echo by quotes in the
// command: the echo of `echo SA''NE` holds no SANE.
bool ShellRuns(Terminal& t, const std::string& command, const std::string& shown) {
  const size_t from = t.Screen.size();
  SendKeys(t, command + "\r");
  return WaitForText(t, shown, from) && WaitForText(t, "READY> ", t.Screen.rfind(shown));
}

// SHELL at a terminal of its own, its prompt READY>, once it has kept the
// user's settings in $sane.
testing::AssertionResult StartInteractiveShell(Terminal& t, const std::vector<std::string>& shell) {
  if (system(("command -v " + shell[0] + " >/dev/null").c_str()) != 0) {
    return testing::AssertionFailure()
           << shell[0] << " is not installed (tools/install-deps.sh tests)";
  }
  const char* path = std::getenv("PATH");
  if (StartShellAtTerminal(
          t, shell,
          {std::string("PATH=") + (path ? path : "/usr/bin:/bin"), "HOME=/tmp", "TERM=xterm",
           "PS1=READY> ", "INPUTRC=/dev/null", "HISTFILE=/dev/null"}) &&
      WaitForText(t, "READY> ") && ShellRuns(t, "sane=$(stty -g); echo SA''VED", "SAVED")) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << shell[0] << " did not start at the terminal: " << t.Screen;
}

// A script started the program in the background and ended, and an
// interactive shell with its line editor took the terminal back in the
// console's mode: the editor keeps that mode as the one it runs each command
// in, and sets its own while it reads the next line. Outside the foreground
// the program goes on looking, and puts the user's settings back whenever a
// command runs in exactly its mode; the editor then keeps those at its next
// prompt, and every later command has them, also after the program has
// ended.
TEST(LostForeground, AShellsLineEditorDoesNotKeepTheConsolesModeForItsCommands) {
  for (const auto& shell : InteractiveShells) {
    SCOPED_TRACE(shell[0]);
    Terminal t;
    ASSERT_TRUE(StartInteractiveShell(t, shell));
    ASSERT_TRUE(ShellRuns(t, "sh -c '" + ProgramCommand() + " </dev/tty & echo PI''D=$!; sleep 1'",
                          PromptText))
        << t.Screen;
    const size_t pidAt = t.Screen.find("PID=");
    ASSERT_NE(pidAt, std::string::npos);
    const pid_t program = std::atoi(t.Screen.c_str() + pidAt + 4);
    ASSERT_TRUE(WaitForText(t, "READY> ", t.Screen.find(PromptText)));  // the script has ended
    EXPECT_TRUE(ShellRuns(
        t, "until [ \"$(stty -g)\" = \"$sane\" ]; do sleep 0.1; done; echo SA''NE", "SANE"))
        << "the command ran in the console's mode for good";
    // A command longer than the program's looks: the shell may have taken
    // the console's mode as its own again between two of the loop's commands
    // (zsh takes the settings at the end of each job); during this one the
    // program puts the user's back, and the shell keeps those at its end.
    ASSERT_TRUE(ShellRuns(t, "sleep 3; echo SET''TLED", "SETTLED"));
    EXPECT_TRUE(ShellRuns(t, "[ \"$(stty -g)\" = \"$sane\" ] && echo ST''ILL", "STILL"));
    kill(program, SIGTERM);
    for (int waited = 0; waited < 200 && kill(program, 0) == 0; waited++) Drain(t, 50);
    EXPECT_NE(kill(program, 0), 0) << "the program did not end";
    EXPECT_TRUE(ShellRuns(t, "[ \"$(stty -g)\" = \"$sane\" ] && echo AF''TER", "AFTER"));
    SendKeys(t, "exit\r");
    WaitForEnd(t);
    CloseTerminal(t);
  }
}

// Whether the process is stopped, as /proc shows it.
bool IsStopped(pid_t pid) {
  FILE* stat = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
  if (!stat) return false;
  char state = 0;
  int scanned = std::fscanf(stat, "%*d (%*[^)]) %c", &state);
  std::fclose(stat);
  return scanned == 1 && state == 'T';
}

// Two copies on one terminal, `machin-pi & machin-pi` at an interactive
// shell: the one in the background, started first, never puts settings back
// under the one in the foreground, neither at its looks outside the
// foreground nor at the stop that the first key brings it. That stop is
// sent as the kernel sends it to a background job that reads a key: whether
// the key itself wakes the copy in the background before the other has read
// it is the scheduler's choice. For three seconds of those looks, and after
// that stop, the foreground copy's mode stays its own, and a key echoes once;
// then both ways out, Ctrl-C in the foreground and Ctrl-C after `fg` takes
// the other, leave the user's settings.
TEST(TwoCopies, TheOneInTheBackgroundLeavesTheForegroundOnesModeAlone) {
  for (const auto& shell : InteractiveShells) {
    SCOPED_TRACE(shell[0]);
    Terminal t;
    ASSERT_TRUE(StartInteractiveShell(t, shell));
    // The status of the last command, and whether the settings are the user's.
    const std::string EndedAndSettings =
        "s=$?; [ \"$(stty -g)\" = \"$sane\" ] && m=SANE || m=CHANGED; echo EN''DED $s $m";
    const size_t started = t.Screen.size();
    SendKeys(t, ProgramCommand() + " & echo PI''D=$!; sleep 0.5; " + ProgramCommand() + "\r");
    ASSERT_TRUE(WaitForText(t, "PID=", started));
    const pid_t background = std::atoi(t.Screen.c_str() + t.Screen.find("PID=", started) + 4);
    for (int waited = 0; waited < 400 && Occurrences(t.Screen, PromptText, started) < 2; waited++) {
      Drain(t, 50);
    }
    ASSERT_EQ(Occurrences(t.Screen, PromptText, started), 2u) << t.Screen.substr(started);
    ASSERT_TRUE(WaitForTheConsolesMode(t));
    auto modeStaysFor = [&](double seconds) {
      for (int looked = 0; looked < seconds * 20; looked++) {
        Drain(t, 50);
        const std::string missing = NotTheConsolesMode(SettingsNow(t));
        if (!missing.empty()) return missing;
      }
      return std::string();
    };
    EXPECT_EQ(modeStaysFor(3), "") << "the background copy's looks";
    kill(background, SIGTTIN);
    for (int waited = 0; waited < 400 && !IsStopped(background); waited++) Drain(t, 50);
    ASSERT_TRUE(IsStopped(background)) << "SIGTTIN did not stop the background copy";
    EXPECT_EQ(modeStaysFor(0.5), "") << "the background copy's stop";
    const size_t typed = t.Screen.size();
    SendKeys(t, "20\r");
    ASSERT_TRUE(WaitForText(t, "TOTAL    TIME :=", typed));
    const std::string once = "20\r\n" + Listing20;
    EXPECT_EQ(t.Screen.compare(typed, once.size(), once), 0) << t.Screen.substr(typed);
    ASSERT_TRUE(WaitForText(t, PromptText, typed));
    Drain(t);
    SendKeys(t, "\x03");
    ASSERT_TRUE(WaitForText(t, "READY> ", typed));
    EXPECT_TRUE(ShellRuns(t, EndedAndSettings, "ENDED 255 SANE")) << t.Screen.substr(typed);
    const size_t resumed = t.Screen.size();
    SendKeys(t, "fg\r");
    ASSERT_TRUE(WaitForTheConsolesMode(t)) << t.Screen.substr(resumed);
    Drain(t);
    SendKeys(t, "\x03");
    ASSERT_TRUE(WaitForText(t, "^C\r\n", resumed)) << t.Screen.substr(resumed);
    ASSERT_TRUE(WaitForText(t, "READY> ", t.Screen.find("^C\r\n", resumed)));
    EXPECT_TRUE(ShellRuns(t, EndedAndSettings, "ENDED 255 SANE")) << t.Screen.substr(resumed);
    SendKeys(t, "exit\r");
    WaitForEnd(t);
    CloseTerminal(t);
  }
}

// A stop followed at once by SIGCONT, as a supervisor sends them: the
// SIGCONT comes while the stop's handler raises the stop (a kill of itself
// slowed for it) or puts the settings back (a tcsetattr slowed for it). The
// program goes on, never stopped, with its mode and its line.
TEST(StopAndContinue, ASigcontRightAfterTheStopIsNeverLost) {
  if (Emulated()) GTEST_SKIP() << "the preloaded library would reach the emulator itself";
  struct {
    const char* SlowCall;
    bool CalledAtTheStart;  // the console's mode is set by the slowed call
  } cases[] = {
      {"kill", false},
      {"tcsetattr", true},
  };
  for (const auto& c : cases) {
    for (int sig : {SIGTSTP, SIGTTIN, SIGTTOU}) {
      SCOPED_TRACE(std::string(c.SlowCall) + ", " + sigabbrev_np(sig));
      Launch launch;
      launch.SlowCall = c.SlowCall;
      Terminal t;
      ASSERT_TRUE(StartUnderLeader(t, true, nullptr, launch));
      if (c.CalledAtTheStart) {
        ASSERT_TRUE(WaitForSlowCall(t, SlowCallIs::Done));
      }
      WaitsAtThePrompt(t);
      Types(t, {"1"});
      kill(t.Child, sig);
      ASSERT_TRUE(WaitForSlowCall(t, SlowCallIs::Pausing));
      kill(t.Child, SIGCONT);
      ASSERT_TRUE(WaitForSlowCall(t, SlowCallIs::Done));
      ASSERT_TRUE(WaitForSettings(t, InTheConsolesMode)) << "stopped for good";
      PassRuns(t, "5", "5\r\n" + Listing15);  // the 1 typed before is kept
      CtrlCEnds(t, "^C\r\n", t.Before);
      EXPECT_FALSE(WaitForReport(t, 'S', nullptr, 0)) << "it stopped";
      CloseTerminal(t);
    }
  }
}

// Back in the foreground after a stop while a line is typed, the line typed
// so far stands again on a row of its own (the shell has written its own
// rows meanwhile), wherever the stop landed: in the wait for a key, or in the
// echo's write (slowed for it), before the next wait; an empty line adds
// nothing; and after a SIGSTOP too, which the program cannot catch, but its
// SIGCONT it can. Under an emulator the SIGCONT may reach the program late:
// the test waits for the line shown again all the same.
TEST(StopAndContinue, BackInTheForegroundTheTypedLineIsShownAgain) {
  struct {
    const char* Name;
    const char* Typed;
    bool ContinuedInTheBackground;  // `bg`, then `fg`
    bool InTheEcho;                 // the stop lands in the echo's write
    std::string Shown;              // after the prompt's row, before the next key's echo
    int Stop = SIGTSTP;
  } cases[] = {
      {"fg", "12", false, false, "12\r\n12"},
      {"bg, then fg", "12", true, false, "12\r\n12"},
      {"an empty line", "", false, false, ""},
      {"fg, the stop in the echo", "12", false, true, "12\r\n12"},
      {"SIGSTOP, then fg", "12", false, false, "12\r\n12", SIGSTOP},
      {"SIGSTOP, bg, then fg", "12", true, false, "12\r\n12", SIGSTOP},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.InTheEcho && Emulated()) continue;  // the preloaded library would reach the emulator
    Launch launch;
    if (c.InTheEcho) launch.SlowCall = "write";
    Terminal t;
    ASSERT_TRUE(StartUnderLeader(t, true, nullptr, launch));
    WaitsAtThePrompt(t);
    const size_t typed = t.Screen.find(PromptText + "\r\n") + PromptText.size() + 2;
    if (c.InTheEcho) {
      SendKeys(t, c.Typed);
      ASSERT_TRUE(WaitForSlowCall(t, SlowCallIs::Pausing));
    } else {
      Types(t, {c.Typed});
    }
    kill(t.Child, c.Stop);
    int stop = 0;
    ASSERT_TRUE(WaitForReport(t, 'S', &stop));
    EXPECT_EQ(stop, c.Stop);
    ASSERT_TRUE(LeaderDoes(t, 'B'));
    if (c.ContinuedInTheBackground) {
      ASSERT_TRUE(LeaderDoes(t, 'C'));
      ASSERT_TRUE(WaitForReport(t, 'C'));
      ASSERT_TRUE(LeaderDoes(t, 'F'));
    } else {
      ASSERT_TRUE(LeaderDoes(t, 'F'));
      ASSERT_TRUE(LeaderDoes(t, 'C'));
      ASSERT_TRUE(WaitForReport(t, 'C'));
    }
    ASSERT_TRUE(WaitForSettings(t, InTheConsolesMode));
    ASSERT_TRUE(WaitForText(t, c.Shown, typed)) << t.Screen.substr(typed);
    SendKeys(t, "3");
    ASSERT_TRUE(WaitForText(t, c.Shown + "3", typed)) << t.Screen.substr(typed);
    SendKeys(t, "\r");
    ASSERT_TRUE(WaitForText(t, "TOTAL    TIME :=", typed));
    const std::string expected = c.Shown + "3\r\nPI:=3.";
    EXPECT_EQ(t.Screen.compare(typed, expected.size(), expected), 0) << t.Screen.substr(typed);
    ASSERT_TRUE(WaitForText(t, PromptText, typed));
    CtrlCEnds(t, "^C\r\n", t.Before);
    CloseTerminal(t);
  }
}

// Ctrl-C ends the program whatever the terminal: after `stty extproc`, and
// at a terminal that is not the controlling one (`setsid`), where no key can
// raise a signal and the line editor takes byte 3 itself, keeping the bytes
// read before it.
TEST(CtrlC, EndsTheProgramWhereNoKeyRaisesASignal) {
  struct {
    const char* Name;
    bool Extproc;
    bool NoControllingTerminal;
    std::vector<std::string> Typed;  // each piece echoed before the next
    const char* Keys;
    std::string Shown;
  } cases[] = {
      {"stty extproc", true, false, {"12"}, "\x03", "\r\n12^C\r\n"},
      {"no controlling terminal", false, true, {"12"}, "\x03", "\r\n12^C\r\n"},
      {"no controlling terminal, 12 and Ctrl-C in one write",
       false,
       true,
       {},
       "12\x03",
       "\r\n12^C\r\n"},
      {"no controlling terminal, Ctrl-C at the prompt", false, true, {}, "\x03", "\r\n^C\r\n"},
  };
  const struct termios fresh = NewTerminalSettings();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    struct termios found = fresh;
    if (c.Extproc) found.c_lflag |= EXTPROC;
    Launch launch;
    launch.NoControllingTerminal = c.NoControllingTerminal;
    Terminal t;
    ASSERT_TRUE(StartAtTerminal(t, &found, launch));
    WaitsAtThePrompt(t);
    Types(t, c.Typed);
    CtrlCEnds(t, PromptText + c.Shown, t.Before, c.Keys);
    CloseTerminal(t);
  }
}

// A parent that left SIGINT blocked (not ignored): Ctrl-C still ends the
// program, at the prompt and in the middle of a line.
TEST(CtrlC, EndsTheProgramThoughTheParentLeftSigintBlocked) {
  for (const char* typed : {"", "12"}) {
    SCOPED_TRACE(*typed ? "in a line" : "at the prompt");
    Launch launch;
    launch.KeepBlocked = SIGINT;
    Terminal t;
    ASSERT_TRUE(StartAtTerminal(t, nullptr, launch));
    WaitsAtThePrompt(t);
    Types(t, {typed});
    CtrlCEnds(t, PromptText + "\r\n" + typed + "^C\r\n", t.Before);
    CloseTerminal(t);
  }
}

// No descriptor free for the console's own (`ulimit -n 4`): a Ctrl-C that
// comes after the console's last look for one and before its wait for the
// next key (a poll slowed for it) is acted on at once, not after a key.
TEST(CtrlC, WithNoDescriptorFreeIsNotLostBeforeTheWait) {
  if (Emulated()) GTEST_SKIP() << "the preloaded library would reach the emulator itself";
  Launch launch;
  launch.OpenFilesLimit = 4;
  launch.SlowCall = "poll";
  Terminal t;
  ASSERT_TRUE(StartAtTerminal(t, nullptr, launch));
  ASSERT_TRUE(WaitForText(t, PromptText));
  ASSERT_TRUE(WaitForSlowCall(t, SlowCallIs::Pausing));  // the wait for the first key
  Types(t, {"1"});
  ASSERT_TRUE(WaitForSlowCall(t, SlowCallIs::Pausing));  // the wait for the next
  CtrlCEnds(t, PromptText + "\r\n1^C\r\n", t.Before);
  CloseTerminal(t);
}

// `ulimit -t 2` sets the soft and the hard limit of processor time alike, so
// the kernel would end the program by SIGKILL without a SIGXCPU first: the
// program still ends by SIGXCPU, having put the settings back.
TEST(ProcessorTimeLimit, EndsTheProgramBySigxcpuWithTheSettingsBack) {
  Launch launch;
  launch.ProcessorSecondsLimit = 2;
  Terminal t;
  ASSERT_TRUE(StartAtTerminal(t, nullptr, launch));
  WaitsAtThePrompt(t);
  // Passes of 2158 places, a few at a time, until the limit ends the program.
  size_t asked = 0;
  for (int round = 0; round < 20000 && !HasEnded(t); round++) {
    if (Occurrences(t.Screen, "TOTAL    TIME :=") + 20 >= asked) {
      SendKeys(t, Repeat("2158\r", 20));
      asked += 20;
    }
    Drain(t, 10);
  }
  auto end = WaitForEnd(t);
  EXPECT_FALSE(end.TimedOut);
  EXPECT_EQ(end.Signal, SIGXCPU);
  EXPECT_TRUE(SettingsRestored(t));
  CloseTerminal(t);
}

// A FIFO that never had a writer, inherited non-blocking as standard input:
// its read is the end of input at once, though poll reports nothing for it.
TEST(NonBlockingInput, AFifoThatNeverHadAWriterIsTheEndOfInputAtOnce) {
  Launch launch;
  launch.Input = StreamIs::NonBlockingFifo;
  Terminal t;
  ASSERT_TRUE(StartAtTerminal(t, nullptr, launch));
  auto end = WaitForEnd(t);
  EXPECT_FALSE(end.TimedOut);
  EXPECT_EQ(end.Status, 0);
  EXPECT_NE(end.Output.find(PromptText + "\r\n"), std::string::npos) << end.Output;
  EXPECT_TRUE(SettingsRestored(t));
  CloseTerminal(t);
}

// The terminal's open file left non-blocking: it is read first and waited
// on when it has nothing, costing no processor time, and every key comes.
TEST(NonBlockingInput, ATerminalLeftNonBlockingIsWaitedOnAtNoCost) {
  Launch launch;
  launch.Input = StreamIs::NonBlockingTerminal;
  Terminal t;
  ASSERT_TRUE(StartAtTerminal(t, nullptr, launch));
  WaitsAtThePrompt(t);
  EXPECT_LT(ProcessorShare(t.Child, 2), 0.05);
  PassRuns(t, "15", "15\r\n" + Listing15);
  CtrlCEnds(t, "^C\r\n", t.Before);
  CloseTerminal(t);
}

}  // namespace
