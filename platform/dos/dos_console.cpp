// The console's platform under DOS, on a PC: the text screen through the
// BIOS and its video memory, the keyboard through the BIOS, Ctrl-Break and
// Ctrl-C, the clock and the end through DOS. It fills the same table as the
// POSIX and Windows files; every call of the system is one line of inline
// assembly (GCC has no far pointers in C++).
//
// The screen. When DOS says standard output is the console (21h/4400h: a
// device, and the console's output), SetUp makes sure of an 80-column text
// mode (mode 3, or 7 on a monochrome adapter, whose memory is at B000h; the
// rows are the BIOS's, from its data area) and takes the attribute under the
// cursor, blink off. The screen is the display page that the BIOS says is
// active (its number and its offset in video memory, from its data area),
// and the cursor moved is that page's. The console's bytes are then shown
// here, as a terminal would show them:
//   '\n'        column 1 of the next row, the screen scrolling up one row
//               below the bottom one (int 10h, function 06h)
//   '\b'        one column left, never before column 1
//   ESC [ H     the cursor to the top-left corner
//   ESC [ 2 J   the screen blanked
// and every other byte is written into video memory at the cursor, which
// advances. The console ends a row after its 80th column itself, so this
// screen does not: after the 80th column the cursor waits at the row's end
// for the console's line end. The hardware cursor follows at the end of each
// write, that is each statement. Before SetUp (--help, --version) and
// wherever standard output is redirected, the bytes go through DOS's handle
// instead (21h/40h), with CR LF for every line end, as DOS's text files have
// them; so does the run-time error message, after the screen's bytes.
//
// The keyboard. When standard input is the console, keys come from the BIOS
// (int 16h), with `hlt` between looks, so the wait costs no processor time.
// A key's ASCII code is the byte that the line editor takes: Backspace 8,
// Enter 13, Escape 27, a character from 32 to 126 as itself; keys without
// one (arrows, function keys) are dropped, and so is Ctrl-D. Ctrl-Z stands
// for 4, the end-of-input key at a terminal, and Ctrl-C is the break key.
// A redirected standard input is read through DOS's handle (21h/3Fh) by the
// rules of pipes and files elsewhere, but for the NUL device, which is the
// end of input at once (DOSBox's NUL gives 512 bytes on every read). The
// keyboard is watched all the same, at each wait and each statement's end:
// its keys are taken and dropped, and a Ctrl-C among them is the break.
//
// Ctrl-Break and Ctrl-C. The BIOS calls int 1Bh on Ctrl-Break and DOS calls
// int 23h when it finds a Ctrl-C; both are hooked at set-up, by a handler
// that only notes the break, and both vectors are put back on every way out
// before the end (a vector left pointing into a program that has ended
// would crash DOS).
#include <cstdint>

#include "console/platform.h"
#include "platform/dos/interrupt_vectors.h"

// The handler of int 1Bh and int 23h, and what it notes; in assembly, since
// it runs with whatever DS the interrupted code had.
extern "C" {
void machin_dos_on_break();
volatile uint8_t machin_dos_break_seen;
}
asm(R"(
  .text
  .globl machin_dos_on_break
machin_dos_on_break:
  movb $1, %cs:machin_dos_break_seen
  iretw
)");

