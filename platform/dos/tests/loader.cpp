// LOADER.COM: the tests' stand-in for the person at the keyboard and for the
// BIOS's side of the keys. It starts a program by DOS (21h/4Bh) with its own
// hooks in place, and afterwards writes a report for the host test to read:
//
//   LOADER [/Mn] [/Pn] [/Kn] SCRIPT REPORT PROGRAM [ARGUMENT...]
//
// /Mn sets video mode n first, /Pn makes display page n the active one, and
// /Kn leaves the program n KB of memory (DOS gives a .COM the largest free
// block: the loader takes all but n KB of it). SCRIPT holds words, one after
// another:
//   XXXX  a key as int 16h gives it, in hexadecimal (scan code, ASCII code)
//   B     Ctrl-Break, as the BIOS does it: the key buffer emptied, bit 7 of
//         0040h:0071h set, int 1Bh called, and the key 0000h
//   Pn    the next key n timer ticks after the key before it was taken
//   Tn    after the key before it (or at the start), a Ctrl-Break n ticks
//         later, from int 1Ch (the program asks for no key while it computes)
//   D     after the key before it, DOS finds a Ctrl-C: int 23h is called at
//         the program's next call of int 21h, as DOS does with BREAK ON
// When the script is used up and the program has asked for keys for two
// seconds more, a Ctrl-Break ends it (the report says so).
//
// REPORT gets, in CR LF lines: "STATUS n" and "HOW n" (21h/4Dh), "INT1B" and
// "INT23" each "same" or "moved" (the vectors after the program against
// those before), "MODE m COLUMNS c" (the video mode at the end, from the
// BIOS's data area), "CURSOR row column" where the hardware cursor stood at
// each key taken, "USED UP" if the script was, then "SCREEN" and the rows:
// those that scrolled off the top (int 10h function 06h, hooked) and then the
// screen as the program left it, each without its trailing blanks. The
// screen, the cursor and the mode are those of the page that the BIOS says is
// active, which "PAGE n" names.
#include <cstddef>
#include <cstdint>

#include "platform/dos/interrupt_vectors.h"

using dos::CodeSegment;
using dos::FarPointer;
using dos::GetVector;
using dos::SetVector;

extern "C" {
void* memset(void* to, int value, size_t size);
// The hooks, in assembly below, and what they share with the C++ side.
void loader_int16();
void loader_int10();
void loader_int1c();
void loader_int21();
uint32_t LoaderKey(uint32_t ax);
void LoaderScroll();
void LoaderTick();
FarPointer loader_old16, loader_old10, loader_old1c, loader_old21;
uint16_t loader_ax10, loader_cx10, loader_dx10;  // int 10h's registers
volatile uint8_t loader_dos_break;               // int 23h at the next int 21h
}

// Each hook that calls C++ runs it on a stack of its own in the loader's
// segment, with DS = ES = SS = CS; int 1Ch may come while int 16h waits.
asm(R"(
  .text
  .macro ON_OWN_STACK func, stack, saved
  movl %esp, %cs:\saved
  movw %ss, %cs:\saved+4
  pushw %cs
  popw %ss
  movl $\stack, %esp
  pushw %ds
  pushw %es
  pushal
  pushw %cs
  popw %ds
  pushw %cs
  popw %es
  pushl %eax
  calll \func
  movl %eax, %cs:loader_result
  addl $4, %esp
  popal
  popw %es
  popw %ds
  cli
  movw %cs:\saved+4, %ss
  movl %cs:\saved, %esp
  .endm

  .globl loader_int16
loader_int16:
  cmpb $0x00, %ah
  je 1f
  cmpb $0x10, %ah
  je 1f
  cmpb $0x01, %ah
  je 1f
  cmpb $0x11, %ah
  je 1f
  ljmpw *%cs:loader_old16
1:
  ON_OWN_STACK LoaderKey, loader_stack16+1024, loader_saved16
  movw %cs:loader_result, %ax
  testb $1, %cs:loader_result + 2
  sti
  lretw $2

  .globl loader_int10
loader_int10:
  cmpb $0x06, %ah
  jne 1f
  movw %ax, %cs:loader_ax10
  movw %cx, %cs:loader_cx10
  movw %dx, %cs:loader_dx10
  ON_OWN_STACK LoaderScroll, loader_stack10+1024, loader_saved10
1:
  ljmpw *%cs:loader_old10

  .globl loader_int1c
loader_int1c:
  ON_OWN_STACK LoaderTick, loader_stack1c+1024, loader_saved1c
  ljmpw *%cs:loader_old1c

  .globl loader_int21
loader_int21:
  cmpb $0, %cs:loader_dos_break
  je 1f
  movb $0, %cs:loader_dos_break
  int $0x23
1:
  ljmpw *%cs:loader_old21

  .bss
  .align 4
loader_result: .long 0
loader_saved16: .long 0, 0
loader_saved10: .long 0, 0
loader_saved1c: .long 0, 0
loader_stack16: .space 1024
loader_stack10: .space 1024
loader_stack1c: .space 1024
  .text
)");

