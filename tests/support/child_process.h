// Runs the built program as its users meet it: through pipes, or at a
// pseudo-terminal, every wait bounded in time.
#pragma once

#include <sys/types.h>
#include <termios.h>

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

// Runs machin-pi with `input` on a pipe as standard input (closed after it),
// collecting standard output until it ends or `seconds` pass.
ProgramEnd RunPiped(const std::string& input, double seconds = 60);

// Runs machin-pi with the arguments `args`, `input` on a pipe as standard
// input (closed after it), standard output on a pipe (or on the file
// `outputPath` when given) and standard error on a pipe of its own,
// collecting both.
ProgramEnd RunWithArguments(const std::vector<std::string>& args, const std::string& input,
                            const char* outputPath = nullptr, double seconds = 60);

// Runs machin-pi with standard output on the file `outputPath` (for example
// /dev/full) and `input` on a pipe.
ProgramEnd RunToFile(const std::string& input, const char* outputPath, double seconds = 60);

// Runs machin-pi with `input` in a temporary file as standard input and its
// output on a pipe that is closed after `bytes` have been read, as
// `machin-pi < file | head -c bytes` does.
ProgramEnd RunWithReaderLeaving(const std::string& input, size_t bytes, double seconds = 30);

// machin-pi on pipes, fed and read step by step.
struct PipedProgram {
  pid_t Child = -1;
  int In = -1;
  int Out = -1;
  std::string Output;
};
bool StartPiped(PipedProgram& p);
// Writes `input` while reading output, then reads until `text` has appeared
// `count` times in the output that came during this call; false if `seconds`
// pass first.
bool Exchange(PipedProgram& p, const std::string& input, const std::string& text, size_t count,
              double seconds = 60);
// Closes the program's input and waits for it to end.
ProgramEnd Finish(PipedProgram& p, double seconds = 60);
// A line of /proc/PID/status, such as VmHWM, in kB; -1 if not there.
long StatusKb(pid_t pid, const char* field);

// The program at a pseudo-terminal of 80 x 25.
struct Terminal {
  int Master = -1;
  int Slave = -1;  // kept open by the test, to read the settings before and after
  pid_t Child = -1;
  std::string Screen;  // everything read from the terminal so far
  struct termios Before;
};

// Starts machin-pi at a fresh pseudo-terminal.
bool StartAtTerminal(Terminal& t);
// Reads what the terminal shows until `text` has appeared after `from`
// (or anywhere, when from is 0) or `seconds` pass; true if it appeared.
bool WaitForText(Terminal& t, const std::string& text, size_t from = 0, double seconds = 20);
// Reads until nothing more arrives for `quietMs`.
void Drain(Terminal& t, int quietMs = 100);
void SendKeys(Terminal& t, const std::string& keys);
// Waits for the program to end, reading the rest of its output.
ProgramEnd WaitForEnd(Terminal& t, double seconds = 20);
// Whether the terminal's settings now equal those before the program started.
bool SettingsRestored(const Terminal& t);
void CloseTerminal(Terminal& t);

}  // namespace testing_support