namespace console {
namespace {

constexpr uint16_t StdIn = 0, StdOut = 1, StdErr = 2;
constexpr uint8_t BreakVector = 0x1B, CtrlCVector = 0x23;
constexpr uint16_t BiosData = 0x40;      // segment of the BIOS's data area
constexpr uint16_t EquipmentAt = 0x10;   //   its equipment word
constexpr uint16_t PageOffsetAt = 0x4E;  //   the active page's offset in video memory
constexpr uint16_t ActivePageAt = 0x62;  //   the active page's number (low byte)
constexpr uint16_t RowsAt = 0x84;        //   the screen's rows less one (EGA and later)
constexpr int Columns = 80;
constexpr int CtrlC = 3, CtrlD = 4, CtrlZ = 26;

using dos::FarPointer;
using dos::GetVector;
using dos::SetVector;

bool Looked;                    // the standard handles have been looked at
bool InConsole, OutConsole;     // the handles are the console
bool InNul;                     // standard input is the NUL device
bool Hooked;                    // int 1Bh and int 23h are ours, until put back
FarPointer OldBreak, OldCtrlC;  // the vectors found at set-up
bool OnScreen;                  // output goes to the screen (set up, standard output the console)
uint16_t VideoSegment;          // B800h, or B000h in mode 7
uint16_t PageOffset;            // where the active page starts in it
uint16_t Page;                  // the active page, in BH for the BIOS
int Rows;                       // the screen's rows
uint8_t Attribute;              // the attribute written with every character
int Row, Column;                // the cursor, from 0; Column 80: at the row's end
int EscapeState;                // 0, or 1 after ESC, 2 within ESC [
int EscapeParameter;            // the number after ESC [

// The device word of a handle (21h/4400h), 0 where the handle is closed.
uint16_t DeviceInfo(uint16_t handle) {
  uint16_t ax = 0x4400, dx = 0;
  uint8_t failed;
  asm volatile("int $0x21; setc %1" : "+a"(ax), "=qm"(failed), "+d"(dx) : "b"(handle) : "cc");
  return failed ? 0 : dx;
}

void LookAtStreams() {
  if (Looked) return;
  Looked = true;
  constexpr uint16_t device = 0x80, consoleIn = 0x01, consoleOut = 0x02, nul = 0x04;
  const uint16_t in = DeviceInfo(StdIn);
  InConsole = (in & (device | consoleIn)) == (device | consoleIn);
  InNul = (in & (device | nul)) == (device | nul);
  OutConsole = (DeviceInfo(StdOut) & (device | consoleOut)) == (device | consoleOut);
}

// 21h/3Fh and 40h: the count done, or -1 on an error.
int DosTransfer(uint16_t function, uint16_t handle, const void* bytes, uint16_t size) {
  uint16_t ax = function;
  uint8_t failed;
  asm volatile("int $0x21; setc %1"
               : "+a"(ax), "=qm"(failed)
               : "b"(handle), "c"(size), "d"(bytes)
               : "cc", "memory");
  return failed ? -1 : ax;
}

FarPointer Handler() {
  return {static_cast<uint16_t>(reinterpret_cast<uintptr_t>(&machin_dos_on_break)),
          dos::CodeSegment()};
}

void HookBreak() {
  OldBreak = GetVector(BreakVector);
  OldCtrlC = GetVector(CtrlCVector);
  Hooked = true;
  SetVector(BreakVector, Handler());
  SetVector(CtrlCVector, Handler());
}

void PutVectorsBack() {
  if (!Hooked) return;
  Hooked = false;
  SetVector(BreakVector, OldBreak);
  SetVector(CtrlCVector, OldCtrlC);
}

[[noreturn]] void Exit(int status) {
  asm volatile("int $0x21" : : "a"(uint16_t{0x4C00} | static_cast<uint8_t>(status)));
  __builtin_unreachable();
}

// Int 10h with the registers given; returns AX (BP is saved: some BIOSes
// lose it in a scroll).
uint16_t Video(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  asm volatile("push %%bp; int $0x10; pop %%bp" : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx) : : "cc");
  return ax;
}

uint16_t VideoDx(uint16_t ax, uint16_t bx) {
  uint16_t cx = 0, dx = 0;
  asm volatile("push %%bp; int $0x10; pop %%bp" : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx) : : "cc");
  return dx;
}

uint16_t PeekWord(uint16_t segment, uint16_t offset) {
  uint16_t value;
  asm volatile("mov %w1, %%fs; movw %%fs:(%k2), %w0"
               : "=r"(value)
               : "r"(segment), "r"(uint32_t{offset})
               : "memory");
  return value;
}

void PokeWord(uint16_t segment, uint16_t offset, uint16_t value) {
  asm volatile("mov %w0, %%fs; movw %w1, %%fs:(%k2)"
               :
               : "r"(segment), "r"(value), "r"(uint32_t{offset})
               : "memory");
}

