// The number rules: a sign, then decimal digits or '$' and hexadecimal ones.
#include "console/number_rules.h"

namespace console {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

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

}  // namespace console
