// null_handles input|output|error PROGRAM [ARG...]
//
// Starts PROGRAM as a Windows parent can, and a shell under Wine cannot:
// with STARTF_USESTDHANDLES and the named standard handle NULL, the other two
// this program's own. Ends with PROGRAM's exit status (99 if it could not be
// started or the arguments are wrong).
#include <windows.h>

#include <cstring>

#include "platform/windows/tests/start_program.h"

namespace {

constexpr int Unusable = 99;

HANDLE Inherited(DWORD which) {
  HANDLE handle = GetStdHandle(which);
  if (handle && handle != INVALID_HANDLE_VALUE) {
    SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  }
  return handle;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Unusable;
  STARTUPINFOA startup;
  std::memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = Inherited(STD_INPUT_HANDLE);
  startup.hStdOutput = Inherited(STD_OUTPUT_HANDLE);
  startup.hStdError = Inherited(STD_ERROR_HANDLE);
  if (std::strcmp(argv[1], "input") == 0) {
    startup.hStdInput = nullptr;
  } else if (std::strcmp(argv[1], "output") == 0) {
    startup.hStdOutput = nullptr;
  } else if (std::strcmp(argv[1], "error") == 0) {
    startup.hStdError = nullptr;
  } else {
    return Unusable;
  }
  long status =
      testing_support::RunAndWait(testing_support::CommandLine(argc, argv, 2), startup, true);
  return status < 0 ? Unusable : static_cast<int>(status);
}
