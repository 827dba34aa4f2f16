// Writes the session that every N from 1 to 2158, typed one after the other,
// shows in a pipe: the title, and for each N its echo, the listing, the clock
// rows masked as the Windows tests mask them, and the prompt again. Line ends
// are LF, as the tests compare them.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>

#include "tests/support/pi_decimals.h"
#include "tests/support/program_texts.h"

int main() {
  using namespace testing_support;
  _setmode(_fileno(stdout), _O_BINARY);
  std::string session = Title + Prompt;
  for (int n = 1; n <= 2158; n++) {
    session += std::to_string(n) + "\n" + ExpectedListing(n);
    for (const char* row : {"STARTING", "ENDING  ", "TOTAL   "}) {
      session += std::string(row) + " TIME :=<clock>\n";
    }
    session += Prompt;
  }
  return std::fwrite(session.data(), 1, session.size(), stdout) == session.size() ? 0 : 1;
}