extern "C" char* DosArgs[];

namespace {

constexpr uint16_t BiosData = 0x40;
constexpr int Columns = 80;
constexpr int MaxScrolled = 200;  // rows that may scroll off
constexpr int MaxItems = 1024;    // words of the script
constexpr int MaxCursors = 256;   // cursor positions recorded
constexpr int UsedUpTicks = 36;   // two seconds of asking after the script

enum Kind : uint8_t { Key, Break, Pause, BreakLater, DosCtrlC };
struct Item {
  Kind What;
  uint16_t Value;
};

Item Script[MaxItems];
int Items, Next;
volatile uint16_t Ticks;           // timer ticks since the start
volatile uint16_t BreakCountdown;  // ticks until a Ctrl-Break, 0: none
bool ZeroKey;                      // the key 0000h that a Ctrl-Break leaves
uint16_t LastKeyAt;                // the tick at which the last key was taken
uint16_t UsedUpAt;                 // the tick at which the script was found used up
bool UsedUp;
bool EndedHere;  // the loader's own Ctrl-Break ended a program that asked on
char Scrolled[MaxScrolled][Columns];
int ScrolledRows;
uint16_t Cursors[MaxCursors];
int CursorCount;

uint8_t PeekByte(uint16_t segment, uint16_t offset) {
  uint8_t value;
  asm volatile("mov %w1, %%fs; movb %%fs:(%k2), %0"
               : "=q"(value)
               : "r"(segment), "r"(uint32_t{offset})
               : "memory");
  return value;
}

uint16_t PeekWord(uint16_t segment, uint16_t offset) {
  return static_cast<uint16_t>(PeekByte(segment, offset) | PeekByte(segment, offset + 1) << 8);
}

void PokeWord(uint16_t segment, uint16_t offset, uint16_t value) {
  asm volatile("mov %w0, %%fs; movw %w1, %%fs:(%k2)"
               :
               : "r"(segment), "r"(value), "r"(uint32_t{offset})
               : "memory");
}

void PokeByte(uint16_t segment, uint16_t offset, uint8_t value) {
  asm volatile("mov %w0, %%fs; movb %1, %%fs:(%k2)"
               :
               : "r"(segment), "q"(value), "r"(uint32_t{offset})
               : "memory");
}

uint16_t VideoSegment() {
  return PeekByte(BiosData, 0x49) == 7 ? 0xB000 : 0xB800;
}

uint8_t ActivePage() {
  return PeekByte(BiosData, 0x62);
}

// Where character `index` of the active page is in video memory.
uint16_t OnPage(int index) {
  return static_cast<uint16_t>(PeekWord(BiosData, 0x4E) + index * 2);
}

int ScreenRows() {
  int last = PeekByte(BiosData, 0x84);
  return last > 0 ? last + 1 : 25;
}

void Wait() {
  asm volatile("sti; hlt; cli");
}

// What the BIOS does on Ctrl-Break.
void BiosBreak() {
  PokeWord(BiosData, 0x1A, PeekWord(BiosData, 0x1C));
  PokeByte(BiosData, 0x71, PeekByte(BiosData, 0x71) | 0x80);
  asm volatile("int $0x1b" : : : "memory");
  ZeroKey = true;
}

// The words that follow a key: what is to happen after it.
void TakeAfterKey() {
  for (; Next < Items; Next++) {
    if (Script[Next].What == BreakLater) {
      BreakCountdown = Script[Next].Value;
    } else if (Script[Next].What == DosCtrlC) {
      loader_dos_break = 1;
    } else {
      break;
    }
  }
}

void NoteCursor() {
  if (CursorCount < MaxCursors)
    Cursors[CursorCount++] = PeekWord(BiosData, static_cast<uint16_t>(0x50 + 2 * ActivePage()));
}

}  // namespace

