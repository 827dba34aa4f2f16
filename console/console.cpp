// The console's rules, the same on every system: the screen's cursor and its
// 80-column rows, the output buffer, the line editor and its keys, the number
// rules, the run-time error stop and Ctrl-Break. Everything the system does
// for it goes through the small table of console/platform.h; the number
// rules stand apart in console/number_rules.cpp.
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
// input is. What keys and terminals send besides characters is read by the
// states of a terminal's escape-sequence parser, whole, and thrown away:
//   ESC [ ... final   CSI: arrows, function and editing keys, answers
//   ESC [ [ x         the Linux console's F1-F5
//   ESC [ M x y z     a mouse report
//   ESC [ 7 $         rxvt's shifted editing keys
//   ESC O ... final   SS3: function keys, with a modifier or without
//   ESC ] ... ST      OSC, and the same for DCS (ESC P), SOS (ESC X), PM
//                     (ESC ^) and APC (ESC _): a terminal's answers, read to
//                     ST (ESC \ or 0x9C) or BEL, or abandoned at CAN or SUB
//   ESC ( B           ESC with intermediate bytes and a final byte
// and the same with 8-bit introducers (0x9B, 0x8F, 0x9D, 0x90, 0x98, 0x9E,
// 0x9F) where a byte is not inside a UTF-8 character. ESC followed by
// anything else, or by nothing for a moment, is the Escape key.
#include "console/console.h"

#include <cstdlib>
#include <cstring>

#include "console/number_rules.h"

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
  Bell = 7,          // ends a control string
  Backspace = '\b',  // Ctrl-H
  Cancel = 0x18,     // abandons a control string, as Substitute does
  Substitute = 0x1A,
  Escape = 27,
  Delete = 127,             // the Backspace key of most terminals
  StringTerminator = 0x9C,  // ST's 8-bit form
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
int CharacterLeft;          // continuation bytes of a UTF-8 character still to come

char Line[LineCapacity];  // the typed line; after it stands the line-end mark
int LineLen;
int LinePos = 1;  // next character to read; LineLen + 1 = line used up

// Every end of the program, after the screen's last bytes: the user's
// settings back, then the process ends.
[[noreturn]] void LeaveProgram(int status) {
  System->Restore();
  System->EndProcess(status);
  std::abort();  // a system's EndProcess does not return
}

// A write that failed ends the program at once, writing nothing more: with
// status 1, or as its system ends a program whose reader went away.
[[noreturn]] void EndAfterFailedWrite(WriteResult result) {
  OutLen = 0;
  LeaveProgram(result == ReaderGone ? EndByBrokenPipe : 1);
}

