// The steps that the program tests at a pseudo-terminal share: the
// console's mode, the prompt, typing, a pass and the end by Ctrl-C, each
// knowing the program's state by what the screen and the settings show.
#pragma once

#include <gtest/gtest.h>
#include <termios.h>

#include <string>
#include <vector>

#include "platform/posix/tests/child_process.h"
#include "tests/support/program_texts.h"

namespace testing_support {

// Raw enough for the line editor: no canonical input, no echo by the terminal.
inline bool InTheConsolesMode(const struct termios& now) {
  return !(now.c_lflag & (ICANON | ECHO));
}

// What the console's mode must hold, whole, where a key can raise a signal;
// the empty string when it holds all of it, else the stty words of what is
// missing.
inline std::string NotTheConsolesMode(const struct termios& s) {
  std::string missing;
  auto need = [&](bool holds, const char* words) {
    if (!holds) missing += std::string(words) + " ";
  };
  need(!(s.c_lflag & ICANON), "-icanon");
  need(!(s.c_lflag & ECHO), "-echo");
  need(s.c_lflag & ISIG, "isig");
  need(s.c_lflag & NOFLSH, "noflsh");
  need(!(s.c_iflag & IXON), "-ixon");
  need(!(s.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | IUCLC)),
       "-icrnl -inlcr -igncr -istrip -iuclc");
  need(s.c_oflag & OPOST, "opost");
  need(s.c_oflag & ONLCR, "onlcr");
  need(!(s.c_oflag & (OLCUC | OCRNL | ONOCR | ONLRET | OFILL | OFDEL)),
       "-olcuc -ocrnl -onocr -onlret -ofill -ofdel");
  need(!(s.c_oflag & (NLDLY | CRDLY | TABDLY | BSDLY | VTDLY | FFDLY)), "nl0 cr0 tab0 bs0 vt0 ff0");
  need(s.c_cc[VMIN] == 1, "min 1");
  need(s.c_cc[VTIME] == 0, "time 0");
  need(s.c_cc[VINTR] == 3, "intr ^C");
  need(s.c_cc[VQUIT] == _POSIX_VDISABLE, "quit undef");
  need(s.c_cc[VSUSP] == _POSIX_VDISABLE, "susp undef");
  return missing;
}

// Reads the screen until the terminal is in the console's whole mode; false
// if `seconds` pass first.
inline bool WaitForTheConsolesMode(Terminal& t, double seconds = 20) {
  return WaitForSettings(
      t, [](const struct termios& now) { return NotTheConsolesMode(now).empty(); }, seconds);
}

// The prompt is shown and the terminal is in the console's mode.
inline void WaitsAtThePrompt(Terminal& t) {
  ASSERT_TRUE(WaitForText(t, PromptText));
  ASSERT_TRUE(WaitForSettings(t, InTheConsolesMode));
  Drain(t);
}

// Types `keys`, waiting for the echo of each piece, on a line of its own
// after the prompt.
inline void Types(Terminal& t, const std::vector<std::string>& keys) {
  std::string echoed = PromptText + "\r\n";
  for (const std::string& piece : keys) {
    SendKeys(t, piece);
    echoed += piece;
    ASSERT_TRUE(WaitForText(t, echoed));
  }
}

// Types `keys` and Enter: the screen then shows `shown`, then the rest of a
// pass, and the prompt comes again.
inline void PassRuns(Terminal& t, const std::string& keys, const std::string& shown) {
  const size_t from = t.Screen.size();
  SendKeys(t, keys + "\r");
  ASSERT_TRUE(WaitForText(t, "TOTAL    TIME :=", from));
  EXPECT_EQ(t.Screen.compare(from, shown.size(), shown), 0) << t.Screen.substr(from);
  ASSERT_TRUE(WaitForText(t, PromptText, from));
  Drain(t);
}

// Ctrl-C ends the program with status 255, the screen ending in `shown`,
// the settings back as `expected`.
inline void CtrlCEnds(Terminal& t, const std::string& shown, const struct termios& expected,
                      const std::string& keys = "\x03") {
  SendKeys(t, keys);
  auto end = WaitForEnd(t);
  EXPECT_FALSE(end.TimedOut);
  EXPECT_EQ(end.Status, 255);
  EXPECT_TRUE(end.Output.size() >= shown.size() &&
              end.Output.compare(end.Output.size() - shown.size(), shown.size(), shown) == 0)
      << end.Output;
  EXPECT_TRUE(SameSettings(SettingsNow(t), expected));
}

}  // namespace testing_support
