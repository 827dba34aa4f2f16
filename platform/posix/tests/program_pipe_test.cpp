// The whole program through pipes: standard output is the screen, byte for byte.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "platform/posix/tests/child_process.h"
#include "tests/support/pi_decimals.h"
#include "tests/support/program_texts.h"

using testing_support::Prompt;
using testing_support::RunPiped;
using testing_support::Title;

namespace {

// Feeds typed lines to the program through a pipe and checks its output against the expected
// texts, in most tests with the exit status too. Only clock values and the addresses of a runtime
// error vary between runs, so fixed text is escaped by Quoted and joined to raw patterns such as
// TimeRows. PassPattern builds one pass this way and ends it with the next prompt, so passes can
// be chained after a single title and prompt. The long session walks the output by offset instead.
const std::string TimeRows =
    "STARTING TIME :=\\d{1,2}:\\d{1,2}:\\d{1,2}\\.\\d{1,2}\n"
    "ENDING   TIME :=\\d{1,2}:\\d{1,2}:\\d{1,2}\\.\\d{1,2}\n"
    "TOTAL    TIME :=-?\\d{1,2}:\\d{1,2}:\\d{1,2}\\.\\d{1,2}\n";

std::string Quoted(const std::string& text) {
  // In the replacement, $& is the matched character and the backslash before it is literal: "$14"
  // becomes "\$14".
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  return std::regex_replace(text, special, R"(\$&)");
}

// One pass: the echoed line, the listing of `places`, the time rows, the prompt.
std::string PassPattern(const std::string& typed, int places) {
  // TimeRows must stay outside Quoted, or its \d would match only a literal backslash and d.
  return Quoted(typed + "\n" + testing_support::ExpectedListing(places)) + TimeRows +
         Quoted(Prompt);
}

TEST(PipedSession, EachPassIsTheListingTheTimeRowsAndThePromptAgain) {
  // Zero and negative numbers list no places; "$14" is hexadecimal, 1 * 16 + 4 = 20.
  struct {
    const char* Typed;
    int Places;
  } cases[] = {{"0", 0},     {"-3", 0},      {"1", 1},       {"5", 5},           {"51", 51},
               {"100", 100}, {"1000", 1000}, {"2158", 2158}, {"-2147483647", 0}, {"$14", 20}};
  for (const auto& c : cases) {
    auto end = RunPiped(std::string(c.Typed) + "\n");
    EXPECT_EQ(end.Status, 0) << c.Typed;
    // regex_match must cover the whole output, so a stray byte before, between or after the parts
    // fails.
    EXPECT_TRUE(std::regex_match(
        end.Output, std::regex(Quoted(Title + Prompt) + PassPattern(c.Typed, c.Places))))
        << c.Typed << ":\n"
        << end.Output;
  }
}

TEST(PipedSession, LinesAreReadAsAtTheKeyboard) {
  struct {
    const char* Name;
    std::string Input;
    // Already a pattern, holding the echo rather than the input: Escape after "12" echoes "\b \b"
    // twice. 65556 is 65536 + 20, so a value cut to 16 bits would wrongly pass as 20.
    std::string Pattern;
  } cases[] = {
      {"two lines, two passes", "20\n30\n", PassPattern("20", 20) + PassPattern("30", 30)},
      {"Escape erases what was typed",
       "12\x1b"
       "20\n",
       PassPattern("12\b \b\b \b20", 20)},
      {"a blank line is passed over without a new prompt", "   \n\n20\n",
       Quoted("   \n\n") + PassPattern("20", 20)},
      {"more than 2158 places are refused and asked again", "2159\n65556\n20\n",
       Quoted("2159\nN MUST NOT EXCEED 2158\n" + Prompt + "65556\nN MUST NOT EXCEED 2158\n" +
              Prompt) +
           PassPattern("20", 20)},
      {"a last line without a line end is used", "7", PassPattern("7", 7)},
  };
  for (const auto& c : cases) {
    auto end = RunPiped(c.Input);
    EXPECT_EQ(end.Status, 0) << c.Name;
    EXPECT_TRUE(std::regex_match(end.Output, std::regex(Quoted(Title + Prompt) + c.Pattern)))
        << c.Name << ":\n"
        << end.Output;
  }
}

// One session of every N from 1 to 2158: each pass lists pi's own first N
// decimals (under an emulator too, where CI runs the ARM64 build this way).
TEST(PipedSession, EveryNFrom1To2158ListsPisDecimals) {
  std::string input;
  for (int n = 1; n <= 2158; n++) input += std::to_string(n) + "\n";
  auto end = RunPiped(input, 900);
  ASSERT_FALSE(end.TimedOut);
  EXPECT_EQ(end.Status, 0);
  ASSERT_EQ(end.Output.compare(0, Title.size() + Prompt.size(), Title + Prompt), 0);
  const std::regex timeRows(TimeRows);
  // Offset of the next unchecked byte, always just past a prompt. The checks in the loop are
  // ASSERTs because each pass's offset depends on the one before.
  size_t at = Title.size() + Prompt.size();
  for (int n = 1; n <= 2158; n++) {
    const std::string pass = std::to_string(n) + "\n" + testing_support::ExpectedListing(n);
    ASSERT_EQ(end.Output.compare(at, pass.size(), pass), 0) << "N = " << n;
    const size_t times = at + pass.size();
    // The listing's length is known but that of the time rows is not, so the next prompt marks
    // their end.
    const size_t next = end.Output.find(Prompt, times);
    ASSERT_NE(next, std::string::npos) << "N = " << n;
    ASSERT_TRUE(std::regex_match(end.Output.substr(times, next - times), timeRows)) << "N = " << n;
    at = next + Prompt.size();
  }
  // Nothing may follow the last prompt.
  EXPECT_EQ(at, end.Output.size());
}

TEST(PipedSession, EmptyInputShowsTheTitleAndThePromptAndEndsWithStatus0) {
  auto end = RunPiped("");
  EXPECT_EQ(end.Status, 0);
  EXPECT_EQ(end.Output, Title + Prompt);
}

TEST(PipedSession, MalformedNumberEndsWithRuntimeError106) {
  // 2147483648 is one above the largest signed 32-bit value, and $100000000 is 2^32. -2147483648
  // is refused too, though -2147483647 is accepted. The "20" sent next must produce no pass.
  for (const char* typed : {"abc", "20x", "2147483648", "$100000000", "-2147483648", "1.5"}) {
    auto end = RunPiped(std::string(typed) + "\n20\n");
    EXPECT_EQ(end.Status, 106) << typed;
    EXPECT_TRUE(std::regex_match(end.Output,
                                 std::regex(Quoted(Title + Prompt + typed + "\n") +
                                            "Runtime error 106 at [0-9A-F]{4}:[0-9A-F]{4}\\.\n")))
        << end.Output;
  }
}

TEST(PipedSession, TitleStandsInColumns25To45AndTheHyphensIn22To50) {
  auto end = RunPiped("");
  std::string title = end.Output.substr(0, end.Output.find('\n'));
  EXPECT_EQ(title.find_first_not_of(' '), 24u);
  EXPECT_EQ(title.size(), 45u);
  // The second row starts at 46, after 45 title characters and the line end. Offsets count from 0,
  // so 21 is column 22.
  std::string rule = end.Output.substr(title.size() + 1, end.Output.find('\n', 46) - 46);
  EXPECT_EQ(rule.find('-'), 21u);
  EXPECT_EQ(rule.size(), 50u);
}

}  // namespace