void FlushOutput() {
  if (OutLen == 0) return;
  size_t len = OutLen;
  OutLen = 0;
  WriteResult result = System->Write(OutBuf, len);
  if (result != Written) EndAfterFailedWrite(result);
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

// The escape-sequence parser's states, one function each, after ESC or an
// 8-bit introducer. Every byte of a sequence or string must come within the
// Escape wait: one still open when none does ends there and is dropped, since
// a terminal sends each key and each answer in one burst. Where that wait is
// none, a read holds one whole key, and the end of the bytes read ends it.

int SequenceWait() {
  return System->EscapeWaitMs ? System->EscapeWaitMs() : DefaultEscapeWaitMs;
}

// The next byte of a sequence, or TimedOut or EndOfInput, which end it.
int NextInSequence() {
  int wait = SequenceWait();
  if (wait == 0 && Pushback == EndOfInput && InPos == InLen) return TimedOut;
  return FetchByte(wait);
}

bool IsParameter(int b) {
  return b >= 0x30 && b <= 0x3F;
}

bool IsIntermediate(int b) {
  return b >= 0x20 && b <= 0x2F;
}

bool IsFinal(int b) {
  return b >= 0x40 && b <= 0x7E;
}

bool IsContinuation(int b) {
  return b >= 0x80 && b <= 0xBF;
}

// How many continuation bytes a UTF-8 lead byte 0xC2-0xF4 announces, else 0.
int ContinuationsAfter(int b) {
  if (b >= 0xC2 && b <= 0xDF) return 1;
  if (b >= 0xE0 && b <= 0xEF) return 2;
  if (b >= 0xF0 && b <= 0xF4) return 3;
  return 0;
}

// Whether `b` continues the UTF-8 character whose bytes `left` counts down;
// every byte sets the count for the next.
bool ContinuesCharacter(int b, int& left) {
  if (left > 0 && IsContinuation(b)) {
    left--;
    return true;
  }
  left = ContinuationsAfter(b);
  return false;
}

// The sequence's last byte: `b` when it fits, else it ends the sequence
// before it and is a key of its own (nothing, when the wait ran out).
void TakeLast(int b, bool (*fits)(int)) {
  if (b >= 0 && !fits(b)) Pushback = b;
}

// CSI, after ESC [ or 0x9B: parameter bytes, then intermediate bytes, then a
// final byte. Keys outside that form: the Linux console's F1-F5 (ESC [ [ A
// to E), a mouse report (ESC [ M and three bytes of any value), and rxvt's
// shifted editing keys, whose '$' right after a number is their last byte
// (ESC [ 7 $; their '^' and '@' are final bytes anyway). A '$' after other
// parameters is an intermediate: a terminal's answer ESC [ ? 2026 ; 2 $ y.
void TakeControlSequence() {
  int b = NextInSequence();
  if (b == '[') return TakeLast(NextInSequence(), IsFinal);
  if (b == 'M') {
    for (int i = 0; i < 3 && b >= 0; i++) b = NextInSequence();
    return;
  }
  bool number = IsParameter(b);
  for (; IsParameter(b); b = NextInSequence()) number = number && b >= '0' && b <= '9';
  if (number && b == '$') return;
  while (IsIntermediate(b)) b = NextInSequence();
  TakeLast(b, IsFinal);
}

// SS3, after ESC O or 0x8F: parameter bytes (a modifier, ESC O 1 ; 2 P), then
// a final byte.
void TakeSingleShift() {
  int b = NextInSequence();
  while (IsParameter(b)) b = NextInSequence();
  TakeLast(b, IsFinal);
}

bool IsEscapeFinal(int b) {
  return b >= 0x30 && b <= 0x7E;
}

// ESC, intermediate bytes, and a final byte 0x30-0x7E (ESC ( B).
void TakeEscapeIntermediates() {
  int b = NextInSequence();
  while (IsIntermediate(b)) b = NextInSequence();
  TakeLast(b, IsEscapeFinal);
}

constexpr int StringOver = -3;  // what TakeControlString gives when the string is over

// A control string (OSC, DCS, SOS, PM, APC), after its introducer: its bytes
// are dropped whatever they are, to ST (ESC \ or 0x9C, where not inside a
// UTF-8 character) or BEL, or up to CAN or SUB, which abandon it. An ESC
// followed by anything else ends it too and starts a sequence of its own:
// the byte after that ESC is given back, to be read as it is after an ESC.
int TakeControlString() {
  int left = 0;  // continuation bytes of a UTF-8 character still to come
  for (;;) {
    int b = NextInSequence();
    if (b < 0 || b == Bell || b == Cancel || b == Substitute) return StringOver;
    if (b == Escape) {
      int next = NextInSequence();
      return next < 0 || next == '\\' ? StringOver : next;
    }
    if (!ContinuesCharacter(b, left) && b == StringTerminator) return StringOver;
  }
}

// What follows an ESC, by the parser's escape state: a CSI, an SS3, a
// control string, or ESC with intermediates, each read whole and ignored.
// ESC followed by any other byte, or by none within the wait, is the Escape
// key, and the byte after it is a key as usual.
void TakeAfterEscape(int next) {
  for (;;) {
    switch (next) {
      case '[':
        return TakeControlSequence();
      case 'O':
        return TakeSingleShift();
      case ']':  // OSC
      case 'P':  // DCS
      case 'X':  // SOS
      case '^':  // PM
      case '_':  // APC
        next = TakeControlString();
        if (next == StringOver) return;
        break;  // an ESC ended the string: what follows it is read anew
      default:
        if (IsIntermediate(next)) return TakeEscapeIntermediates();
        EraseLine();
        if (next >= 0) Pushback = next;
        return;
    }
  }
}

// Where the keys send no sequences, ESC is the Escape key at once.
void TakeEscape() {
  if (SequenceWait() == EscapeAlone) return EraseLine();
  TakeAfterEscape(NextInSequence());
}

// An 8-bit introducer, where keys send sequences and the byte is not inside
// a UTF-8 character, as its 7-bit form: the C1 control 0x80 + x is ESC
// followed by 0x40 + x. False for every other byte.
bool TakeIntroducer(int key) {
  if (SequenceWait() == EscapeAlone) return false;
  switch (key) {
    case 0x9B:  // CSI
    case 0x8F:  // SS3
    case 0x9D:  // OSC
    case 0x90:  // DCS
    case 0x98:  // SOS
    case 0x9E:  // PM
    case 0x9F:  // APC
      TakeAfterEscape(key - 0x40);
      return true;
    default:
      return false;
  }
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
    // An 8-bit introducer inside a UTF-8 character is part of it.
    bool inCharacter = key >= 0 && ContinuesCharacter(key, CharacterLeft);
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
        if (!inCharacter && TakeIntroducer(key)) break;
        TakeChar(key);
        break;
    }
  }
}

bool IsBlankAt(int pos) {
  return pos >= LineLen || static_cast<unsigned char>(Line[pos]) <= 32;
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
    WriteResult result = System->WriteStandardOutput(OutBuf, OutLen);
    OutLen = 0;
    if (result != Written) EndAfterFailedWrite(result);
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
  CharacterLeft = 0;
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

void EndProgram(int status) {
  FlushOutput();
  LeaveProgram(status);
}

void ReadClock(TimeOfDay& time) {
  System->ReadClock(time);
}

void UsePlatform(const Platform& platform) {
  System = &platform;
  ResetState();
}

}  // namespace console
