// Bytes nobody planned for, readers that go away, signals at any moment: the
// program neither crashes, hangs nor spins, writes only what the console's
// rules produce, and leaves the terminal's settings as it found them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "platform/posix/tests/child_process.h"
#include "tests/support/pi_decimals.h"
#include "tests/support/program_texts.h"

using namespace testing_support;

namespace {

const std::string TitleAndPrompt = Title + Prompt;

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
      {"a flood of ESC, then a number", std::string(1 << 20, '\x1b') + "20\n", 0},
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

// A string that never ends, from a terminal that broke off its answer: a
// megabyte of OSC strings with letters in them ends at the first pause, and
// the keys after the pause are read whole. The pipe holds all of it at once,
// so that no pause comes inside it; the pause begins once the program has
// taken every byte, and lasts far longer than the Escape wait.
TEST(HostileInput, AStringThatNeverEndsIsDroppedAtThePauseAfterIt) {
  PipedProgram p;
  ASSERT_TRUE(StartPiped(p));
  const int room = fcntl(p.In, F_SETPIPE_SZ, 1 << 20);
  ASSERT_GT(room, 0);
  const std::string strings = Repeat("\x1b]0;abc", room / 7);
  ASSERT_EQ(write(p.In, strings.data(), strings.size()), static_cast<ssize_t>(strings.size()));
  int waiting = 1;
  for (int looked = 0; looked < 1200 && waiting > 0; looked++) {
    ASSERT_EQ(ioctl(p.In, FIONREAD, &waiting), 0);
    if (waiting > 0) usleep(50000);
  }
  ASSERT_EQ(waiting, 0) << "the program did not take the strings";
  usleep(500000);
  ASSERT_TRUE(Exchange(p, "20\n", "TOTAL    TIME :=", 1));
  auto end = Finish(p);
  EXPECT_EQ(end.Status, 0);
  EXPECT_EQ(end.Output.find("abc"), std::string::npos);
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

// Reads the program's output as it comes for `ms` milliseconds, so that the
// program never waits on a full pipe meanwhile.
void KeepReading(PipedProgram& p, int ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < until) {
    struct pollfd out = {p.Out, POLLIN, 0};
    if (poll(&out, 1, 1) <= 0) continue;
    char piece[65536];
    ssize_t n = read(p.Out, piece, sizeof piece);
    if (n <= 0) return;
    p.Output.append(piece, static_cast<size_t>(n));
  }
}

// Ctrl-C is acted on after the statement in progress. The test reads the
// output all the while, so the program never waits in a write: then the
// computation is nearly all of a pass of 2158 places (the listing and the
// report a few per cent), a Ctrl-C at a random moment of the passes nearly
// always meets it, and the "^C" stands right after "PI:=3.". (Left unread,
// the pipe fills within some 30 ms and every Ctrl-C meets a write.)
TEST(CtrlBreak, DuringAComputationIsActedOnRightAfterTheListingsFirstText) {
  const std::string afterHead = "\nPI:=3.^C\n";
  std::mt19937 random(7);
  int inListing = 0;
  bool metComputation = false;
  for (int attempt = 0; attempt < 20 && !metComputation; attempt++) {
    PipedProgram p;
    ASSERT_TRUE(StartPiped(p));
    // The passes have begun once the first time report has come.
    ASSERT_TRUE(Exchange(p, Repeat("2158\n", 3000), "TOTAL    TIME :=", 1));
    KeepReading(p, static_cast<int>(random() % 20));
    // A read comes right after the program's write of a pass, which comes
    // right before the next computation: a moment apart from the last read
    // (up to two passes; too short to fill the pipe) keeps the Ctrl-C from
    // meeting the same point of every pass.
    usleep(static_cast<useconds_t>(random() % 1000));
    kill(p.Child, SIGINT);
    auto end = Finish(p, 30);
    ASSERT_FALSE(end.TimedOut);
    EXPECT_EQ(end.Status, 255);
    ASSERT_GE(end.Output.size(), 3u);
    EXPECT_EQ(end.Output.substr(end.Output.size() - 3), "^C\n");
    metComputation =
        end.Output.size() >= afterHead.size() &&
        end.Output.compare(end.Output.size() - afterHead.size(), afterHead.size(), afterHead) == 0;
    inListing += !metComputation;
  }
  EXPECT_TRUE(metComputation) << "every Ctrl-C of " << inListing << " met the listing or a report";
}

// 10000 passes in one process: the program allocates nothing as it runs,
// so its peak resident size after 1000 passes is its peak after 10000.
// Under AddressSanitizer the program runs without the fake stack frames that
// catch a use after return (on by default in GCC 14's runtime): they are the
// sanitizer's own memory, and grow the peak by some 1 MB in 10000 passes.
TEST(Soak, TenThousandPassesKeepMemoryFlat) {
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string options = asan ? std::string(asan) : "";
  setenv("ASAN_OPTIONS", (options + ":detect_stack_use_after_return=0").c_str(), 1);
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
  if (Emulated() && GetParam().Signal > SIGRTMIN + 2) {
    GTEST_SKIP() << "qemu-user keeps the highest real-time signals for itself";
  }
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

// ---- The platform's own faults ----

TEST(StandardStreams, ClosedOrUnreadableEndTheInputOrTheOutputAndNothingWaits) {
  struct {
    const char* Name;
    StreamIs Input;
    StreamIs Output;
    std::string Typed;
    int Status;
    bool TitleAndPromptOnly;
  } cases[] = {
      {"standard input closed is the end of input", StreamIs::Closed, StreamIs::Pipe, "", 0, true},
      {"standard input and output closed: a failed write", StreamIs::Closed, StreamIs::Closed, "",
       1, false},
      {"standard output closed: a failed write", StreamIs::Pipe, StreamIs::Closed, "20\n", 1,
       false},
      {"standard input a directory is the end of input", StreamIs::Directory, StreamIs::Pipe, "", 0,
       true},
      {"standard input open only for writing is the end of input", StreamIs::WriteOnlyPipe,
       StreamIs::Pipe, "", 0, true},
  };
  for (const auto& c : cases) {
    Launch launch;
    launch.Input = c.Input;
    launch.Output = c.Output;
    auto end = RunProgram(launch, c.Typed, 20);
    EXPECT_FALSE(end.TimedOut) << c.Name;
    EXPECT_EQ(end.Signal, 0) << c.Name;
    EXPECT_EQ(end.Status, c.Status) << c.Name;
    EXPECT_EQ(end.Errors, "") << c.Name;
    if (c.TitleAndPromptOnly) {
      EXPECT_EQ(end.Output, TitleAndPrompt) << c.Name;
    }
  }
}

// The console's own descriptors stay out of the places of the standard
// streams and are closed on exec.
TEST(StandardStreams, TheConsolesOwnDescriptorsAreAbove2AndClosedOnExec) {
  if (Emulated()) GTEST_SKIP() << "the emulator's own descriptors stand beside the program's";
  Launch launch;
  launch.ErrorsClosed = true;
  PipedProgram p;
  ASSERT_TRUE(StartPiped(p, launch));
  ASSERT_TRUE(Exchange(p, "", Prompt, 1));
  const std::string fds = "/proc/" + std::to_string(p.Child) + "/fd";
  EXPECT_FALSE(std::filesystem::exists(fds + "/2"));
  int own = 0;
  for (const auto& entry : std::filesystem::directory_iterator(fds)) {
    int fd = std::stoi(entry.path().filename().string());
    if (fd <= 2) continue;
    own++;
    std::ifstream info("/proc/" + std::to_string(p.Child) + "/fdinfo/" + std::to_string(fd));
    std::string name, flags;
    while (info >> name && name != "flags:") {
    }
    info >> flags;
    EXPECT_NE(std::stoul(flags, nullptr, 8) & 02000000u, 0u) << "descriptor " << fd;  // O_CLOEXEC
  }
  EXPECT_GT(own, 0);
  auto end = Finish(p);
  EXPECT_EQ(end.Status, 0);
}

// A new empty file for the program's output, removed when the test is done
// with it, however it ends.
struct OutputFile {
  char Path[32] = "/tmp/machin-pi-output-XXXXXX";
  bool Made;
  OutputFile() {
    int fd = mkstemp(Path);
    Made = fd >= 0;
    if (Made) close(fd);
  }
  ~OutputFile() {
    if (Made) unlink(Path);
  }
};

// Into a file, with the input read far ahead, each pass is handed over as
// the next line is taken: a SIGTERM after 100 passes loses at most the pass
// under way, and the file holds every pass before it whole.
TEST(HostileOutput, ASigtermIntoAFileLosesAtMostThePassUnderWay) {
  OutputFile file;
  ASSERT_TRUE(file.Made);
  const char* path = file.Path;
  Launch launch;
  launch.OutputPath = path;
  PipedProgram p;
  ASSERT_TRUE(StartPiped(p, launch));
  ASSERT_TRUE(Exchange(p, Repeat("2158\n", 5000), "", 0));
  auto written = [&] {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  };
  for (int look = 0; look < 6000 && Occurrences(written(), "TOTAL    TIME :=") < 100; look++) {
    usleep(10000);
  }
  kill(p.Child, SIGTERM);
  auto end = Finish(p, 30);
  const std::string output = written();
  EXPECT_EQ(end.Signal, SIGTERM);
  static const std::regex timeRows("(STARTING|ENDING  |TOTAL   ) TIME :=[-0-9:.]+\n");
  const size_t passes = Occurrences(output, "TOTAL    TIME :=");
  ASSERT_GE(passes, 100u);
  std::string expected = TitleAndPrompt;
  const std::string pass = "2158\n" + ExpectedListing(2158) + Prompt;
  for (size_t i = 0; i < passes; i++) expected += pass;
  const std::string shown = std::regex_replace(output, timeRows, "");
  EXPECT_TRUE(shown == expected) << "the file ends " << shown.size() << " bytes in, not after "
                                 << passes << " whole passes (" << expected.size() << " bytes)";
}

TEST(HostileOutput, AFileSizeLimitIsAFailedWriteThatEndsWithStatus1) {
  OutputFile file;
  ASSERT_TRUE(file.Made);
  const char* path = file.Path;
  Launch launch;
  launch.OutputPath = path;
  launch.FileSizeLimit = 1024;  // as `ulimit -f 1` sets it
  auto end = RunProgram(launch, "2158\n", 30);
  struct stat written;
  ASSERT_EQ(stat(path, &written), 0);
  EXPECT_FALSE(end.TimedOut);
  EXPECT_EQ(end.Signal, 0);
  EXPECT_EQ(end.Status, 1);
  EXPECT_EQ(written.st_size, 1024);
}

TEST(HostileOutput, AReaderThatGoesAwayEndsWithStatus1WhereSigpipeWasIgnoredAtTheStart) {
  Launch launch;
  launch.KeepIgnored = SIGPIPE;
  auto end = RunWithReaderLeaving(Repeat("2158\n", 20000), 100, 10, launch);
  EXPECT_FALSE(end.TimedOut);
  EXPECT_EQ(end.Signal, 0);
  EXPECT_EQ(end.Status, 1);
  EXPECT_EQ(end.Output.size(), 100u);
}

// Output waits in a full pipe that the parent left non-blocking: the program
// waits for the reader, using no processor time, and loses nothing.
TEST(HostileOutput, ANonBlockingPipeWhoseReaderLagsCostsNoProcessorTime) {
  Launch launch;
  launch.Output = StreamIs::NonBlockingPipe;
  PipedProgram p;
  ASSERT_TRUE(StartPiped(p, launch));
  ASSERT_TRUE(Exchange(p, "", Prompt, 1));  // its standard output is the test's pipe now
  const int passes = 5000;  // N = 0: about 100 bytes a pass, and no computing to speak of
  const std::string input = Repeat("0\n", passes);
  ASSERT_EQ(write(p.In, input.data(), input.size()), static_cast<ssize_t>(input.size()));
  // A second write end of the same pipe is writable while the pipe has room:
  // once it is not, every write of the program finds the pipe full.
  const std::string programsOutput = "/proc/" + std::to_string(p.Child) + "/fd/1";
  int room = open(programsOutput.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(room, 0);
  bool full = false;
  for (int look = 0; !full && look < 3000; look++) {
    struct pollfd writable = {room, POLLOUT, 0};
    full = poll(&writable, 1, 0) == 0;
    if (!full) usleep(10000);
  }
  close(room);
  ASSERT_TRUE(full) << "the pipe did not fill in 30 s";
  EXPECT_LT(ProcessorShare(p.Child, 3), 0.05);
  auto end = Finish(p);
  EXPECT_EQ(end.Status, 0);
  EXPECT_EQ(Occurrences(end.Output, "TOTAL    TIME :="), static_cast<size_t>(passes));
}

TEST(Idle, WaitingForInputOnASilentPipeCostsNoProcessorTime) {
  PipedProgram p;
  ASSERT_TRUE(StartPiped(p));
  ASSERT_TRUE(Exchange(p, "", Prompt, 1));
  EXPECT_LT(ProcessorShare(p.Child, 3), 0.05);
  EXPECT_EQ(Finish(p).Status, 0);
}

// Signals with handlers interrupt the waits and the writes, and a slow
// reader cuts the writes short: every byte still comes, once, in order.
TEST(Interruptions, InterruptedAndShortReadsAndWritesLoseNothing) {
  PipedProgram p;
  ASSERT_TRUE(StartPiped(p));
  ASSERT_TRUE(Exchange(p, "", Prompt, 1));
  for (int i = 0; i < 100; i++) {
    kill(p.Child, SIGCONT);
    usleep(1000);
  }
  const int passes = 30;
  ASSERT_TRUE(Exchange(p, Repeat("1000\n", passes), "", 0));
  for (int quiet = 0; Occurrences(p.Output, "TOTAL    TIME :=") < passes && quiet < 600;) {
    struct pollfd out = {p.Out, POLLIN, 0};
    if (poll(&out, 1, 100) <= 0) {
      quiet++;
      continue;
    }
    char piece[256];
    ssize_t n = read(p.Out, piece, sizeof piece);
    if (n <= 0) break;
    p.Output.append(piece, static_cast<size_t>(n));
    kill(p.Child, SIGCONT);
  }
  auto end = Finish(p);
  EXPECT_EQ(end.Status, 0);
  static const std::regex timeRows("(STARTING|ENDING  |TOTAL   ) TIME :=[-0-9:.]+\n");
  std::string expected = TitleAndPrompt;
  for (int pass = 0; pass < passes; pass++) {
    expected += "1000\n" + ExpectedListing(1000) + Prompt;
  }
  EXPECT_EQ(std::regex_replace(end.Output, timeRows, ""), expected);
}

// A signal that is ignored when the program starts stays ignored: a shell's
// background job of a script has SIGINT and SIGQUIT ignored, nohup ignores
// SIGHUP, a shell without job control SIGTSTP.
TEST(IgnoredSignals, StayIgnoredAndThePassesGoOn) {
  for (int sig : {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGTSTP, SIGUSR1, SIGALRM}) {
    Launch launch;
    launch.KeepIgnored = sig;
    PipedProgram p;
    ASSERT_TRUE(StartPiped(p, launch));
    ASSERT_TRUE(Exchange(p, "", Prompt, 1)) << sigabbrev_np(sig);
    kill(p.Child, sig);
    EXPECT_TRUE(Exchange(p, "20\n", "TOTAL    TIME :=", 1, 20)) << sigabbrev_np(sig);
    auto end = Finish(p);
    EXPECT_EQ(end.Signal, 0) << sigabbrev_np(sig);
    EXPECT_EQ(end.Status, 0) << sigabbrev_np(sig);
  }
}

std::string SignalName(int sig) {
  if (sig == SIGRTMAX) return "RTMAX";
  if (sig >= SIGRTMIN) return "RTMIN" + std::to_string(sig - SIGRTMIN);
  return sigabbrev_np(sig);
}

// Every other signal whose default action ends the program does the same.
std::vector<SignalCase> OtherFatalSignals() {
  std::vector<SignalCase> cases;
  for (int sig :
       {SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO, SIGPWR, SIGSTKFLT, SIGSEGV,
        SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP, SIGRTMIN + 2, SIGRTMAX}) {
    cases.push_back({sig, false});
    cases.push_back({sig, true});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryOtherFatalSignal, TerminalSignals,
                         ::testing::ValuesIn(OtherFatalSignals()), [](const auto& info) {
                           return SignalName(info.param.Signal) +
                                  (info.param.DuringPass ? "DuringAPass" : "AtThePrompt");
                         });

// The handlers are in place before the settings change, so a signal at any
// moment of the start leaves the user's settings. No test can aim at that
// moment; many starts, each signalled a little later, stand for it.
TEST(FatalSignalsAtTheStart, LeaveTheSettingsAsTheyWere) {
  std::mt19937 random(11);
  for (int attempt = 0; attempt < 60; attempt++) {
    Terminal t;
    ASSERT_TRUE(StartAtTerminal(t));
    usleep(static_cast<useconds_t>(random() % 5000));
    int sig = attempt % 2 ? SIGTERM : SIGUSR1;
    kill(t.Child, sig);
    auto end = WaitForEnd(t);
    EXPECT_FALSE(end.TimedOut) << attempt;
    EXPECT_EQ(end.Signal, sig) << attempt;
    EXPECT_TRUE(SettingsRestored(t)) << attempt;
    CloseTerminal(t);
  }
}

// A terminal that hangs up: SIGHUP ends the program; where SIGHUP was
// ignored at the start, the hang-up is the end of input (status 0) or, with
// a line end still to write, a failed write (status 1). Nothing waits or spins.
TEST(TerminalHangUp, EndsTheProgramWithoutWaitingOrSpinning) {
  struct {
    const char* Name;
    int KeepIgnored;
    const char* Typed;
    int Status;
    int Signal;
  } cases[] = {
      {"SIGHUP ends it", 0, "", -1, SIGHUP},
      {"SIGHUP ignored, at the prompt", SIGHUP, "", 0, 0},
      {"SIGHUP ignored, in the middle of a line", SIGHUP, "12", 1, 0},
  };
  for (const auto& c : cases) {
    Launch launch;
    launch.KeepIgnored = c.KeepIgnored;
    Terminal t;
    ASSERT_TRUE(StartAtTerminal(t, nullptr, launch));
    ASSERT_TRUE(WaitForText(t, "N < 2150")) << c.Name;
    Drain(t);
    SendKeys(t, c.Typed);
    ASSERT_TRUE(WaitForText(t, std::string("2150\r\n") + c.Typed)) << c.Name;
    close(t.Master);  // the terminal hangs up
    t.Master = -1;
    auto end = WaitForEnd(t);
    EXPECT_FALSE(end.TimedOut) << c.Name;
    EXPECT_EQ(end.Status, c.Status) << c.Name;
    EXPECT_EQ(end.Signal, c.Signal) << c.Name;
    CloseTerminal(t);
  }
}

// A clock whose local time cannot be had (no time zone can be read, say)
// gives the time of day in UTC, and one that gives not even that all zeros:
// never fields out of their ranges. The UTC case is read against the test's
// own reading of UTC around the run.
TEST(Clock, WhereTheLocalTimeCannotBeHadTheRowsHoldUtcOrZeros) {
  if (Emulated()) GTEST_SKIP() << "the preloaded library would reach the emulator itself";
  auto secondsOfTheDay = [] {  // by the clock the program reads, not time()'s coarser one
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm utc;
    gmtime_r(&now.tv_sec, &utc);
    return utc.tm_hour * 3600 + utc.tm_min * 60 + utc.tm_sec;
  };
  const std::regex row(
      "(STARTING|ENDING  ) TIME :=(-?[0-9]+):(-?[0-9]+):(-?[0-9]+)\\.(-?[0-9]+)\n");
  struct {
    const char* Failing;
    bool Utc;  // else all zeros
  } cases[] = {{"localtime_r", true}, {"localtime_r gmtime_r", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Failing);
    Launch launch;
    launch.FailingCalls = c.Failing;
    const int before = secondsOfTheDay();
    auto end = RunProgram(launch, "20\n");
    const int after = secondsOfTheDay();
    EXPECT_EQ(end.Status, 0);
    int rows = 0;
    for (std::sregex_iterator at(end.Output.begin(), end.Output.end(), row), last; at != last;
         ++at, ++rows) {
      const int hour = std::stoi((*at)[2]), minute = std::stoi((*at)[3]);
      const int second = std::stoi((*at)[4]), hundredth = std::stoi((*at)[5]);
      if (!c.Utc) {
        EXPECT_EQ((*at)[0], (*at)[1].str() + " TIME :=0:0:0.0\n");
        continue;
      }
      EXPECT_TRUE(hundredth >= 0 && hundredth <= 99) << (*at)[0];
      const int shown = hour * 3600 + minute * 60 + second;
      const bool acrossMidnight = after < before;
      EXPECT_TRUE(acrossMidnight || (shown >= before && shown <= after))
          << (*at)[0] << "outside the UTC of " << before << " to " << after << " s";
    }
    EXPECT_EQ(rows, 2) << end.Output;
    EXPECT_NE(end.Output.find("TOTAL    TIME :=0:0:0."), std::string::npos) << end.Output;
  }
}

// The hundredths are the fraction of the second cut short, never rounded up
// (which would show 100): a wall clock held at .999999999 of a second shows
// 99 of them, and hour, minute and second as the test's own local time.
TEST(Clock, HundredthsAreTheFractionOfTheSecondTruncated) {
  if (Emulated()) GTEST_SKIP() << "the preloaded library would reach the emulator itself";
  Launch launch;
  launch.FixedClock = "1700000000.999999999";
  auto end = RunProgram(launch, "20\n");
  EXPECT_EQ(end.Status, 0);
  const std::time_t held = 1700000000;
  struct tm local;
  ASSERT_NE(localtime_r(&held, &local), nullptr);
  const std::string shown = std::to_string(local.tm_hour) + ":" + std::to_string(local.tm_min) +
                            ":" + std::to_string(local.tm_sec) + ".99\n";
  EXPECT_NE(end.Output.find("STARTING TIME :=" + shown + "ENDING   TIME :=" + shown +
                            "TOTAL    TIME :=0:0:0.0\n"),
            std::string::npos)
      << end.Output;
}

}  // namespace