extern "C" {

// Int 16h, functions 00h/10h (take a key, waiting) and 01h/11h (look):
// the key in the low 16 bits, bit 16 set where there is one.
uint32_t LoaderKey(uint32_t ax) {
  const bool take = (ax >> 8 & 0xFF) == 0x00 || (ax >> 8 & 0xFF) == 0x10;
  constexpr uint32_t There = 0x10000;
  for (;;) {
    if (ZeroKey) {
      if (take) ZeroKey = false;
      return There;
    }
    if (Next == Items) {
      if (!UsedUp) {
        UsedUp = true;
        UsedUpAt = Ticks;
      }
      if (static_cast<uint16_t>(Ticks - UsedUpAt) > UsedUpTicks) {
        UsedUpAt = Ticks;
        EndedHere = true;
        BiosBreak();
        continue;
      }
      if (!take) return 0;
      Wait();
      continue;
    }
    Item& item = Script[Next];
    switch (item.What) {
      case Break:
        Next++;
        BiosBreak();
        continue;
      case Pause:
        if (static_cast<uint16_t>(Ticks - LastKeyAt) >= item.Value) {
          Next++;
          continue;
        }
        if (!take) return 0;
        Wait();
        continue;
      case BreakLater:
      case DosCtrlC:
        TakeAfterKey();
        continue;
      case Key:
        if (!take) return There | item.Value;
        NoteCursor();
        LastKeyAt = Ticks;
        Next++;
        TakeAfterKey();
        return There | item.Value;
    }
  }
}

// Int 10h, function 06h: the rows that scroll off the top of the screen.
void LoaderScroll() {
  int lines = loader_ax10 & 0xFF;
  if (lines == 0 || loader_cx10 != 0 || (loader_dx10 & 0xFF) < Columns - 1) return;
  uint16_t video = VideoSegment();
  for (int row = 0; row < lines && ScrolledRows < MaxScrolled; row++, ScrolledRows++) {
    for (int column = 0; column < Columns; column++)
      Scrolled[ScrolledRows][column] =
          static_cast<char>(PeekByte(video, OnPage(row * Columns + column)));
  }
}

void LoaderTick() {
  Ticks = static_cast<uint16_t>(Ticks + 1);
  if (BreakCountdown == 0) return;
  BreakCountdown = static_cast<uint16_t>(BreakCountdown - 1);
  if (BreakCountdown == 0) BiosBreak();
}
}

