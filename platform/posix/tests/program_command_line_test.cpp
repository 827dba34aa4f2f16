// The command line: --help and --version answer and end, anything else is
// refused with status 2; the first argument decides, and none of them starts
// the interactive program or touches the terminal.
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/posix/tests/child_process.h"

using namespace testing_support;

namespace {

const std::string UsageRow = "Usage: machin-pi [--help | --version]\n";
const std::string Version = "machin-pi " MACHIN_PI_VERSION "\n";

std::string Refusal(const std::string& arg) {
  return "machin-pi: unknown option '" + arg + "'\nTry 'machin-pi --help'.\n";
}

// The help text: the usage row first, rows that fit the screen, and the way
// to the manual page.
void ExpectHelp(const std::string& output, const std::string& name) {
  EXPECT_EQ(output.compare(0, UsageRow.size(), UsageRow), 0) << name << ":\n" << output;
  EXPECT_NE(output.find("man machin-pi\n"), std::string::npos) << name;
  EXPECT_NE(output.find("  2    an unknown option\n"), std::string::npos) << name;
  size_t start = 0;
  for (size_t end = output.find('\n'); end != std::string::npos; end = output.find('\n', start)) {
    EXPECT_LE(end - start, 80u) << name << ": " << output.substr(start, end - start);
    start = end + 1;
  }
  EXPECT_EQ(start, output.size()) << name << ": the text ends with a line end";
}

TEST(CommandLine, TheFirstArgumentDecides) {
  const std::string help = "help";  // Output is the help text
  struct {
    const char* Name;
    std::vector<std::string> Args;
    int Status;
    std::string Output;
    std::string Errors;
  } cases[] = {
      {"--help answers", {"--help"}, 0, help, ""},
      {"--help answers whatever follows", {"--help", "--frobnicate"}, 0, help, ""},
      {"--version answers", {"--version"}, 0, Version, ""},
      {"--version answers whatever follows", {"--version", "--help"}, 0, Version, ""},
      {"an unknown option is refused", {"--frobnicate"}, 2, "", Refusal("--frobnicate")},
      {"an unknown option is refused whatever follows",
       {"--frobnicate", "--help"},
       2,
       "",
       Refusal("--frobnicate")},
      {"a short option is refused", {"-h"}, 2, "", Refusal("-h")},
      {"a number is refused", {"20"}, 2, "", Refusal("20")},
      {"an option with a value is refused", {"--help=all"}, 2, "", Refusal("--help=all")},
      {"an empty argument is refused", {""}, 2, "", Refusal("")},
  };
  for (const auto& c : cases) {
    // The input would run a pass if the interactive program started.
    auto end = RunWithArguments(c.Args, "20\n");
    EXPECT_EQ(end.Status, c.Status) << c.Name;
    EXPECT_EQ(end.Signal, 0) << c.Name;
    if (c.Output == help) {
      ExpectHelp(end.Output, c.Name);
    } else {
      EXPECT_EQ(end.Output, c.Output) << c.Name;
    }
    EXPECT_EQ(end.Errors, c.Errors) << c.Name;
  }
}

TEST(CommandLine, AFailedWriteOfTheAnswerEndsWithStatus1) {
  for (const char* arg : {"--help", "--version"}) {
    auto end = RunWithArguments({arg}, "", "/dev/full");
    EXPECT_EQ(end.Status, 1) << arg;
    EXPECT_EQ(end.Signal, 0) << arg;
    EXPECT_EQ(end.Errors, "") << arg;
  }
}

TEST(CommandLine, AtATerminalTheHelpTextIsWrittenAloneAndTheSettingsStay) {
  Terminal t;  // only its descriptors and settings: the program runs piped
  ASSERT_EQ(openpty(&t.Master, &t.Slave, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(tcgetattr(t.Slave, &t.Before), 0);
  auto end = RunWithArguments({"--help"}, "", ttyname(t.Slave));
  EXPECT_EQ(end.Status, 0);
  EXPECT_TRUE(SettingsRestored(t));
  // The terminal shows each line end as CR LF; no clearing of the screen,
  // no title, only the help text.
  Drain(t);
  auto piped = RunWithArguments({"--help"}, "");
  std::string expected;
  for (char c : piped.Output) expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(t.Screen, expected);
  CloseTerminal(t);
}

}  // namespace
