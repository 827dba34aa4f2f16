// The ways out that a failed write takes, as a user meets them at a
// terminal: the program reads its keys from the terminal while its output
// goes where no write succeeds. Whatever the write meets, the terminal's
// settings are put back before the program ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/posix/tests/child_process.h"

using namespace testing_support;

namespace {

// The status the shell reports, from "STATUS=" on the screen.
int ShownStatus(const Terminal& t) {
  const size_t at = t.Screen.find("STATUS=");
  return at == std::string::npos ? -1 : std::atoi(t.Screen.c_str() + at + 7);
}

TEST(WayOut, AFailedWriteAtATerminalPutsTheSettingsBack) {
  const std::string program = ProgramCommand();
  const struct {
    const char* Name;
    std::string Command;  // for sh -c, at the terminal, as a user types it
    const char* Ready;    // shown once the output has nowhere to go, or null
    int Status;           // as the shell reports it
  } cases[] = {
      // Standard output on a full device: the first write fails, status 1.
      {"machin-pi > /dev/full", program + " > /dev/full; echo STATUS=$?", nullptr, 1},
      // The reader takes one byte and goes; the next write after a key
      // finds it gone, and the program ends by SIGPIPE (128 + 13).
      {"machin-pi | head -c1",
       "{ " + program +
           "; echo STATUS=$? >/dev/tty; } | { head -c1 >/dev/null; echo GO''NE >/dev/tty; }",
       "GONE", 141},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const char* path = std::getenv("PATH");
    Terminal t;
    ASSERT_TRUE(StartShellAtTerminal(t, {"/bin/sh", "-c", c.Command},
                                     {std::string("PATH=") + (path ? path : "/usr/bin:/bin")}));
    if (c.Ready) {
      ASSERT_TRUE(WaitForText(t, c.Ready)) << t.Screen;
      // The reader's end may close a moment after its word: a key until the
      // program's write finds it closed.
      for (int tries = 0; tries < 20 && !WaitForText(t, "STATUS=", 0, 1); tries++) {
        SendKeys(t, "20\r");
      }
    }
    ASSERT_TRUE(WaitForText(t, "STATUS=")) << t.Screen;
    WaitForEnd(t);
    EXPECT_EQ(ShownStatus(t), c.Status) << t.Screen;
    EXPECT_TRUE(SettingsRestored(t)) << "the terminal was left in the console's mode";
    CloseTerminal(t);
  }
}

}  // namespace
