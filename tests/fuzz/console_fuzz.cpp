// libFuzzer target: arbitrary bytes as keys, read the way the main loop reads
// them (ReadInt, SkipLine, CheckIO, again and again), through the console's
// own input path. Every value read, and the stop with code 106 or at the end
// of input, is checked against a small model of the reading rules written
// here from scratch, and the echo may hold only characters the console writes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "tests/support/memory_terminal.h"

namespace {

// The lines that the keys make, as the line editor's rules say.
std::vector<std::string> ModelLines(const uint8_t* data, size_t size) {
  std::vector<std::string> lines;
  std::string line;
  bool afterCR = false;
  size_t i = 0;
  while (i < size) {
    uint8_t b = data[i++];
    bool wasCR = afterCR;
    afterCR = false;
    if (b == '\r') {
      afterCR = true;
      lines.push_back(line);
      line.clear();
    } else if (b == '\n') {
      if (wasCR) continue;
      lines.push_back(line);
      line.clear();
    } else if (b == 127 || b == 8) {
      if (!line.empty()) line.pop_back();
    } else if (b == 27) {
      if (i < size && data[i] == '[') {
        i++;
        size_t parameters = i;
        if (i < size && data[i] == '[') {  // the Linux console's F1-F5
          i++;
          if (i < size && data[i] >= 0x40 && data[i] <= 0x7E) i++;
        } else if (i < size && data[i] == 'M') {  // a mouse report
          i += std::min<size_t>(4, size - i);
        } else {
          while (i < size && data[i] >= 0x30 && data[i] <= 0x3F) i++;
          if (i > parameters && i < size && data[i] == '$') {  // rxvt's ESC [ 7 $
            i++;
          } else {
            while (i < size && data[i] >= 0x20 && data[i] <= 0x2F) i++;
            if (i < size && data[i] >= 0x40 && data[i] <= 0x7E) i++;
          }
        }
      } else if (i < size && data[i] == 'O') {
        i++;
        if (i < size && data[i] >= 0x40 && data[i] <= 0x7E) i++;
      } else {
        line.clear();  // the Escape key
      }
    } else if (b >= 32 && b <= 126 && line.size() < 126) {
      line += static_cast<char>(b);
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// A token's value, or false when it is malformed.
bool ModelNumber(std::string token, int32_t* value) {
  if (token.size() > 32) token.resize(32);
  bool negative = false;
  if (!token.empty() && (token[0] == '+' || token[0] == '-')) {
    negative = token[0] == '-';
    token.erase(0, 1);
  }
  uint32_t pattern;
  if (!token.empty() && token[0] == '$') {
    std::string hex = token.substr(1);
    if (hex.empty() || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
      return false;
    std::string digits = hex.substr(std::min(hex.find_first_not_of('0'), hex.size()));
    if (digits.size() > 8) return false;
    pattern =
        static_cast<uint32_t>(std::strtoul(digits.empty() ? "0" : digits.c_str(), nullptr, 16));
  } else {
    if (token.empty() || token.find_first_not_of("0123456789") != std::string::npos) return false;
    std::string digits = token.substr(std::min(token.find_first_not_of('0'), token.size()));
    if (digits.size() > 10 || (digits.size() == 10 && digits > "2147483647")) return false;
    pattern =
        static_cast<uint32_t>(std::strtoul(digits.empty() ? "0" : digits.c_str(), nullptr, 10));
  }
  *value = static_cast<int32_t>(negative ? 0u - pattern : pattern);
  return true;
}

struct Outcome {
  std::vector<int32_t> Values;
  int Status;
};

Outcome Model(const uint8_t* data, size_t size) {
  Outcome out;
  std::vector<std::string> lines = ModelLines(data, size);
  size_t next = 0;
  for (;;) {
    // Skip blanks and line ends to the next token.
    std::string token;
    while (token.empty()) {
      if (next == lines.size()) {
        out.Status = 0;
        return out;
      }
      const std::string& line = lines[next++];
      size_t start = line.find_first_not_of(' ');
      if (start == std::string::npos) continue;
      size_t end = line.find(' ', start);
      token = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }
    int32_t value;
    if (!ModelNumber(token, &value)) {
      out.Status = 106;
      return out;
    }
    out.Values.push_back(value);
  }
}

std::string Screen;
struct Ended {
  int Status;
};
void Capture(const char* bytes, size_t size) {
  Screen.append(bytes, size);
}
void End(int status) {
  throw Ended{status};
}

Outcome Console(const uint8_t* data, size_t size) {
  Outcome out;
  Screen.clear();
  testing_support::UseMemoryTerminal(reinterpret_cast<const char*>(data), size, Capture, End);
  try {
    for (;;) {
      int32_t value = console::ReadInt();
      console::SkipLine();
      console::CheckIO();
      out.Values.push_back(value);
    }
  } catch (const Ended& ended) {
    out.Status = ended.Status;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Outcome expected = Model(data, size);
  Outcome actual = Console(data, size);
  if (actual.Values != expected.Values || actual.Status != expected.Status) std::abort();
  for (char c : Screen) {
    if (!(c == '\n' || c == '\b' || (c >= 32 && c <= 126))) std::abort();
  }
  return 0;
}
