/* A DOS .COM: one 64 KB segment that starts with the PSP (256 bytes), then
   the code from offset 100h, the constants, the data, the .bss and the stack.
   The file holds what lies from 100h to the end of the data; the .bss and the
   stack are zeroed and set up by the start-up code (start.cpp). */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

StackSize = 8192;
__psp_tail = 0x80;  /* the command tail in the PSP */

SECTIONS
{
  . = 0x100;
  .text : { KEEP(*(.text.start)) *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) }
  .data : {
    *(.data .data.*)
    . = ALIGN(4);
    __init_array_start = .;
    KEEP(*(SORT(.init_array.*)))
    KEEP(*(.init_array))
    __init_array_end = .;
  }
  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.*)
    *(COMMON)
    . = ALIGN(4);
    __bss_end = .;
  }
  .stack (NOLOAD) : {
    . += StackSize;
    __stack_top = .;
  }
  __image_end = .;
  /DISCARD/ : { *(.eh_frame*) *(.comment) *(.note*) *(.fini_array*) *(.ctors*) *(.dtors*) }
}

/* What the program needs of memory, in whole KB, PSP included: the figure
   that the start-up code's message names in two digits (start.cpp), and the
   zip's README.TXT. */
__memory_kb = (__image_end + 1023) / 1024;
__memory_kb_tens = 0x30 + __memory_kb / 10;
__memory_kb_units = 0x30 + __memory_kb % 10;

/* The stack's top must stay inside the segment: the program addresses it
   with 32-bit offsets, which real mode limits to 64 KB. */
ASSERT(__image_end < 0x10000, "code, data, .bss and the stack must fit one 64 KB segment")
