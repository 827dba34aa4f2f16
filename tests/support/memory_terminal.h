// A terminal in memory behind the console's platform table, for the tests,
// the fuzzer and the benchmark: input taken from memory, output and standard
// error handed to functions, the end of the program handed to a function that
// must not return (it may throw), and a clock that shows what it is set to.
// Either stream may be told to act as a terminal (neither does unless told),
// and the input may hold pauses where a timed read runs out of time, so that
// the timing rules need no real clock; the reads may be cut short, down to a
// byte each, with no pause between them. A Ctrl-C may come once the input is
// read up to a given point and the console waits for more (the keys after it
// are then never read, but dropped), a read may come back resumed at given
// points, as after a stop and a return to the foreground, and a given write
// may fail, or find its reader gone. Written whole in this header, so that
// whatever uses it needs no source of its own.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/platform.h"

namespace testing_support {
namespace memory_terminal {

inline const char* Input;                               // the keys, all of them
inline size_t InputSize, InputPos;                      // how many, and how many read
inline void (*Output)(const char* bytes, size_t size);  // takes standard output
inline void (*Errors)(const char* bytes, size_t size);  // takes standard error
inline void (*End)(int status);                         // takes the end
inline console::TimeOfDay Clock;                        // what the clock shows
inline bool InputIsTerminal, OutputIsTerminal;          // which streams act as terminals
inline std::vector<size_t> Pauses;  // where the keys stop for longer than any wait, in order
inline size_t ReadSize;  // the most bytes a read hands over, as keys come one by one (0: no limit)
inline size_t PausesPassed;
inline std::vector<size_t> Resumes;  // where a read comes back resumed, in order
inline size_t ResumesPassed;
constexpr size_t NoBreak = static_cast<size_t>(-1);
inline size_t BreakAt = NoBreak;      // a Ctrl-C comes once the keys up to here are read
inline bool BreakSeen;                // and the console has waited for more (at 0: at once)
inline int FailingWrite;              // the write, counted from 1, that fails (0: none)
inline console::WriteResult Failure;  // how it fails
inline int WritesMade;
inline bool Restored;      // Restore was called
inline bool InputDropped;  // DropInput was called

inline void SetUp() {}
inline bool IsTerminal(console::Stream stream) {
  return stream == console::Stream::Input ? InputIsTerminal : OutputIsTerminal;
}
inline bool BreakNoted() {
  return BreakSeen;
}
inline bool Due(const std::vector<size_t>& marks, size_t passed) {
  return passed < marks.size() && InputPos == marks[passed];
}
inline size_t Before(const std::vector<size_t>& marks, size_t passed, size_t end) {
  return passed < marks.size() ? std::min(end, marks[passed]) : end;
}
// Reads at most up to the next pause, resume or Ctrl-C. At a pause a timed
// read runs out of time, and a read without a limit waits through it.
inline int Read(unsigned char* into, size_t size, int timeoutMs) {
  if (InputPos >= BreakAt) BreakSeen = true;
  if (BreakSeen) return console::ReadNothing;
  if (Due(Resumes, ResumesPassed)) {
    ResumesPassed++;
    return console::ReadResumed;
  }
  if (Due(Pauses, PausesPassed)) {
    PausesPassed++;
    if (timeoutMs >= 0) return console::ReadNothing;
  }
  size_t end = Before(Pauses, PausesPassed, Before(Resumes, ResumesPassed, InputSize));
  end = std::max(InputPos, std::min(end, BreakAt));
  size_t count = std::min(size, end - InputPos);
  if (ReadSize > 0) count = std::min(count, ReadSize);
  std::memcpy(into, Input + InputPos, count);
  InputPos += count;
  return static_cast<int>(count);  // 0, console::ReadEnded, once all is read
}
inline void EndProcess(int status) {
  if (End) End(status);
  std::abort();  // End must not return
}
inline console::WriteResult Write(const char* bytes, size_t size) {
  if (++WritesMade == FailingWrite) return Failure;
  if (Output) Output(bytes, size);
  return console::Written;
}
inline void WriteError(const char* bytes, size_t size) {
  if (Errors) Errors(bytes, size);
}
inline void DropInput() {
  InputPos = InputSize;
  InputDropped = true;
}
inline void Restore() {
  Restored = true;
}
inline void ReadClock(console::TimeOfDay& time) {
  time = Clock;
}

inline const console::Platform Table = {
    .SetUp = SetUp,
    .IsTerminal = IsTerminal,
    .Read = Read,
    .Write = Write,
    .WriteError = WriteError,
    .BreakNoted = BreakNoted,
    .DropInput = DropInput,
    .Restore = Restore,
    .EndProcess = EndProcess,
    .ReadClock = ReadClock,
};

}  // namespace memory_terminal

// Makes the console read `input`, hand its output to `output` and its end to
// `end` (and standard error to `errors`), with all its state as at the start;
// no pauses, resumes, Ctrl-C or failing write, and neither stream a terminal.
inline void UseMemoryTerminal(const char* input, size_t size,
                              void (*output)(const char* bytes, size_t size),
                              void (*end)(int status),
                              void (*errors)(const char* bytes, size_t size) = nullptr) {
  memory_terminal::Input = input;
  memory_terminal::InputSize = size;
  memory_terminal::InputPos = 0;
  memory_terminal::Output = output;
  memory_terminal::Errors = errors;
  memory_terminal::End = end;
  memory_terminal::InputIsTerminal = memory_terminal::OutputIsTerminal = false;
  memory_terminal::Pauses.clear();
  memory_terminal::ReadSize = 0;
  memory_terminal::PausesPassed = 0;
  memory_terminal::Resumes.clear();
  memory_terminal::ResumesPassed = 0;
  memory_terminal::BreakAt = memory_terminal::NoBreak;
  memory_terminal::BreakSeen = false;
  memory_terminal::FailingWrite = 0;
  memory_terminal::Failure = console::WriteFailed;
  memory_terminal::WritesMade = 0;
  memory_terminal::Restored = false;
  memory_terminal::InputDropped = false;
  console::UsePlatform(memory_terminal::Table);
}

// What the console meets in a run.
struct MemorySetup {
  std::string Input;                // the keys
  std::vector<size_t> Pauses = {};  // where in Input the user pauses, longer than any wait
  size_t ReadSize = 0;              // the most bytes a read hands over (0: no limit)
  bool InputIsTerminal = false;
  bool OutputIsTerminal = false;
  std::vector<size_t> Resumes = {};                     // where in Input a read comes back resumed
  size_t BreakAt = memory_terminal::NoBreak;            // where in Input the user presses Ctrl-C
  int FailingWrite = 0;                                 // the write, counted from 1, that fails
  console::WriteResult Failure = console::WriteFailed;  // and how
};

struct MemoryRun {
  std::string Screen;               // everything written, as the transcript would hold it
  std::vector<std::string> Writes;  // the same, as the console handed it over, write by write
  std::string Errors;               // everything written to standard error
  int Status = -1;                  // exit status (or console::EndByBrokenPipe), or -1 when
                                    //   the code returned normally and its last output was
                                    //   written
  bool InputDropped = false;        // the keys not yet read were dropped
  bool Restored = false;            // the settings were put back before the end
};

namespace memory_terminal {

inline MemoryRun* Running;
struct Ended {
  int Status;
};
inline void CaptureScreen(const char* bytes, size_t size) {
  Running->Screen.append(bytes, size);
  Running->Writes.emplace_back(bytes, size);
}
inline void CaptureErrors(const char* bytes, size_t size) {
  Running->Errors.append(bytes, size);
}
inline void Throw(int status) {
  throw Ended{status};
}

}  // namespace memory_terminal

// Sets the console before `setup`, calls `body`, and stops at the console's end.
inline MemoryRun RunInMemory(const MemorySetup& setup, const std::function<void()>& body) {
  MemoryRun run;
  memory_terminal::Running = &run;
  UseMemoryTerminal(setup.Input.data(), setup.Input.size(), memory_terminal::CaptureScreen,
                    memory_terminal::Throw, memory_terminal::CaptureErrors);
  memory_terminal::Pauses = setup.Pauses;
  memory_terminal::ReadSize = setup.ReadSize;
  memory_terminal::Resumes = setup.Resumes;
  memory_terminal::BreakAt = setup.BreakAt;
  memory_terminal::BreakSeen = setup.BreakAt == 0;
  memory_terminal::FailingWrite = setup.FailingWrite;
  memory_terminal::Failure = setup.Failure;
  memory_terminal::InputIsTerminal = setup.InputIsTerminal;
  memory_terminal::OutputIsTerminal = setup.OutputIsTerminal;
  bool returned = false;
  try {
    body();
    console::CheckIO();
    returned = true;
    console::EndProgram(0);  // hands over what the body left in the buffer
  } catch (const memory_terminal::Ended& ended) {
    if (!returned || ended.Status != 0) run.Status = ended.Status;  // the last write may fail
  }
  run.InputDropped = memory_terminal::InputDropped;
  run.Restored = memory_terminal::Restored;
  memory_terminal::Running = nullptr;
  return run;
}

// Feeds `input` to the console in a pipe, calls `body`, and stops at the
// console's end.
inline MemoryRun RunInMemory(const std::string& input, const std::function<void()>& body) {
  return RunInMemory(MemorySetup{.Input = input}, body);
}

}  // namespace testing_support
