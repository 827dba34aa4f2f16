// modes_changer: sets other modes on its console's input and output and
// leaves them there, as a program that does not put them back would: the
// modes probe must see the change.
#include <windows.h>

int main() {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode;
  if (GetConsoleMode(in, &mode)) SetConsoleMode(in, mode ^ (ENABLE_ECHO_INPUT | ENABLE_LINE_INPUT));
  if (GetConsoleMode(out, &mode)) SetConsoleMode(out, mode ^ ENABLE_WRAP_AT_EOL_OUTPUT);
  return 0;
}
