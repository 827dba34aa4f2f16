// The console as the program uses it: numbers read by the 32-bit rules, the
// line editor's keys with their echo, the 80-column rows and the stops.
#include "console/console.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "console/number_rules.h"
#include "tests/support/memory_terminal.h"

using testing_support::MemorySetup;
using testing_support::RunInMemory;

namespace {

// One row of the ParseNumber table. Value counts only where Valid is true; the 0 in the rejected
// rows is a filler that no check reads.
struct NumberCase {
  const char* Token;
  bool Valid;
  int32_t Value;
};

// The table fixes where the two notations differ. A decimal magnitude may not exceed 2147483647
// whatever its sign, so -2147483648 is refused although 32 bits hold it. A hexadecimal token is
// taken as a 32-bit pattern, so $80000000 gives that very value and $FFFFFFFF gives -1. Leading
// zeros use up no digits: $0000000FFFFFFFF is still -1, while $100000000 has a ninth significant
// digit and fails.
TEST(ParseNumber, AcceptsSignedDecimalAndHexadecimalWithin32Bits) {
  const NumberCase cases[] = {
      {"20", true, 20},
      {"+20", true, 20},
      {"-20", true, -20},
      {"0", true, 0},
      {"00000000000000000000000000002158", true, 2158},
      {"2147483647", true, INT_MAX},
      {"-2147483647", true, -INT_MAX},
      {"$FFFFFFFF", true, -1},
      {"$ffffffff", true, -1},
      {"$7fffFFFF", true, INT_MAX},
      {"$80000000", true, INT_MIN},
      {"-$80000000", true, INT_MIN},  // negation wraps
      {"-$1", true, -1},
      {"+$10", true, 16},
      {"$00000010", true, 16},
      {"2147483648", false, 0},
      {"-2147483648", false, 0},
      {"99999999999999999999", false, 0},
      {"$100000000", false, 0},
      {"$000000001", true, 1},  // leading zeros beyond eight digits
      {"$00000000E", true, 14},
      {"$0000000FFFFFFFF", true, -1},
      {"-$00000000000000000000000000001", true, -1},
      {"$0000000100000000", false, 0},
      {"$", false, 0},
      {"+", false, 0},
      {"-", false, 0},
      {"", false, 0},
      {"20x", false, 0},
      {"abc", false, 0},
      {"1e3", false, 0},
      {"$G", false, 0},
      {"+-1", false, 0},
      {"--1", false, 0},
      {"2$0", false, 0},
  };
  for (const NumberCase& c : cases) {
    // No row expects 12345, so a parser that returned true without storing a result would fail the
    // comparison below.
    int32_t value = 12345;
    bool valid =
        console::ParseNumber(c.Token, static_cast<int>(std::string(c.Token).size()), &value);
    EXPECT_EQ(valid, c.Valid) << c.Token;
    // For a refused token the test leaves open what ParseNumber does with the output variable, so
    // callers can't take a rule about it from here.
    if (c.Valid) {
      EXPECT_EQ(value, c.Value) << c.Token;
    }
  }
}

// Reads numbers as the main loop does, one per line, until the console ends.
std::vector<int32_t> Values;
// The loop has no exit of its own: a run ends inside the console calls, at the end of input or at
// a pending error. Results therefore go into the global Values, which the test reads once
// RunInMemory is back. Clearing it first keeps one case's numbers out of the next.
void ReadAll() {
  Values.clear();
  for (;;) {
    int32_t value = console::ReadInt();
    // Drops what is left of the line after the number, so that "20 30" followed by "40" yields 20
    // and 40, not 30.
    console::SkipLine();
    // Must come before the push_back: a malformed number ends the run here, so Values holds just
    // the numbers that were read without error.
    console::CheckIO();
    Values.push_back(value);
  }
}

// Gives the bare true in the positional rows of the case tables a readable name, for input in one
// table and for output in others.
constexpr bool AtATerminal = true;

// One console session: the bytes sent, the numbers ReadAll should collect, the exact echo and the
// end status. Rows that leave out the last field run with input that is not a terminal, which
// decides whether Ctrl-D on an empty line ends the input.
struct KeyCase {
  const char* Name;
  // A std::string and not a char pointer, because one row sends a zero byte and has to give its
  // length explicitly.
  std::string Input;
  std::vector<int32_t> Read;
  std::string Screen;
  int Status;
  bool InputIsTerminal = false;
};

// Screen is compared byte for byte, so each erased character must appear as "\b \b". Some literals
// are split, as "12\x1b" "20\n", because a hexadecimal escape takes in every hex digit that
// follows it. In the 126-character row, 124 blanks leave room for 7 and 8; the 9 is neither echoed
// nor read, and the number is 78.
TEST(LineEditor, KeysEchoAndNumbersReadAsTheConsoleRulesSay) {
  // Puts the cursor in column 80. The 1 typed next fills the row and the 2 lands in column 1 of a
  // new one. Two Backspaces take both digits out of the line, but the second can't move up a row,
  // so the 1 stays on the screen while the number read is 3.
  const std::string blanks79(79, ' ');
  const KeyCase cases[] = {
      {"two lines, two numbers", "20\n30\n", {20, 30}, "20\n30\n", 0},
      {"empty and blank lines are passed over", "\n   \n20\n", {20}, "\n   \n20\n", 0},
      {"Escape erases the line",
       "12\x1b"
       "20\n",
       {20},
       "12\b \b\b \b20\n",
       0},
      {"Backspace erases one character",
       "12\x7f"
       "3\n",
       {13},
       "12\b \b3\n",
       0},
      {"Ctrl-H is Backspace too; nothing to erase on an empty line",
       "1\b\b2\n",
       {2},
       "1\b \b2\n",
       0},
      {"a byte that breaks a sequence is a key",
       "2\x1b[1\x01"
       "0\n",
       {20},
       "20\n",
       0},
      {"Tab, Ctrl-Z, Ctrl-D in a pipe and other control codes are ignored",
       std::string("2\t\x1a\x04\x13\x11\x00\x80\xff", 9) + "0\n",
       {20},
       "20\n",
       0},
      {"Ctrl-D on an empty line in a pipe is ignored", "\x04 20\n", {20}, " 20\n", 0},
      {"Ctrl-D on an empty line ends the input at a terminal", "\x04 20\n", {}, "", 0, AtATerminal},
      {"Ctrl-D after a key at a terminal is ignored", " \x04 20\n", {20}, "  20\n", 0, AtATerminal},
      {"CR ends a line and the LF after it is dropped", "20\r\n30\r\n", {20, 30}, "20\n30\n", 0},
      {"CR CR is an empty line between", "20\r\r30\n", {20, 30}, "20\n\n30\n", 0},
      {"an LF after a line that CR ended ends a line",
       "20\r30\n40\n",
       {20, 30, 40},
       "20\n30\n40\n",
       0},
      {"the rest of a line is skipped", "20 30\n40\n", {20, 40}, "20 30\n40\n", 0},
      {"a last line without a line end is used", "  7", {7}, "  7\n", 0},
      {"only the first 32 characters of a token count",
       std::string(34, '0') + "1\n",
       {0},
       std::string(34, '0') + "1\n",
       0},
      {"a token of 31 characters counts whole",
       std::string(29, '0') + "21\n",
       {21},
       std::string(29, '0') + "21\n",
       0},
      {"a token of 32 characters counts whole",
       std::string(30, '0') + "21\n",
       {21},
       std::string(30, '0') + "21\n",
       0},
      {"the 33rd character of a token is dropped",
       std::string(30, '0') + "21x\n",
       {21},
       std::string(30, '0') + "21x\n",
       0},
      {"the 33rd character of a hexadecimal token is dropped",
       std::string("$").append(30, '0') + "EF\n",
       {14},
       std::string("$").append(30, '0') + "EF\n",
       0},
      {"a line holds at most 126 characters",
       std::string(124, ' ') + "789\n",
       {78},
       std::string(80, ' ') + "\n" + std::string(44, ' ') + "78\n",
       0},
      {"Escape then end of input leaves an empty line", "12\x1b", {}, "12\b \b\b \b", 0},
      {"Backspace stops at column 1 of the row",
       blanks79 + "12\x7f\x7f" + "3\n",
       {3},
       blanks79 + "1\n2\b \b\b \b3\n",
       0},
      {"no input at all", "", {}, "", 0},
  };
  for (const KeyCase& c : cases) {
    auto run =
        RunInMemory(MemorySetup{.Input = c.Input, .InputIsTerminal = c.InputIsTerminal}, ReadAll);
    EXPECT_EQ(Values, c.Read) << c.Name;
    EXPECT_EQ(run.Screen, c.Screen) << c.Name;
    EXPECT_EQ(run.Status, c.Status) << c.Name;
  }
}

// The screen up to the run-time error message, if any.
std::string BeforeError(const std::string& screen) {
  // Without a message find returns npos, and substr then gives the whole screen. The line end
  // before the message is kept, so expected texts after an error still end in "\n".
  return screen.substr(0, screen.find("Runtime error "));
}

// What keys and terminals send besides characters, each family of the
// escape-sequence parser's grammar: read whole and ignored, so that the "20"
// Enter after it reads 20. Each is read as one burst and again a byte a read,
// as a terminal may hand it over.
TEST(LineEditor, EverySequenceAndStringIsReadWholeAndIgnored) {
  // 1,048,576 characters, far more than the 126 a line holds: text of a string that leaked into
  // the line would crowd out the 20 typed after it.
  const std::string megabyte(1 << 20, 'a');
  const struct {
    const char* Name;
    // Holds its own length, since one row has a zero byte inside the string and must not be cut
    // there.
    std::string Sent;
  } cases[] = {
      {"an arrow key", "\x1b[A"},
      {"a key with parameters", "\x1b[1;5D"},
      {"the Linux console's F1", "\x1b[[A"},
      {"rxvt's Shift+Home, ended by its $", "\x1b[7$"},
      {"rxvt's Ctrl+Home and Ctrl+Shift+Home", "\x1b[7^\x1b[7@"},
      {"a mouse report", "\x1b[M#!!"},
      {"a mouse report's bytes of any value", "\x1b[M\r\xff\n"},
      {"a terminal's answer with $ among its intermediates", "\x1b[?2026;2$y"},
      {"a function key's SS3", "\x1bOP"},
      {"SS3 with a modifier", "\x1bO2P"},
      {"SS3 with two parameters", "\x1bO1;2P"},
      {"OSC ended by ST", "\x1b]11;rgb:0000/0000/0000\x1b\\"},
      {"OSC ended by BEL", "\x1b]11;rgb:0000/0000/0000\a"},
      {"OSC ended by the 8-bit ST", "\x1b]11;rgb:0000/0000/0000\x9c"},
      {"OSC holding a UTF-8 character with 0x9C inside", "\x1b]2;\xe2\x9c\x9c title\a"},
      {"OSC holding any bytes", std::string("\x1b]\x01\r\n\x7f\x00\xff\x1b\\", 10)},
      {"OSC abandoned at CAN", "\x1b]0;title\x18"},
      {"OSC abandoned at SUB", "\x1b]0;title\x1a"},
      {"OSC ended by the ESC of an arrow", "\x1b]0;title\x1b[A"},
      {"DCS", "\x1bP1$r0m\x1b\\"},
      {"SOS", "\x1bXtext\x1b\\"},
      {"PM", "\x1b^text\x1b\\"},
      {"APC", "\x1b_Gi=1;OK\x1b\\"},
      {"ESC with an intermediate", "\x1b(B"},
      {"ESC with two intermediates", "\x1b#(0"},
      {"an 8-bit CSI",
       "\x9b"
       "A"},
      {"an 8-bit CSI with parameters",
       "\x9b"
       "1;5D"},
      {"an 8-bit SS3", "\x8fP"},
      {"an 8-bit OSC ended by the 8-bit ST",
       "\x9d"
       "11;rgb:0/0/0\x9c"},
      {"an 8-bit DCS ended by ST",
       "\x90"
       "1$r0m\x1b\\"},
      {"8-bit SOS, PM and APC",
       "\x98"
       "a\x9c\x9e"
       "b\x9c\x9f"
       "c\x9c"},
      {"0x9B inside a UTF-8 character is part of it", "\xe2\x80\x9b"},
      {"a flood of ESC", std::string(1 << 20, '\x1b') + "\x1b[A"},
      {"a megabyte of OSC strings, each ended by the next",
       [&] {
         // Adds five bytes a turn and stops at the first length not below 1,048,576, which is
         // 1,048,580 bytes or 209,716 strings. Each string is ended by the ESC that opens the
         // next.
         std::string strings;
         while (strings.size() < (1 << 20)) strings += "\x1b]abc";
         // The BEL closes the last string. Without it the "20" and Enter that the test appends
         // would count as text of that string and no number would be read.
         return strings + "\a";
       }()},
      {"a megabyte in one OSC string", "\x1b]" + megabyte + "\x1b\\"},
  };
  for (const auto& c : cases) {
    // 0 hands over the input in one burst and 1 a byte at a time, so the parser's state has to
    // survive from one read to the next.
    for (size_t readSize : {0, 1}) {
      SCOPED_TRACE(testing::Message() << c.Name << (readSize ? ", a byte a read" : ", whole"));
      auto run = RunInMemory(MemorySetup{.Input = c.Sent + "20\n", .ReadSize = readSize}, ReadAll);
      // A parameter byte taken for a typed key would change the number: the 1 and 5 of "1;5D" are
      // digits too. The screen check then shows that nothing of the sequence was echoed either.
      EXPECT_EQ(Values, std::vector<int32_t>{20});
      EXPECT_EQ(BeforeError(run.Screen), "20\n");
      EXPECT_EQ(run.Status, 0);
    }
  }
}

// An ESC that nothing follows within its wait is the Escape key: the keys
// after the pause are typed text. The pauses are the memory terminal's, so
// that no loaded machine can make them too short.
TEST(LineEditor, ALoneEscapeIsTheEscapeKeyOnceItsWaitRunsOut) {
  // Seven bytes, with the ESC as the third. A pause after 3 bytes leaves the ESC alone, so it
  // erases "12" and "[A5" is typed text. A pause after 4 comes after "ESC [", which is dropped,
  // and "A5" joins the "12". Both lines are malformed numbers, hence status 106 and no values;
  // without a pause the arrow vanishes and 125 is read.
  const std::string keys = "12\x1b[A5\n";
  const struct {
    const char* Name;
    std::vector<size_t> Pauses;
    std::vector<int32_t> Read;
    std::string Screen;
    int Status;
  } cases[] = {
      {"a pause after the Escape", {3}, {}, "12\b \b\b \b[A5\n", 106},
      {"no pause: an arrow key's sequence", {}, {125}, "125\n", 0},
      {"a pause inside the sequence drops it", {4}, {}, "12A5\n", 106},
  };
  for (const auto& c : cases) {
    auto run = RunInMemory(MemorySetup{.Input = keys, .Pauses = c.Pauses}, ReadAll);
    EXPECT_EQ(Values, c.Read) << c.Name;
    EXPECT_EQ(BeforeError(run.Screen), c.Screen) << c.Name;
    EXPECT_EQ(run.Status, c.Status) << c.Name;
  }
}

// A sequence or string that no byte follows within the Escape wait ends
// there and is dropped: the keys after the pause are read whole, however
// much of it came (a terminal sends its answers in one burst).
TEST(LineEditor, ASequenceOrStringCutShortByAPauseIsDroppedThere) {
  // Each entry stops before its sequence or string is complete, at a different state of the
  // parser: among parameters, inside a mouse report, between the ESC and the backslash of a
  // terminator, or in the middle of a UTF-8 character.
  const std::string cut[] = {
      "\x1b[",
      "\x1b[1;",
      "\x1b[[",
      "\x1b[M#",
      "\x1bO",
      "\x1bO1;",
      "\x1b(",
      "\x1b]11;rgb:00",
      "\x1b]0;t\x1b",
      "\x1bP1$r",
      "\x1b_Gi=1",
      "\x9b"
      "1",
      "\x9d"
      "11;",
      "\x1b]"
      "\xe2\x9c",
      "\x1b]" + std::string(1 << 20, 'a'),
  };
  for (const std::string& sent : cut) {
    // Sixteen bytes identify the case and keep the megabyte entry out of a failure message;
    // PrintToString makes the control bytes visible.
    SCOPED_TRACE(testing::PrintToString(sent.substr(0, 16)));
    // The pause falls exactly between the cut sequence and the "20". Without it the digits would
    // be taken as more of the sequence, as parameters after "ESC [" or as text inside a string.
    auto run = RunInMemory(MemorySetup{.Input = sent + "20\n", .Pauses = {sent.size()}}, ReadAll);
    EXPECT_EQ(Values, std::vector<int32_t>{20});
    EXPECT_EQ(BeforeError(run.Screen), "20\n");
    EXPECT_EQ(run.Status, 0);
  }
}

// Covers both ways to fail, a character that doesn't belong and a value out of range. The long row
// of ones is out of range even though only the first 32 characters of a token count.
TEST(LineEditor, MalformedNumberStopsWithRuntimeError106) {
  const char* inputs[] = {"abc\n", "20x\n", "2147483648\n", "$100000000\n",
                          "111111111111111111111111111111111\n"};
  for (const char* input : inputs) {
    auto run = RunInMemory(input, ReadAll);
    EXPECT_EQ(run.Status, 106) << input;
    // regex_match has to cover the whole screen and "." does not match a line end, so exactly one
    // echoed line may come before the message. The address is checked for its form alone, four
    // uppercase hexadecimal digits on each side of the colon.
    EXPECT_TRUE(std::regex_match(
        run.Screen, std::regex(".*\nRuntime error 106 at [0-9A-F]{4}:[0-9A-F]{4}\\.\n")))
        << run.Screen;
  }
}

// The "x" makes the first ReadInt fail, and the error stays pending through every call up to
// CheckIO, which ends the run with 106. Code that calls the console several times per statement
// can thus check once at its end, as long as it does not use a number before that check.
TEST(Console, PendingErrorSilencesLaterOperationsUntilCheckIO) {
  auto run = RunInMemory("x\n25\n", [] {
    console::ReadInt();
    console::WriteText("lost", 0);
    console::WriteInt(7, 3);
    console::EndLine();
    int32_t second = console::ReadInt();  // does nothing: no line is read
    console::SkipLine();
    console::WriteInt(second, 0);
    console::CheckIO();
  });
  EXPECT_EQ(run.Status, 106);
  // The echo of the bad line comes before the error arises, so it is still on the screen.
  EXPECT_EQ(run.Screen.substr(0, 2), "x\n");
  EXPECT_EQ(run.Screen.find("lost"), std::string::npos);
  // Had the second ReadInt taken its line, 25 would show up twice over, as echo and through
  // WriteInt.
  EXPECT_EQ(run.Screen.find("25"), std::string::npos);
}

// The width is a minimum, not a limit: 12345 in a field of 4 is written whole. A minus sign takes
// a place in the field, so -7 in 4 columns gets two blanks.
TEST(Console, WritesFillTheirFieldWithBlanksOnTheLeft) {
  struct {
    std::function<void()> Write;
    std::string Screen;
  } cases[] = {
      {[] { console::WriteInt(0, 0); }, "0"},
      {[] { console::WriteInt(-5, 0); }, "-5"},
      {[] { console::WriteInt(50, 4); }, "  50"},
      {[] { console::WriteInt(1000, 4); }, "1000"},
      {[] { console::WriteInt(12345, 4); }, "12345"},
      {[] { console::WriteInt(-7, 4); }, "  -7"},
      {[] { console::WriteInt(INT_MIN, 0); }, "-2147483648"},
      {[] { console::WriteText("ab", 5); }, "   ab"},
      {[] { console::WriteText("abcdef", 3); }, "abcdef"},
      {[] { console::WriteChar('x', 3); }, "  x"},
      {[] { console::WriteChar(':', 0); }, ":"},
  };
  // These bodies return without a CheckIO, and the text still reaches Screen, because buffered
  // output is handed over at the end of the run.
  for (const auto& c : cases) EXPECT_EQ(RunInMemory("", c.Write).Screen, c.Screen);
}

// The row ends by itself once column 80 is filled, so the EndLine after 80 characters ends an
// empty row. Of the 85 that follow, 80 fill a row and five go on to the next, where EndLine ends a
// row in use. Any layout that fills whole rows depends on this.
TEST(Console, RowEndsAfterColumn80SoEndLineThereLeavesAnEmptyRow) {
  auto run = RunInMemory("", [] {
    console::WriteText(std::string(80, 'x').c_str(), 0);
    console::EndLine();
    console::WriteText(std::string(85, 'y').c_str(), 0);
    console::EndLine();
  });
  EXPECT_EQ(run.Screen, std::string(80, 'x') + "\n\n" + std::string(80, 'y') + "\nyyyyy\n");
}

TEST(Console, EndOfInputEndsTheRowFirstWhenTheCursorIsNotAtColumn1) {
  auto midRow = RunInMemory("", [] {
    console::WriteText("abc", 0);
    // With no input left this call does not return; it ends the program with status 0. The cursor
    // is then in column 4, so a line end is written first, which the second run doesn't need after
    // its own EndLine.
    console::ReadInt();
  });
  EXPECT_EQ(midRow.Screen, "abc\n");
  EXPECT_EQ(midRow.Status, 0);
  auto rowStart = RunInMemory("", [] {
    console::WriteText("abc", 0);
    console::EndLine();
    console::ReadInt();
  });
  EXPECT_EQ(rowStart.Screen, "abc\n");
  EXPECT_EQ(rowStart.Status, 0);
}

// What reaches the system, write by write: at a terminal each statement's
// output at its CheckIO; anywhere, the output so far before each wait for a
// key, and the rest at the end.
TEST(Console, OutputIsHandedOverAtEachStatementOnlyAtATerminal) {
  auto twoStatements = [] {
    console::WriteText("ab", 0);
    console::CheckIO();
    console::WriteText("cd", 0);
    console::CheckIO();
  };
  // The prompt must be out before the program waits for a key, even into a pipe, so this body
  // gives two writes there: the prompt, then the echoed answer at the end.
  auto promptAndRead = [] {
    console::WriteText("N?", 0);
    console::EndLine();
    console::CheckIO();
    console::ReadInt();
    console::SkipLine();
    console::CheckIO();
  };
  auto clear = [] {
    console::ClearScreen();
    console::CheckIO();
  };
  const struct {
    const char* Name;
    bool OutputIsTerminal;
    std::string Input;
    std::function<void()> Body;
    // One element per write that reached the system. "ab" and "cd" look the same on a screen as
    // "abcd", so only the list shows when output was handed over; an empty list means that nothing
    // was written at all.
    std::vector<std::string> Writes;
  } cases[] = {
      {"two statements at a terminal", AtATerminal, "", twoStatements, {"ab", "cd"}},
      {"two statements in a pipe", false, "", twoStatements, {"abcd"}},
      {"a prompt and its answer in a pipe", false, "20\n", promptAndRead, {"N?\n", "20\n"}},
      {"ClearScreen at a terminal", AtATerminal, "", clear, {"\x1b[H\x1b[2J"}},
      {"ClearScreen in a pipe", false, "", clear, {}},
  };
  for (const auto& c : cases) {
    auto run =
        RunInMemory(MemorySetup{.Input = c.Input, .OutputIsTerminal = c.OutputIsTerminal}, c.Body);
    EXPECT_EQ(run.Writes, c.Writes) << c.Name;
  }
}

// EndProgram needs no CheckIO before it to save the buffered text. Unlike the end of input it does
// not end the row: "de" stays without a line end.
TEST(Console, EndProgramHandsOverTheBufferedOutputAndEndsWithItsStatus) {
  auto run = RunInMemory("20\n", [] {
    console::WriteText("abc", 0);
    console::EndLine();
    console::WriteText("de", 0);
    console::EndProgram(2);
  });
  EXPECT_EQ(run.Screen, "abc\nde");
  EXPECT_EQ(run.Status, 2);
}

TEST(Console, WriteErrorTextGoesToStandardErrorWholeAndLeavesTheScreen) {
  auto run = RunInMemory("", [] {
    console::WriteText("x", 0);
    console::WriteErrorText("machin-pi: unknown option '-y'\n");
    console::WriteText("z", 0);
  });
  EXPECT_EQ(run.Errors, "machin-pi: unknown option '-y'\n");
  EXPECT_EQ(run.Screen, "xz");
  // The body returned without ending the program, which the run reports as -1; writing an error
  // text does not stop anything by itself.
  EXPECT_EQ(run.Status, -1);
}

// A Ctrl-C is acted on at the next wait for a key, or once a statement's
// output is written whole: the keys not yet read go, and "^C" and a line end
// follow what the screen holds.
TEST(Console, CtrlCDropsTheKeysNotYetReadAndEndsWithStatus255) {
  // Two statements, of which just the first may show: the break is acted on once "PI:=3." is
  // written, so "14159" never reaches the screen.
  auto statement = [] {
    console::WriteText("PI:=3.", 0);
    console::CheckIO();
    console::WriteText("14159", 0);
    console::CheckIO();
  };
  const struct {
    const char* Name;
    std::string Input;
    // The number of input bytes read before the break comes. 2 in "1234" lets 12 be echoed, and 3
    // in the two-line input falls right after the first line's Enter.
    size_t BreakAt;
    std::function<void()> Body;
    std::string Screen;
  } cases[] = {
      {"in a typed line", "1234\n", 2, ReadAll, "12^C\n"},
      {"before any key", "20\n", 0, ReadAll, "^C\n"},
      {"after a line", "20\n30\n", 3, ReadAll, "20\n^C\n"},
      {"during a statement's output", "", 0, statement, "PI:=3.^C\n"},
  };
  for (const auto& c : cases) {
    auto run = RunInMemory(MemorySetup{.Input = c.Input, .BreakAt = c.BreakAt}, c.Body);
    EXPECT_EQ(run.Screen, c.Screen) << c.Name;
    EXPECT_EQ(run.Status, 255) << c.Name;
    EXPECT_TRUE(run.InputDropped) << c.Name;
  }
}

// A write that fails ends the program with it, through the console's one way
// out: nothing after it is written, and the settings are put back before the
// end; a reader gone ends it as a broken pipe does.
TEST(Console, AFailedWriteEndsTheProgramWithTheSettingsPutBack) {
  // At a terminal this gives two writes, one per CheckIO; into a pipe both texts go out together
  // in a single write. The same body therefore has its last write as number 2 or number 1.
  auto twoStatements = [] {
    console::WriteText("ab", 0);
    console::CheckIO();
    console::WriteText("cd", 0);
    console::CheckIO();
  };
  auto errorStop = [] {
    console::WriteText("ab", 0);
    console::ReadInt();
    console::CheckIO();
  };
  const struct {
    const char* Name;
    std::function<void()> Body;
    bool OutputIsTerminal;
    // Counted from 1, and Writes below lists only what got through: when the second write fails,
    // "ab" alone remains.
    int FailingWrite;
    // Decides the end status: a plain failure ends with 1, a reader that has gone with
    // EndByBrokenPipe.
    console::WriteResult Failure;
    std::vector<std::string> Writes;
    int Status;
  } cases[] = {
      {"the second statement's at a terminal",
       twoStatements,
       AtATerminal,
       2,
       console::WriteFailed,
       {"ab"},
       1},
      {"the first statement's at a terminal",
       twoStatements,
       AtATerminal,
       1,
       console::WriteFailed,
       {},
       1},
      {"the last write, into a pipe", twoStatements, false, 1, console::WriteFailed, {}, 1},
      {"a reader gone",
       twoStatements,
       AtATerminal,
       2,
       console::ReaderGone,
       {"ab"},
       console::EndByBrokenPipe},
      {"the run-time error message", errorStop, false, 1, console::WriteFailed, {}, 1},
  };
  for (const auto& c : cases) {
    auto run = RunInMemory(MemorySetup{.Input = "x\n",
                                       .OutputIsTerminal = c.OutputIsTerminal,
                                       .FailingWrite = c.FailingWrite,
                                       .Failure = c.Failure},
                           c.Body);
    EXPECT_EQ(run.Writes, c.Writes) << c.Name;
    EXPECT_EQ(run.Status, c.Status) << c.Name;
    // Checked for every kind of failure, since a terminal left with the console's settings would
    // stay that way after the program's end.
    EXPECT_TRUE(run.Restored) << c.Name;
  }
}

// Back in the foreground after a stop, the line typed so far is shown again
// on a row of its own, and the keys after it join it.
TEST(LineEditor, AResumedReadShowsTheLineTypedSoFarAgain) {
  // In the first case the stop comes after "12". The resumed read starts a new row and shows "12"
  // again, then the 3 joins it, so the screen has "12" and "123" while the number is read once.
  const KeyCase cases[] = {
      {"keys typed before the stop", "123\n", {123}, "12\n123\n", 0},
      {"an empty line shows nothing", "20\n", {20}, "20\n", 0},
  };
  // Paired with the cases by index, so a new case needs its own entry here in the same position.
  // Each number counts the input bytes read before the stop; 0 means that the line is still empty
  // and there is nothing to show again.
  const std::vector<size_t> resumes[] = {{2}, {0}};
  for (size_t i = 0; i < std::size(cases); i++) {
    const KeyCase& c = cases[i];
    auto run = RunInMemory(MemorySetup{.Input = c.Input, .Resumes = resumes[i]}, ReadAll);
    EXPECT_EQ(Values, c.Read) << c.Name;
    EXPECT_EQ(run.Screen, c.Screen) << c.Name;
  }
}

}  // namespace
