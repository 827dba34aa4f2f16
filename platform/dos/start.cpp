// The start of the program as a DOS .COM. DOS loads the file at offset 100h
// of a segment whose first 256 bytes are the program segment prefix (PSP),
// with CS = DS = ES = SS, and gives the program all free memory. The start:
//   1. checks, in code that an 8086 runs, for a 386 or later (GCC's 16-bit
//      code uses the 386's 32-bit registers), else says so and ends with 1;
//   2. shrinks the program's memory block to the segment's part in use
//      (21h/4Ah), so that DOS can run other programs beside it; where the
//      block is smaller than that, says how much memory the program needs
//      (the linker's figure, com.ld) and ends with 1;
//   3. sets a stack whose ESP has its high half zero (the code addresses the
//      stack with 32-bit offsets);
//   4. zeroes the .bss, runs .init_array and builds argv from the command
//      tail in the PSP;
//   5. calls main and ends with its value as exit status (21h/4Ch).
#include <cstddef>
#include <cstdint>

extern "C" {
extern char __bss_start[], __bss_end[], __init_array_start[], __init_array_end[];
extern const unsigned char __psp_tail[];  // PSP offset 80h: the tail's length, then its bytes
void* memset(void* to, int value, size_t size);
int DosPrepare();
extern char* DosArgs[];
}

namespace {

constexpr int MaxArgs = 32;

char Tail[128];  // the command tail, each argument ended by a zero

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

// argv[0] is the program's name; the arguments are the tail's words.
int SplitTail() {
  unsigned length = __psp_tail[0];
  if (length > sizeof Tail - 1) length = sizeof Tail - 1;
  for (unsigned i = 0; i < length; i++) Tail[i] = static_cast<char>(__psp_tail[1 + i]);
  Tail[length] = 0;
  static char name[] = "MACHINPI";
  int argc = 0;
  DosArgs[argc++] = name;
  for (char* c = Tail; *c && argc < MaxArgs;) {
    while (IsBlank(*c)) *c++ = 0;
    if (!*c) break;
    DosArgs[argc++] = c;
    while (*c && !IsBlank(*c)) c++;
  }
  DosArgs[argc] = nullptr;
  return argc;
}

}  // namespace

extern "C" {

char* DosArgs[MaxArgs + 1];

// Called with the stack set; returns argc, with argv in DosArgs.
int DosPrepare() {
  memset(__bss_start, 0, static_cast<size_t>(__bss_end - __bss_start));
  using Init = void (*)();
  for (Init* init = reinterpret_cast<Init*>(__init_array_start);
       init < reinterpret_cast<Init*>(__init_array_end); init++)
    (*init)();
  return SplitTail();
}
}

// The first code of the file, at 100h. Up to the stack's set-up it is 8086
// code (.code16); the 386 check is the classic one: an 8086 keeps flags bits
// 12-15 set, a 286 in real mode keeps them clear, a 386 lets them be set.
asm(R"(
  .section .text.start,"ax"
  .code16
  .globl _start
_start:
  pushf
  pop %dx
  mov %dx, %ax
  and $0x0fff, %ax
  push %ax
  popf
  pushf
  pop %ax
  and $0xf000, %ax
  cmp $0xf000, %ax
  je .Lneed386
  mov %dx, %ax
  or $0xf000, %ax
  push %ax
  popf
  pushf
  pop %ax
  push %dx
  popf
  test $0xf000, %ax
  jz .Lneed386
  mov $__image_end + 15, %ebx
  shr $4, %ebx
  mov $0x4a00, %ax
  int $0x21
  jc .Lnomemory
  movl $__stack_top, %esp
  cld
  calll DosPrepare
  pushl $DosArgs
  pushl %eax
  calll main
  mov $0x4c, %ah
  int $0x21
.Lneed386:
  mov $.Lneed386text, %dx
  jmp .Lsay
.Lnomemory:
  mov $.Lnomemorytext, %dx
.Lsay:
  mov $0x09, %ah
  int $0x21
  mov $0x4c01, %ax
  int $0x21
.Lneed386text:
  .ascii "machin-pi needs a 386 or later.\r\n$"
.Lnomemorytext:
  .ascii "machin-pi needs "
  .byte __memory_kb_tens, __memory_kb_units
  .ascii " KB of memory.\r\n$"
  .code16gcc
  .text
)");
