// The few functions of a C library that the program calls, or that GCC calls
// for it, freestanding: memory copies (GCC emits calls to them even so), the
// string functions of the console and the command line, abort, and 64-bit
// division (the 32-bit libgcc cannot be linked into 16-bit code). Nothing
// more: there is no C library for DOS here.
//
// The copies are the 386's string instructions; the direction flag is clear,
// as the start-up code leaves it.
#include <cstddef>
#include <cstdint>

extern "C" {

void* memcpy(void* to, const void* from, size_t size) {
  void* start = to;
  asm volatile("rep movsb" : "+D"(to), "+S"(from), "+c"(size) : : "memory");
  return start;
}

void* memmove(void* to, const void* from, size_t size) {
  if (to <= from || static_cast<const char*>(from) + size <= to) return memcpy(to, from, size);
  char* last = static_cast<char*>(to) + size - 1;
  const char* lastFrom = static_cast<const char*>(from) + size - 1;
  asm volatile("std; rep movsb; cld" : "+D"(last), "+S"(lastFrom), "+c"(size) : : "memory");
  return to;
}

void* memset(void* to, int value, size_t size) {
  void* start = to;
  asm volatile("rep stosb" : "+D"(to), "+c"(size) : "a"(value) : "memory");
  return start;
}

int memcmp(const void* a, const void* b, size_t size) {
  const unsigned char* x = static_cast<const unsigned char*>(a);
  const unsigned char* y = static_cast<const unsigned char*>(b);
  for (size_t i = 0; i < size; i++) {
    if (x[i] != y[i]) return x[i] - y[i];
  }
  return 0;
}

size_t strlen(const char* text) {
  size_t length = 0;
  while (text[length]) length++;
  return length;
}

int strcmp(const char* a, const char* b) {
  for (; *a && *a == *b; a++, b++) {
  }
  return static_cast<unsigned char>(*a) - static_cast<unsigned char>(*b);
}

char* strrchr(const char* text, int ch) {
  const char* found = nullptr;
  for (;; text++) {
    if (*text == static_cast<char>(ch)) found = text;
    if (!*text) return const_cast<char*>(found);
  }
}

// Never reached: every way out of the program ends through DOS. Should it
// be, the program ends with status 3, as DOS C libraries' abort does.
[[noreturn]] void abort() {
  asm volatile("int $0x21" : : "a"(0x4c03));
  __builtin_unreachable();
}

// Unsigned 64-bit division by shifts and subtractions, one bit a turn: the
// program divides 64-bit values only to write numbers, a few digits a pass.
uint64_t __udivmoddi4(uint64_t dividend, uint64_t divisor, uint64_t* remainder) {
  uint64_t quotient = 0, rest = 0;
  for (int bit = 63; bit >= 0; bit--) {
    rest = rest << 1 | (dividend >> bit & 1);
    if (rest >= divisor) {
      rest -= divisor;
      quotient |= uint64_t{1} << bit;
    }
  }
  if (remainder) *remainder = rest;
  return quotient;
}

// Signed: the quotient truncated toward zero, the remainder with the
// dividend's sign, as C++ has them.
int64_t __divmoddi4(int64_t dividend, int64_t divisor, int64_t* remainder) {
  uint64_t a = dividend < 0 ? 0 - static_cast<uint64_t>(dividend) : static_cast<uint64_t>(dividend);
  uint64_t b = divisor < 0 ? 0 - static_cast<uint64_t>(divisor) : static_cast<uint64_t>(divisor);
  uint64_t rest;
  uint64_t quotient = __udivmoddi4(a, b, &rest);
  if ((dividend < 0) != (divisor < 0)) quotient = 0 - quotient;
  if (dividend < 0) rest = 0 - rest;
  if (remainder) *remainder = static_cast<int64_t>(rest);
  return static_cast<int64_t>(quotient);
}

uint64_t __udivdi3(uint64_t a, uint64_t b) {
  return __udivmoddi4(a, b, nullptr);
}

uint64_t __umoddi3(uint64_t a, uint64_t b) {
  uint64_t rest;
  __udivmoddi4(a, b, &rest);
  return rest;
}

int64_t __divdi3(int64_t a, int64_t b) {
  return __divmoddi4(a, b, nullptr);
}

int64_t __moddi3(int64_t a, int64_t b) {
  int64_t rest;
  __divmoddi4(a, b, &rest);
  return rest;
}
}
