// The console's rules for a number token, on their own for the tests.
#pragma once

#include <cstdint>

namespace console {

// Reads a number token by the console's rules: an optional sign, then decimal
// digits of magnitude at most 2147483647, or '$' and one to eight hexadecimal
// digits. Returns false for anything else.
bool ParseNumber(const char* token, int length, int32_t* value);

}  // namespace console
