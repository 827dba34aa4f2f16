// The console's rules, the same on every system: the screen's cursor and its
// 80-column rows, the output buffer, the line editor and its keys, the number
// rules, the run-time error stop and Ctrl-Break. Everything the system does
// for it goes through the small table of console/platform.h.
//
// What it assumes of the terminal: it shows '\n' as a line end, '\b' moves
// the cursor one column left, and it understands two escape sequences:
//   ESC [ H     cursor to the top-left corner      (ClearScreen)
//   ESC [ 2 J   blank the screen                   (ClearScreen)
// Those two are written only when standard output is a terminal. A key is
// erased with "\b \b". The console keeps its own cursor column and ends a row
// itself after the 80th column, so the rows are the same on any terminal at
// least 80 columns wide, and in a pipe or a file.
//
// Keys arrive byte by byte through the line editor below, whatever standard
// input is. Escape sequences that keys send (CSI and SS3: arrows, function
// and editing keys, mouse reports) are read whole and thrown away.
#include "console/console.h"

#include <cstdlib>
#include <cstring>

#include "console/clock.h"
#include "console/number_rules.h"
#include "console/platform.h"
#include "console/program_end.h"

namespace console {
namespace {

constexpr int LineCapacity = 126;        // characters a typed line can hold
constexpr int TokenLength = 32;          // characters of a number that count
constexpr int DefaultEscapeWaitMs = 30;  // a lone ESC is the Escape key after this

// What FetchByte gives: a byte, or the first two; the keys the line editor
// acts on by name.
enum Key : int {
  EndOfInput = -1,
  TimedOut = -2,
  CtrlD = 4,
  Backspace = '\b',  // Ctrl-H
  Escape = 27,
  Delete = 127,  // the Backspace key of most terminals
};

const Platform* System;  // the system's table, or the tests' own

int16_t Pending;  // the pending error code, 0 = none
int Column = 1;   // where the next character goes, 1..80

// The size of the output buffer is the build's to choose: DOS has one 64 KB
// segment for everything.
#ifndef MACHIN_OUTPUT_BUFFER
#define MACHIN_OUTPUT_BUFFER (1 << 16)
#endif
char OutBuf[MACHIN_OUTPUT_BUFFER];  // screen bytes not yet handed to the system
size_t OutLen;

unsigned char InBuf[4096];  // bytes read from standard input, not yet keys
size_t InLen, InPos;
int Pushback = EndOfInput;  // a byte that ended an escape sequence, to be a key
bool InputEnded;            // standard input is used up
bool AfterCR;               // the last key was CR: an LF right after it is dropped

char Line[LineCapacity];  // the typed line; after it stands the line-end mark
int LineLen;
int LinePos = 1;  // next character to read; LineLen + 1 = line used up

void FlushOutput() {
  if (OutLen == 0) return;
  size_t len = OutLen;
  OutLen = 0;
  System->Write(OutBuf, len);
}

void PutByte(char c) {
  if (OutLen == sizeof OutBuf) FlushOutput();
  OutBuf[OutLen++] = c;
}

// Bytes that are not screen characters: escape sequences and the run-time
// error message, which leave the cursor column alone.
void PutRaw(const char* text) {
  for (; *text; text++) PutByte(*text);
}

// One character onto the screen, keeping the cursor column.
void Emit(char c) {
  switch (c) {
    case '\n':
      PutByte('\n');
      Column = 1;
      break;
    case '\b':
      PutByte('\b');
      if (Column > 1) Column--;
      break;
    default:
      PutByte(c);
      if (++Column > ScreenWidth) {
        PutByte('\n');
        Column = 1;
      }
      break;
  }
}

void EmitBlanks(int count) {
  for (int i = 0; i < count; i++) Emit(' ');
}

[[noreturn]] void ActOnBreak() {
  System->DropInput();
  InPos = InLen = 0;
  Emit('^');
  Emit('C');
  Emit('\n');
  EndProgram(255);
}

[[noreturn]] void StopAtEndOfInput() {
  if (Column != 1) Emit('\n');
  EndProgram(0);
}

// Back in the foreground after a stop, the line typed so far again on a row
// of its own, so that the screen shows what the line holds.
void ShowLineAgain() {
  if (LineLen == 0) return;
  if (Column != 1) Emit('\n');
  for (int i = 0; i < LineLen; i++) Emit(Line[i]);
}

// The next byte of input, EndOfInput, or TimedOut when timeoutMs passes
// with nothing to read. Output is handed over before every wait.
int FetchByte(int timeoutMs) {
  if (Pushback != EndOfInput) {
    int b = Pushback;
    Pushback = EndOfInput;
    return b;
  }
  if (System->BreakNoted()) ActOnBreak();
  if (InputEnded) return EndOfInput;
  if (InPos < InLen) return InBuf[InPos++];
  FlushOutput();
  int n = System->Read(InBuf, sizeof InBuf, timeoutMs);
  while (n == ReadResumed) {
    ShowLineAgain();
    FlushOutput();
    n = System->Read(InBuf, sizeof InBuf, timeoutMs);
  }
  if (n > 0) {
    InLen = static_cast<size_t>(n);
    InPos = 1;
    return InBuf[0];
  }
  if (System->BreakNoted()) ActOnBreak();
  if (n == ReadNothing) return TimedOut;
  InputEnded = true;
  return EndOfInput;
}

void EraseLast() {
  if (LineLen == 0) return;
  LineLen--;
  Emit('\b');
  Emit(' ');
  Emit('\b');
}

void EraseLine() {
  while (LineLen > 0) EraseLast();
}

bool IsFinalByte(int b) {
  return b >= 0x40 && b <= 0x7E;
}

// The last byte of a sequence: a byte that is not a final one is a key of
// its own.
void TakeFinal(int b) {
  if (b >= 0 && !IsFinalByte(b)) Pushback = b;
}

// The rest of a sequence after ESC [: parameter bytes 0x30-0x3F, then
// intermediate bytes 0x20-0x2F, then a final byte. Keys outside that form:
// the Linux console's F1-F5 (ESC [ [ A to E), rxvt's shifted editing keys,
// whose '$' after the parameters is their last byte (ESC [ 7 $), and a mouse
// report, ESC [ M and three bytes of any value.
void TakeControlSequence() {
  int b = FetchByte(WaitForever);
  if (b == '[') return TakeFinal(FetchByte(WaitForever));
  if (b == 'M') {
    for (int i = 0; i < 3; i++) FetchByte(WaitForever);
    return;
  }
  bool parameters = false;
  for (; b >= 0x30 && b <= 0x3F; b = FetchByte(WaitForever)) parameters = true;
  if (parameters && b == '$') return;
  while (b >= 0x20 && b <= 0x2F) b = FetchByte(WaitForever);
  TakeFinal(b);
}

// After ESC: ESC [ or ESC O (SS3, one final byte) starts a sequence that a
// key sends, read whole and ignored. ESC followed by anything else, or by
// nothing for a moment, is the Escape key. Where the keys send no sequences,
// ESC is the Escape key at once.
void TakeEscape() {
  int wait = System->EscapeWaitMs ? System->EscapeWaitMs() : DefaultEscapeWaitMs;
  if (wait == EscapeAlone) {
    EraseLine();
    return;
  }
  int next = FetchByte(wait);
  if (next == '[') return TakeControlSequence();
  if (next == 'O') return TakeFinal(FetchByte(WaitForever));
  EraseLine();
  if (next >= 0) Pushback = next;
}

void TakeChar(int key) {
  if (key < 32 || key > 126 || LineLen == LineCapacity) return;
  Line[LineLen++] = static_cast<char>(key);
  Emit(static_cast<char>(key));
}

// Reads and echoes one line; ends the program when there is none to read.
// What the screen holds so far is handed over first, even with the line's
// bytes already read ahead, so that an end by a signal loses at most the
// pass under way: into a pipe or a file, one write a pass.
void ReadLine() {
  FlushOutput();
  LineLen = 0;
  LinePos = 0;
  for (;;) {
    int key = FetchByte(WaitForever);
    bool afterCR = AfterCR;
    AfterCR = false;
    switch (key) {
      case EndOfInput:
        if (LineLen == 0) StopAtEndOfInput();
        Emit('\n');
        return;
      case '\r':
        AfterCR = true;
        Emit('\n');
        return;
      case '\n':
        if (afterCR) break;
        Emit('\n');
        return;
      case Delete:
      case Backspace:
        EraseLast();
        break;
      case Escape:
        TakeEscape();
        break;
      case CtrlD:  // ends the input at a terminal, on an empty line
        if (System->IsTerminal(Stream::Input) && LineLen == 0) StopAtEndOfInput();
        break;
      default:
        TakeChar(key);
        break;
    }
  }
}

bool IsBlankAt(int pos) {
  return pos >= LineLen || static_cast<unsigned char>(Line[pos]) <= 32;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

uint16_t Fnv16(const char* s) {
  uint32_t h = 2166136261u;
  for (; *s; s++) h = (h ^ static_cast<unsigned char>(*s)) * 16777619u;
  return static_cast<uint16_t>((h >> 16) ^ h);
}

const char* BaseName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

void PutHex4(unsigned value) {
  static const char hex[] = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4) PutByte(hex[(value >> shift) & 15]);
}

// "Runtime error 106 at SSSS:OOOO." where SSSS is a hash of the failing
// statement's source file name and OOOO its line. Where the screen is not
// standard output, the screen's bytes go first and the message on its own.
[[noreturn]] void StopWithError(const char* file, int line) {
  if (System->WriteStandardOutput) FlushOutput();
  PutRaw("Runtime error ");
  PutByte(static_cast<char>('0' + Pending / 100 % 10));
  PutByte(static_cast<char>('0' + Pending / 10 % 10));
  PutByte(static_cast<char>('0' + Pending % 10));
  PutRaw(" at ");
  PutHex4(Fnv16(BaseName(file)));
  PutByte(':');
  PutHex4(static_cast<unsigned>(line) & 0xFFFF);
  PutByte('.');
  PutByte('\n');
  if (System->WriteStandardOutput) {
    System->WriteStandardOutput(OutBuf, OutLen);
    OutLen = 0;
  }
  EndProgram(Pending);
}

void ResetState() {
  Pending = 0;
  Column = 1;
  OutLen = 0;
  InLen = InPos = 0;
  Pushback = EndOfInput;
  InputEnded = false;
  AfterCR = false;
  LineLen = 0;
  LinePos = 1;
}

}  // namespace

void SetUpConsole() {
  System->SetUp();
}

void ClearScreen() {
  if (Pending) return;
  if (System->IsTerminal(Stream::Output)) PutRaw("\x1b[H\x1b[2J");
  Column = 1;
}

void WriteText(const char* text, int width) {
  if (Pending) return;
  EmitBlanks(width - static_cast<int>(std::strlen(text)));
  for (; *text; text++) Emit(*text);
}

void WriteChar(char ch, int width) {
  if (Pending) return;
  EmitBlanks(width - 1);
  Emit(ch);
}

void WriteInt(int32_t value, int width) {
  if (Pending) return;
  char digits[12];
  int len = 0;
  int64_t magnitude = value < 0 ? -static_cast<int64_t>(value) : value;
  do {
    digits[len++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) digits[len++] = '-';
  EmitBlanks(width - len);
  while (len > 0) Emit(digits[--len]);
}

void EndLine() {
  if (Pending) return;
  Emit('\n');
}

bool ParseNumber(const char* token, int length, int32_t* value) {
  int pos = 0;
  bool negative = false;
  if (pos < length && (token[pos] == '+' || token[pos] == '-')) negative = token[pos++] == '-';
  uint64_t magnitude = 0;
  if (pos < length && token[pos] == '$') {
    if (++pos == length) return false;
    for (; pos < length; pos++) {
      int digit = HexValue(token[pos]);
      if (digit < 0) return false;
      magnitude = magnitude << 4 | static_cast<uint64_t>(digit);
      if (magnitude > 0xFFFFFFFFu) return false;
    }
  } else {
    if (pos == length) return false;
    for (; pos < length; pos++) {
      if (token[pos] < '0' || token[pos] > '9') return false;
      magnitude = magnitude * 10 + static_cast<uint64_t>(token[pos] - '0');
      if (magnitude > 2147483647u) return false;
    }
  }
  // A sign negates the 32-bit pattern with wrap-around.
  uint32_t pattern = static_cast<uint32_t>(magnitude);
  *value = static_cast<int32_t>(negative ? 0u - pattern : pattern);
  return true;
}

int32_t ReadInt() {
  if (Pending) return 0;
  for (;;) {
    if (LinePos > LineLen) ReadLine();
    if (!IsBlankAt(LinePos)) break;
    LinePos++;
  }
  char token[TokenLength];
  int length = 0;
  for (; !IsBlankAt(LinePos); LinePos++) {
    if (length < TokenLength) token[length++] = Line[LinePos];
  }
  int32_t value = 0;
  if (!ParseNumber(token, length, &value)) {
    Pending = MalformedNumber;
    return 0;
  }
  return value;
}

void SkipLine() {
  if (Pending) return;
  LinePos = LineLen + 1;
}

void CheckIO(const char* file, int line) {
  if (Pending) StopWithError(file, line);
  if (System->IsTerminal(Stream::Output)) FlushOutput();
  if (System->BreakNoted()) ActOnBreak();
}

void WriteErrorText(const char* text) {
  System->WriteError(text, std::strlen(text));
}

// Every way out: the screen's last bytes, then the user's settings back.
void EndProgram(int status) {
  FlushOutput();
  System->Restore();
  System->EndProgram(status);
  std::abort();  // a system's EndProgram does not return
}

void ReadTimeOfDay(TimeOfDay& time) {
  System->ReadTimeOfDay(time);
}

void UsePlatform(const Platform& platform) {
  System = &platform;
  ResetState();
}

}  // namespace console
