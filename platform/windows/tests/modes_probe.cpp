// modes_probe REPORT [--reader-gone] PROGRAM [ARG...]
//
// Reads the modes of its console's input and output, starts PROGRAM in the
// same console (with --reader-gone, its standard output a pipe whose reader
// has gone, its input still the console), waits for it to end, reads the
// modes again and writes to the file REPORT:
//   input BEFORE AFTER
//   output BEFORE AFTER
//   status STATUS
// (the modes in hexadecimal). Every start of Wine from a shell makes a
// console of its own, so only a parent in the program's console sees what
// the program left there. Ctrl-C, which reaches every process of the
// console, leaves the probe alone; its handler is not inherited, as
// SetConsoleCtrlHandler(NULL, TRUE) would be.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "platform/windows/tests/start_program.h"

namespace {

BOOL WINAPI KeepGoing(DWORD) {
  return TRUE;
}

DWORD ModeOf(const char* device) {
  HANDLE handle =
      CreateFileA(device, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, 0, nullptr);
  DWORD mode = 0xFFFFFFFF;  // no console
  if (handle != INVALID_HANDLE_VALUE) {
    if (!GetConsoleMode(handle, &mode)) mode = 0xFFFFFFFF;
    CloseHandle(handle);
  }
  return mode;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 99;
  SetConsoleCtrlHandler(KeepGoing, TRUE);
  DWORD inBefore = ModeOf("CONIN$");
  DWORD outBefore = ModeOf("CONOUT$");
  STARTUPINFOA startup;
  std::memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  int first = 2;
  bool readerGone = std::strcmp(argv[2], "--reader-gone") == 0;
  if (readerGone) {
    first = 3;
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    HANDLE reader, writer;
    if (!CreatePipe(&reader, &writer, &inherited, 0)) return 99;
    CloseHandle(reader);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writer;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  }
  long status = testing_support::RunAndWait(testing_support::CommandLine(argc, argv, first),
                                            startup, readerGone);
  DWORD inAfter = ModeOf("CONIN$");
  DWORD outAfter = ModeOf("CONOUT$");
  // Written whole, then renamed: whoever waits for REPORT reads it whole.
  char partial[MAX_PATH + 16];
  std::snprintf(partial, sizeof partial, "%s.part", argv[1]);
  FILE* report = std::fopen(partial, "wb");
  if (!report) return 99;
  std::fprintf(report, "input %lx %lx\noutput %lx %lx\nstatus %ld\n", inBefore, inAfter, outBefore,
               outAfter, status);
  std::fclose(report);
  return MoveFileExA(partial, argv[1], MOVEFILE_REPLACE_EXISTING) ? 0 : 99;
}
