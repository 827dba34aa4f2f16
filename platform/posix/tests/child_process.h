// Runs the built program as its users meet it: through pipes, or at a
// pseudo-terminal, every wait bounded in time.
//
// Every start of the program goes through one launcher: the emulator's words
// first when there are any (MACHIN_PI_LAUNCHER), every signal at its default
// action and unblocked, whatever the test runner ignores or blocks (but for
// the one a test keeps ignored or blocked), no core file, the limits a test sets, and no
// descriptor of the test's open in it beyond its standard streams.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <string>
#include <vector>

namespace testing_support {

struct ProgramEnd {
  std::string Output;  // all of standard output
  std::string Errors;  // all of standard error, when collected
  int Status = -1;     // exit status, when it exited
  int Signal = 0;      // the signal that ended it, when one did
  bool TimedOut = false;
};

// What a standard stream of the program is, where a test chooses.
enum class StreamIs {
  Pipe,                 // a pipe to or from the test
  Closed,               // not open at all, as `<&-` or `>&-` leave it
  NonBlockingPipe,      // output: a pipe the parent left O_NONBLOCK
  Directory,            // input: a directory opened for reading
  WriteOnlyPipe,        // input: the write end of a pipe whose read end stays open
  NonBlockingFifo,      // input: a FIFO that never had a writer, opened O_NONBLOCK
                        //   (also at a terminal, in the terminal's place)
  NonBlockingTerminal,  // input: at a terminal, the terminal's open file left O_NONBLOCK
};

// How the program is started besides its input.
struct Launch {
  std::vector<std::string> Args;       // after the program's name
  StreamIs Input = StreamIs::Pipe;     // (pipes only, but where told)
  StreamIs Output = StreamIs::Pipe;    // (pipes only)
  const char* OutputPath = nullptr;    // standard output on this file instead (pipes only)
  bool ErrorsClosed = false;           // standard error not open (pipes only)
  int KeepIgnored = 0;                 // a signal left ignored, as a shell leaves SIGINT
                                       //   ignored for a background job of a script
  int KeepBlocked = 0;                 // a signal left blocked by the parent
  long FileSizeLimit = -1;             // RLIMIT_FSIZE in bytes, as `ulimit -f` sets it
  long OpenFilesLimit = -1;            // RLIMIT_NOFILE, as `ulimit -n` sets it
  long ProcessorSecondsLimit = -1;     // RLIMIT_CPU, soft and hard, as `ulimit -t` sets it
  bool NoControllingTerminal = false;  // at a terminal: a session of its own that has
                                       //   none, as `setsid` leaves it
  // One call of the C library slowed by the tests' preloaded library
  // ("tcsetattr", "poll" for poll and ppoll, "kill" for the program's stop
  // of itself, or "write" for the echo of keys): each call pauses for
  // SlowCallMs first, and the test hears of each pause as it begins and of
  // each call as it ends (WaitForSlowCall). Not under an emulator.
  const char* SlowCall = nullptr;
  // Calls of the C library that the same library makes fail, as where the
  // system cannot answer them ("localtime_r", "gmtime_r" or both, in one
  // string). Not under an emulator.
  const char* FailingCalls = nullptr;
  // What the wall clock shows at every reading, "SECONDS.NANOSECONDS" since
  // the epoch, through the same library. Not under an emulator.
  const char* FixedClock = nullptr;
};

// How long each slowed call pauses.
constexpr int SlowCallMs = 100;

// Whether the program runs under an emulator (the launcher has words of its own).
bool Emulated();

// Runs machin-pi as `launch` says with `input` on its standard input pipe
// (closed after it), collecting standard output (when a pipe) and standard
// error until it ends or `seconds` pass.
ProgramEnd RunProgram(const Launch& launch, const std::string& input, double seconds = 60);

// Runs machin-pi with those arguments, `input` on a pipe as standard input,
// standard output on a pipe (or on the file `outputPath`, e.g. /dev/full),
// standard error on its own pipe, both collected.
ProgramEnd RunWithArguments(const std::vector<std::string>& args, const std::string& input,
                            const char* outputPath = nullptr, double seconds = 60);

// Runs machin-pi with `input` on a pipe as standard input (closed after it),
// collecting standard output until it ends or `seconds` pass.
ProgramEnd RunPiped(const std::string& input, double seconds = 60);

// Runs machin-pi with standard output on the file `outputPath` (for example
// /dev/full) and `input` on a pipe.
ProgramEnd RunToFile(const std::string& input, const char* outputPath, double seconds = 60);

// Runs machin-pi with `input` in a temporary file as standard input and its
// output on a pipe that is closed after `bytes` have been read, as
// `machin-pi < file | head -c bytes` does.
ProgramEnd RunWithReaderLeaving(const std::string& input, size_t bytes, double seconds = 30,
                                const Launch& launch = {});

// machin-pi on pipes, fed and read step by step.
struct PipedProgram {
  pid_t Child = -1;
  int In = -1;
  int Out = -1;
  int Err = -1;
  std::string Output;
};
bool StartPiped(PipedProgram& p, const Launch& launch = {});
// Writes `input` while reading output, then reads until `text` has appeared
// `count` times in the output that came during this call; false if `seconds`
// pass first.
bool Exchange(PipedProgram& p, const std::string& input, const std::string& text, size_t count,
              double seconds = 60);
// Closes the program's input and waits for it to end.
ProgramEnd Finish(PipedProgram& p, double seconds = 60);
// A line of /proc/PID/status, such as VmHWM, in kB; -1 if not there.
long StatusKb(pid_t pid, const char* field);
// The share of one processor that the process uses over the next `seconds`,
// from its own user and system time: what it costs, whatever the load (not
// a number when the process is gone).
double ProcessorShare(pid_t pid, double seconds);
// How often `what` stands in `text` from `from` on.
size_t Occurrences(const std::string& text, const std::string& what, size_t from = 0);

// What the session leader between a test and the program saw of it.
struct LeaderReport {
  char Kind;  // 'S' stopped by Value, 'C' continued, 'X' exited with Value,
              // 'K' killed by Value, 'A' did the command Value
  int Value;
};

// The program at a pseudo-terminal of 80 x 25.
struct Terminal {
  int Master = -1;
  int Slave = -1;  // kept open by the test, to read the settings before and after
  pid_t Child = -1;
  std::string Screen;  // everything read from the terminal so far
  struct termios Before;
  // With a session leader between the test and the program:
  pid_t Leader = -1;
  int ToLeader = -1, FromLeader = -1;
  std::vector<LeaderReport> Reports;  // in the order they came
  int SlowCalls = -1;                 // where the slowed calls are heard of,
  std::string SlowCallsFifo;          //   a FIFO removed when the terminal is closed
};

// Starts machin-pi at a fresh pseudo-terminal as the leader of a session of
// its own (its process group orphaned, so the kernel drops the stops sent to
// it), with the terminal's settings first set to `settings` when given.
bool StartAtTerminal(Terminal& t, const struct termios* settings = nullptr,
                     const Launch& launch = {});
// Starts machin-pi at a fresh pseudo-terminal under a session leader, as a
// shell with job control starts a job: in a process group of its own, made
// the terminal's foreground group when `foreground`. The leader reports
// what waitpid sees of the program and does the test's commands:
//   'F'  makes the program's group the foreground group
//   'B'  makes its own group the foreground group (the program's background)
//   'C'  sends SIGCONT to the program's group
bool StartUnderLeader(Terminal& t, bool foreground, const struct termios* settings = nullptr,
                      const Launch& launch = {});
// The program as a shell's command line names it: the launcher's words, if
// any, and the program's path.
std::string ProgramCommand();
// Starts the words of `shell` at a fresh pseudo-terminal of 80 x 25 as the
// leader of a session whose controlling terminal it is, as a terminal
// emulator starts a shell, with `environment` as its whole environment;
// t.Child is the shell.
bool StartShellAtTerminal(Terminal& t, const std::vector<std::string>& shell,
                          const std::vector<std::string>& environment);
// Has the leader do `command`, and waits until it has.
bool LeaderDoes(Terminal& t, char command, double seconds = 20);
// Waits for the leader's report of `kind` (one not waited for before), reading
// the screen meanwhile; true if it came, with its value in `value`.
bool WaitForReport(Terminal& t, char kind, int* value = nullptr, double seconds = 20);
// Reads what the terminal shows until `text` has appeared after `from`
// (or anywhere, when from is 0) or `seconds` pass; true if it appeared.
bool WaitForText(Terminal& t, const std::string& text, size_t from = 0, double seconds = 20);
// What the preloaded library tells of a slowed call.
enum class SlowCallIs { Pausing, Done };
// Waits until the program's slowed call next tells `what` (what it told
// before is passed over), reading the screen meanwhile; false if `seconds`
// pass first.
bool WaitForSlowCall(Terminal& t, SlowCallIs what, double seconds = 20);
// Reads the screen until the terminal's settings hold `holds`; false if
// `seconds` pass first.
bool WaitForSettings(Terminal& t, const std::function<bool(const struct termios& now)>& holds,
                     double seconds = 20);
// Reads until nothing more arrives for `quietMs`.
void Drain(Terminal& t, int quietMs = 100);
void SendKeys(Terminal& t, const std::string& keys);
// Waits for the program to end, reading the rest of its output.
ProgramEnd WaitForEnd(Terminal& t, double seconds = 20);
// The settings of a new pseudo-terminal, before anyone changes them.
struct termios NewTerminalSettings();
// The terminal's settings now.
struct termios SettingsNow(const Terminal& t);
// Whether two sets of settings are the same.
bool SameSettings(const struct termios& a, const struct termios& b);
// Whether the terminal's settings now equal those before the program started.
bool SettingsRestored(const Terminal& t);
void CloseTerminal(Terminal& t);

}  // namespace testing_support