// An 80-column text mode, the BIOS's rows and active page, and the attribute
// and cursor where they are on it.
void SetUpScreen() {
  constexpr uint16_t monochrome = 7, color = 3;
  uint16_t mode = Video(0x0F00) & 0xFF;
  if (mode != 2 && mode != color && mode != monochrome) {
    bool mono = (PeekWord(BiosData, EquipmentAt) & 0x30) == 0x30;
    mode = mono ? monochrome : color;
    Video(mode);
  }
  VideoSegment = mode == monochrome ? 0xB000 : 0xB800;
  int lastRow = PeekWord(BiosData, RowsAt) & 0xFF;
  Rows = lastRow > 0 ? lastRow + 1 : 25;
  PageOffset = PeekWord(BiosData, PageOffsetAt);
  Page = static_cast<uint16_t>(PeekWord(BiosData, ActivePageAt) << 8);
  Attribute = static_cast<uint8_t>((Video(0x0800, Page) >> 8) & 0x7F);
  uint16_t at = VideoDx(0x0300, Page);
  Row = at >> 8;
  Column = at & 0xFF;
  if (Row >= Rows) Row = Rows - 1;
  if (Column >= Columns) Column = Columns - 1;
  OnScreen = true;
}

void MoveHardwareCursor() {
  int column = Column < Columns ? Column : Columns - 1;
  Video(0x0200, Page, 0, static_cast<uint16_t>(Row << 8 | column));
}

uint16_t LowerRight() {
  return static_cast<uint16_t>((Rows - 1) << 8 | (Columns - 1));
}

void NextRow() {
  Column = 0;
  if (Row < Rows - 1) {
    Row++;
    return;
  }
  Video(0x0601, static_cast<uint16_t>(Attribute << 8), 0, LowerRight());
}

void ClearWholeScreen() {
  Video(0x0600, static_cast<uint16_t>(Attribute << 8), 0, LowerRight());
  Row = Column = 0;
}

void PutCharacter(unsigned char c) {
  if (Column == Columns) NextRow();  // only text the console did not end
  uint16_t at = static_cast<uint16_t>(PageOffset + (Row * Columns + Column) * 2);
  PokeWord(VideoSegment, at, static_cast<uint16_t>(Attribute << 8 | c));
  Column++;
}

// The end of ESC [ ... : the two sequences the console writes, the rest dropped.
void TakeSequence(char final) {
  if (final == 'H') Row = Column = 0;
  if (final == 'J' && EscapeParameter == 2) ClearWholeScreen();
}

void Show(unsigned char c) {
  if (EscapeState == 1) {
    EscapeState = c == '[' ? 2 : 0;
    EscapeParameter = 0;
    if (EscapeState) return;
  } else if (EscapeState == 2) {
    if (c >= '0' && c <= '9') {
      EscapeParameter = EscapeParameter * 10 + (c - '0');
      return;
    }
    if (c >= 0x20 && c <= 0x3F) return;
    EscapeState = 0;
    TakeSequence(static_cast<char>(c));
    return;
  }
  switch (c) {
    case '\n':
      NextRow();
      break;
    case '\b':
      if (Column > 0) Column--;
      break;
    case 27:
      EscapeState = 1;
      break;
    default:
      PutCharacter(c);
      break;
  }
}

// Through DOS's handle, every '\n' as CR LF; a write cut short is a full
// disk, and nothing more is written after it.
WriteResult WriteThroughDos(uint16_t handle, const char* bytes, size_t size) {
  char text[512];
  size_t len = 0;
  for (size_t i = 0; i <= size; i++) {
    if (i == size || len + 2 > sizeof text) {
      int written = DosTransfer(0x4000, handle, text, static_cast<uint16_t>(len));
      if (written != static_cast<int>(len)) return WriteFailed;
      len = 0;
    }
    if (i == size) break;
    if (bytes[i] == '\n') text[len++] = '\r';
    text[len++] = bytes[i];
  }
  return Written;
}

void SetUp() {
  LookAtStreams();
  HookBreak();
  if (OutConsole) SetUpScreen();
}

bool IsTerminal(Stream stream) {
  LookAtStreams();
  return stream == Stream::Input ? InConsole : OutConsole;
}

// Whether a key is waiting, and which (int 16h looks without taking it).
bool KeyWaiting(uint16_t* key = nullptr) {
  uint16_t ax = 0x0100;
  uint8_t none;
  asm volatile("int $0x16; setz %1" : "+a"(ax), "=qm"(none) : : "cc");
  if (key) *key = ax;
  return !none;
}

