// What the Windows test programs share: starting a program with a command
// line made of their own arguments, and its exit status.
#pragma once

#include <windows.h>

#include <string>

namespace testing_support {

// The words from `first` on as one command line, each in double quotes.
inline std::string CommandLine(int argc, char** argv, int first) {
  std::string line;
  for (int i = first; i < argc; i++) {
    if (i > first) line += ' ';
    line += '"';
    line += argv[i];
    line += '"';
  }
  return line;
}

// Starts the command line with `startup`, waits for it and gives its exit
// status, or -1 when it could not be started.
inline long RunAndWait(std::string line, STARTUPINFOA& startup, bool inheritHandles) {
  PROCESS_INFORMATION process;
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, inheritHandles, 0, nullptr, nullptr,
                      &startup, &process)) {
    return -1;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<long>(status);
}

}  // namespace testing_support