namespace {

int Dos(uint16_t ax, uint16_t bx, uint16_t cx, const void* dx, bool* failed) {
  uint8_t carry;
  asm volatile("int $0x21; setc %1"
               : "+a"(ax), "=qm"(carry), "+b"(bx), "+c"(cx)
               : "d"(dx)
               : "cc", "memory");
  *failed = carry;
  return ax;
}

[[noreturn]] void Exit(int status) {
  asm volatile("int $0x21" : : "a"(uint16_t{0x4C00} | static_cast<uint8_t>(status)));
  __builtin_unreachable();
}

size_t Length(const char* text) {
  size_t length = 0;
  while (text[length]) length++;
  return length;
}

void Say(const char* text) {
  bool failed;
  Dos(0x4000, 2, static_cast<uint16_t>(Length(text)), text, &failed);
}

[[noreturn]] void Fail(const char* why) {
  Say("LOADER: ");
  Say(why);
  Say("\r\n");
  Exit(1);
}

FarPointer Here(void (*hook)()) {
  return {static_cast<uint16_t>(reinterpret_cast<uintptr_t>(hook)), CodeSegment()};
}

bool Same(FarPointer a, FarPointer b) {
  return a.Offset == b.Offset && a.Segment == b.Segment;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

void ReadScript(const char* name) {
  static char text[8192];
  bool failed;
  int handle = Dos(0x3D00, 0, 0, name, &failed);
  if (failed) Fail("cannot open the script");
  int length = Dos(0x3F00, static_cast<uint16_t>(handle), sizeof text - 1, text, &failed);
  if (failed) Fail("cannot read the script");
  Dos(0x3E00, static_cast<uint16_t>(handle), 0, nullptr, &failed);
  text[length] = 0;
  for (char* c = text; *c;) {
    if (*c <= ' ') {
      c++;
      continue;
    }
    if (Items == MaxItems) Fail("too long a script");
    Item& item = Script[Items++];
    char word = *c;
    unsigned value = 0;
    if (word == 'B' || word == 'P' || word == 'T' || word == 'D') c++;
    for (; *c > ' '; c++) {
      int digit = HexValue(*c);
      if (digit < 0) Fail("a word of the script that it does not know");
      value = word == 'P' || word == 'T' ? value * 10 + digit : value * 16 + digit;
    }
    item.Value = static_cast<uint16_t>(value);
    item.What = word == 'B'   ? Break
                : word == 'P' ? Pause
                : word == 'T' ? BreakLater
                : word == 'D' ? DosCtrlC
                              : Key;
  }
}

// The command tail for the program: its arguments after a blank each.
struct ExecBlock {
  uint16_t Environment;
  FarPointer Tail, Fcb1, Fcb2;
};
char Tail[128];

void BuildTail(char** args) {
  constexpr int room = sizeof Tail - 3;
  int length = 0;
  for (; *args; args++) {
    if (length < room) Tail[1 + length++] = ' ';
    for (const char* c = *args; *c && length < room; c++) Tail[1 + length++] = *c;
  }
  Tail[0] = static_cast<char>(length);
  Tail[1 + length] = '\r';
}

extern "C" uint32_t loader_exec_stack;
asm(R"(
  .bss
  .align 4
  .globl loader_exec_stack
loader_exec_stack: .long 0
  .text
)");

// 21h/4Bh00h; the registers are DOS's to lose, but for CS:IP.
bool Exec(const char* program, ExecBlock* block) {
  uint16_t ax = 0x4B00;
  uint32_t name = reinterpret_cast<uintptr_t>(program),
           parameters = reinterpret_cast<uintptr_t>(block);
  uint8_t failed;
  asm volatile(
      "push %%bp; pushw %%ds; pushw %%es; pushw %%fs; pushw %%gs\n"
      "movl %%esp, %%cs:loader_exec_stack\n"
      "int $0x21\n"
      "cli; movw %%cs, %%bp; movw %%bp, %%ss; movl %%cs:loader_exec_stack, %%esp; sti\n"
      "popw %%gs; popw %%fs; popw %%es; popw %%ds; pop %%bp\n"
      "setc %1"
      : "+a"(ax), "=qm"(failed), "+d"(name), "+b"(parameters)
      :
      : "cc", "memory", "ecx", "esi", "edi");
  return !failed;
}

int ReportHandle;

void Put(const char* text) {
  bool failed;
  Dos(0x4000, static_cast<uint16_t>(ReportHandle), static_cast<uint16_t>(Length(text)), text,
      &failed);
}

void PutNumber(unsigned value) {
  char digits[8];
  int length = 0;
  do digits[length++] = static_cast<char>('0' + value % 10);
  while ((value /= 10) != 0);
  char text[8];
  for (int i = 0; i < length; i++) text[i] = digits[length - 1 - i];
  text[length] = 0;
  Put(text);
}

void PutRow(const char* row) {
  char text[Columns + 3];
  int length = Columns;
  while (length > 0 && row[length - 1] == ' ') length--;
  for (int i = 0; i < length; i++) text[i] = row[i] ? row[i] : ' ';
  text[length] = '\r';
  text[length + 1] = '\n';
  text[length + 2] = 0;
  Put(text);
}

void WriteReport(const char* name, uint16_t how, bool breakSame, bool ctrlCSame) {
  bool failed;
  ReportHandle = Dos(0x3C00, 0, 0, name, &failed);
  if (failed) Fail("cannot write the report");
  Put("STATUS ");
  PutNumber(how & 0xFF);
  Put("\r\nHOW ");
  PutNumber(how >> 8);
  Put(breakSame ? "\r\nINT1B same\r\n" : "\r\nINT1B moved\r\n");
  Put(ctrlCSame ? "INT23 same\r\n" : "INT23 moved\r\n");
  Put("MODE ");
  PutNumber(PeekByte(BiosData, 0x49));
  Put(" COLUMNS ");
  PutNumber(PeekWord(BiosData, 0x4A));
  Put("\r\nPAGE ");
  PutNumber(ActivePage());
  Put("\r\n");
  for (int i = 0; i < CursorCount; i++) {
    Put("CURSOR ");
    PutNumber(Cursors[i] >> 8);
    Put(" ");
    PutNumber(Cursors[i] & 0xFF);
    Put("\r\n");
  }
  if (EndedHere) Put("USED UP\r\n");
  Put("SCREEN\r\n");
  for (int row = 0; row < ScrolledRows; row++) PutRow(Scrolled[row]);
  uint16_t video = VideoSegment();
  for (int row = 0; row < ScreenRows(); row++) {
    char text[Columns];
    for (int column = 0; column < Columns; column++)
      text[column] = static_cast<char>(PeekByte(video, OnPage(row * Columns + column)));
    PutRow(text);
  }
  Dos(0x3E00, static_cast<uint16_t>(ReportHandle), 0, nullptr, &failed);
}

// Int 10h with AX, the registers but AX lost.
void Video(uint16_t ax) {
  asm volatile("push %%bp; int $0x10; pop %%bp" : "+a"(ax) : : "cc", "bx", "cx", "dx");
}

// Of the largest free block, all but `kb` KB taken, for as long as the
// loader runs (21h/48h with BX = FFFFh fails with the largest in BX).
void LeaveFree(unsigned kb) {
  bool failed;
  uint16_t largest = 0xFFFF;
  uint16_t ax = 0x4800;
  asm volatile("int $0x21" : "+a"(ax), "+b"(largest) : : "cc");
  const uint16_t left = static_cast<uint16_t>(kb * 64);
  if (largest <= left) Fail("less memory free than /K leaves");
  Dos(0x4800, static_cast<uint16_t>(largest - left - 1), 0, nullptr, &failed);
  if (failed) Fail("cannot take the memory that /K does not leave");
}

unsigned Decimal(const char* text) {
  unsigned value = 0;
  for (; *text >= '0' && *text <= '9'; text++) value = value * 10 + (*text - '0');
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  for (; first < argc && argv[first][0] == '/'; first++) {
    const char option = argv[first][1], *value = argv[first] + 2;
    if (option == 'M' || option == 'm') {
      Video(static_cast<uint16_t>(HexValue(*value)));
    } else if (option == 'P' || option == 'p') {
      Video(static_cast<uint16_t>(0x0500 | HexValue(*value)));
    } else if (option == 'K' || option == 'k') {
      LeaveFree(Decimal(value));
    } else {
      Fail("an option that it does not know");
    }
  }
  if (argc < first + 3) Fail("usage: LOADER [/Mn] [/Pn] [/Kn] SCRIPT REPORT PROGRAM [ARGUMENT...]");
  ReadScript(argv[first]);
  TakeAfterKey();  // what is to happen from the start
  BuildTail(argv + first + 3);
  ExecBlock block = {0,
                     {static_cast<uint16_t>(reinterpret_cast<uintptr_t>(Tail)), CodeSegment()},
                     {0x5C, CodeSegment()},
                     {0x6C, CodeSegment()}};

  const FarPointer breakBefore = GetVector(0x1B), ctrlCBefore = GetVector(0x23);
  loader_old16 = GetVector(0x16);
  loader_old10 = GetVector(0x10);
  loader_old1c = GetVector(0x1C);
  loader_old21 = GetVector(0x21);
  SetVector(0x16, Here(loader_int16));
  SetVector(0x10, Here(loader_int10));
  SetVector(0x1C, Here(loader_int1c));
  SetVector(0x21, Here(loader_int21));
  const bool started = Exec(argv[first + 2], &block);
  SetVector(0x21, loader_old21);
  SetVector(0x1C, loader_old1c);
  SetVector(0x10, loader_old10);
  SetVector(0x16, loader_old16);
  if (!started) Fail("cannot start the program");
  const bool breakSame = Same(GetVector(0x1B), breakBefore);
  const bool ctrlCSame = Same(GetVector(0x23), ctrlCBefore);
  bool failed;
  uint16_t how = static_cast<uint16_t>(Dos(0x4D00, 0, 0, nullptr, &failed));
  WriteReport(argv[first + 1], how, breakSame, ctrlCSame);
  return 0;
}
