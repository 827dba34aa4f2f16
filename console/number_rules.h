// The console's rules for a number token, apart from the line editor that
// takes the token, so that the tests and the fuzzer reach them directly.
#pragma once

#include <cstdint>

namespace console {

// Reads a number token by the console's rules: an optional sign, then decimal
// digits of magnitude at most 2147483647, or '$' and hexadecimal digits whose
// value fits 32 bits, taken as a signed 32-bit pattern; a sign negates it
// with wrap-around. Returns false for anything else.
bool ParseNumber(const char* token, int length, int32_t* value);

}  // namespace console