uint16_t TakeKey() {
  uint16_t ax = 0x0000;
  asm volatile("int $0x16" : "+a"(ax) : : "cc");
  return ax;
}

// The next key that the line editor takes, as its byte; one a read, as the
// keys come, so that each is echoed before the next is looked at.
int ReadKey(unsigned char* into) {
  for (;;) {
    if (machin_dos_break_seen) return ReadNothing;
    if (!KeyWaiting()) {
      asm volatile("sti; hlt");
      continue;
    }
    unsigned char key = static_cast<unsigned char>(TakeKey());
    switch (key) {
      case CtrlC:
        machin_dos_break_seen = 1;
        return ReadNothing;
      case CtrlZ:
        *into = CtrlD;
        return 1;
      case 0:
      case CtrlD:
      case 0xE0:  // keys without a character
        break;
      default:
        *into = key;
        return 1;
    }
  }
}

int Read(unsigned char* into, size_t size, int) {
  LookAtStreams();
  if (InConsole) return ReadKey(into);
  if (machin_dos_break_seen) return ReadNothing;
  if (InNul) return ReadEnded;
  int got = DosTransfer(0x3F00, StdIn, into, static_cast<uint16_t>(size < 512 ? size : 512));
  return got > 0 ? got : ReadEnded;
}

int EscapeWaitMs() {
  LookAtStreams();
  return InConsole ? EscapeAlone : WaitForever;
}

WriteResult Write(const char* bytes, size_t size) {
  LookAtStreams();
  if (!OnScreen) return WriteThroughDos(StdOut, bytes, size);
  for (size_t i = 0; i < size; i++) Show(static_cast<unsigned char>(bytes[i]));
  MoveHardwareCursor();
  return Written;
}

WriteResult WriteStandardOutput(const char* bytes, size_t size) {
  return WriteThroughDos(StdOut, bytes, size);
}

void WriteError(const char* bytes, size_t size) {
  WriteThroughDos(StdErr, bytes, size);
}

// A Ctrl-C typed while the program computes or writes is noted at the end
// of the statement, as a Ctrl-Break is, and at each wait. At the console the
// key that waits is looked at, and left for the line editor unless it is
// Ctrl-C; while standard input is redirected, every key that waits is taken
// and dropped. Before set-up, DOS's own Ctrl-C is the break.
void LookAtKeyboard() {
  uint16_t key;
  if (InConsole) {
    if (KeyWaiting(&key) && (key & 0xFF) == CtrlC) {
      TakeKey();
      machin_dos_break_seen = 1;
    }
    return;
  }
  while (!machin_dos_break_seen && KeyWaiting(&key)) {
    TakeKey();
    if ((key & 0xFF) == CtrlC) machin_dos_break_seen = 1;
  }
}

bool BreakNoted() {
  if (Hooked && !machin_dos_break_seen) LookAtKeyboard();
  return machin_dos_break_seen;
}

void DropInput() {
  while (KeyWaiting()) TakeKey();
}

void Restore() {
  PutVectorsBack();
}

// DOS has no signals: a reader gone is a failed write.
void EndProcess(int status) {
  Exit(status == EndByBrokenPipe ? 1 : status);
}

void ReadClock(TimeOfDay& time) {
  uint16_t ax = 0x2C00, cx, dx;
  asm volatile("int $0x21" : "+a"(ax), "=c"(cx), "=d"(dx) : : "cc");
  time.Hour = cx >> 8;
  time.Minute = cx & 0xFF;
  time.Second = dx >> 8;
  time.Hundredth = dx & 0xFF;
}

}  // namespace

const Platform SystemPlatform = {
    .SetUp = SetUp,
    .IsTerminal = IsTerminal,
    .Read = Read,
    .Write = Write,
    .WriteError = WriteError,
    .BreakNoted = BreakNoted,
    .DropInput = DropInput,
    .Restore = Restore,
    .EndProcess = EndProcess,
    .ReadClock = ReadClock,
    .EscapeWaitMs = EscapeWaitMs,
    .WriteStandardOutput = WriteStandardOutput,
};

}  // namespace console
