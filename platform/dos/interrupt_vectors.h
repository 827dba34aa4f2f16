// The interrupt vectors, read and set through DOS (int 21h, 35h and 25h),
// for the console, which hooks Ctrl-Break and Ctrl-C, and for the tests'
// loader, which hooks the BIOS and checks what the program put back.
#pragma once

#include <cstdint>

namespace dos {

struct FarPointer {
  uint16_t Offset, Segment;
};

inline FarPointer GetVector(uint8_t number) {
  uint16_t offset, segment;
  asm volatile("pushw %%es; int $0x21; mov %%es, %1; popw %%es"
               : "=b"(offset), "=r"(segment)
               : "a"(uint16_t{0x3500} | number)
               : "cc");
  return {offset, segment};
}

inline void SetVector(uint8_t number, FarPointer to) {
  asm volatile("pushw %%ds; mov %w2, %%ds; int $0x21; popw %%ds"
               :
               : "a"(uint16_t{0x2500} | number), "d"(to.Offset), "c"(to.Segment)
               : "cc", "memory");
}

// The segment the program runs in: a .COM's code, data and stack share it.
inline uint16_t CodeSegment() {
  uint16_t segment;
  asm("mov %%cs, %0" : "=r"(segment));
  return segment;
}

}  // namespace dos
