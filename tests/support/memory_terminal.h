// A terminal in memory behind the console's platform table, for the tests,
// the fuzzer and the benchmark: input taken from memory, output and standard
// error handed to functions, the end of the program handed to a function that
// must not return (it may throw), and a clock that shows what it is set to.
// Neither stream is a terminal and no Ctrl-C ever comes. Written whole in this header, so that
// whatever uses it needs no source of its own.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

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

inline void SetUp() {}
inline bool IsTerminal(console::Stream) {
  return false;
}
inline int Read(unsigned char* into, size_t size, int) {
  size_t count = std::min(size, InputSize - InputPos);
  std::memcpy(into, Input + InputPos, count);
  InputPos += count;
  return static_cast<int>(count);  // 0, console::ReadEnded, once all is read
}
inline void Write(const char* bytes, size_t size) {
  if (Output) Output(bytes, size);
}
inline void WriteError(const char* bytes, size_t size) {
  if (Errors) Errors(bytes, size);
}
inline bool BreakNoted() {
  return false;
}
inline void DropInput() {}
inline void Restore() {}
inline void Ends(int status) {
  if (End) End(status);
  std::abort();  // End must not return
}
inline void ReadTimeOfDay(console::TimeOfDay& time) {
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
    .End = Ends,
    .ReadTimeOfDay = ReadTimeOfDay,
};

}  // namespace memory_terminal

// Makes the console read `input`, hand its output to `output` and its end to
// `end` (and standard error to `errors`), with all its state as at the start.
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
  console::UsePlatform(memory_terminal::Table);
}

struct MemoryRun {
  std::string Screen;  // everything written, as the transcript would hold it
  std::string Errors;  // everything written to standard error
  int Status = -1;     // exit status, or -1 when the code returned normally
};

namespace memory_terminal {

inline MemoryRun* Running;
struct Ended {
  int Status;
};
inline void CaptureScreen(const char* bytes, size_t size) {
  Running->Screen.append(bytes, size);
}
inline void CaptureErrors(const char* bytes, size_t size) {
  Running->Errors.append(bytes, size);
}
inline void Throw(int status) {
  throw Ended{status};
}

}  // namespace memory_terminal

// Feeds `input` to the console, calls `body`, and stops at the console's end.
inline MemoryRun RunInMemory(const std::string& input, const std::function<void()>& body) {
  MemoryRun run;
  memory_terminal::Running = &run;
  UseMemoryTerminal(input.data(), input.size(), memory_terminal::CaptureScreen,
                    memory_terminal::Throw, memory_terminal::CaptureErrors);
  bool returned = false;
  try {
    body();
    console::CheckIO();
    returned = true;
    console::EndProgram(0);  // hands over what the body left in the buffer
  } catch (const memory_terminal::Ended& ended) {
    if (!returned) run.Status = ended.Status;
  }
  memory_terminal::Running = nullptr;
  return run;
}

}  // namespace testing_support
