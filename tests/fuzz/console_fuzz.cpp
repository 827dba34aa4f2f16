// libFuzzer target: arbitrary bytes as keys, read the way the main loop reads
// them (ReadInt, SkipLine, CheckIO, again and again), through the console's
// own input path, as one burst and again a byte a read. Every value read, and the stop with code
// 106 or at the end of input, is checked against a small model of the reading rules written here
// from scratch, and the echo may hold only characters the console writes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "tests/support/memory_terminal.h"

namespace {

// The states of a terminal's escape-sequence parser, as the line editor
// reads what follows ESC or an 8-bit introducer.
enum class State {
  Ground,
  Escape,         // after ESC
  EscapeInter,    // ESC and intermediate bytes
  CsiStart,       // after ESC [ or 0x9B
  CsiParameters,  // CSI and parameter bytes
  CsiInter,       // CSI, parameters and intermediate bytes
  LinuxKey,       // ESC [ [
  Mouse,          // ESC [ M and fewer than three bytes
  Ss3,            // after ESC O or 0x8F, with or without parameters
  String,         // OSC, DCS, SOS, PM or APC
  StringEscape,   // an ESC in a string
};

bool InRange(uint8_t b, uint8_t low, uint8_t high) {
  return b >= low && b <= high;
}

// The continuation bytes that a UTF-8 lead byte announces.
int Announced(uint8_t b) {
  return InRange(b, 0xC2, 0xDF) ? 1 : InRange(b, 0xE0, 0xEF) ? 2 : InRange(b, 0xF0, 0xF4) ? 3 : 0;
}

// Whether b continues a UTF-8 character (of which `left` bytes are to come).
bool Continues(uint8_t b, int& left) {
  if (left > 0 && InRange(b, 0x80, 0xBF)) {
    left--;
    return true;
  }
  left = Announced(b);
  return false;
}

// The lines that the keys make, as the line editor's rules say, with no
// pause anywhere in them.
std::vector<std::string> ModelLines(const uint8_t* data, size_t size) {
  std::vector<std::string> lines;
  std::string line;
  bool afterCR = false;
  State state = State::Ground;
  int groundLeft = 0, stringLeft = 0, mouseLeft = 0;
  bool number = false;  // the CSI's parameters are digits alone
  size_t i = 0;
  while (i < size) {
    uint8_t b = data[i++];
    bool again = false;  // b ends the sequence and is read once more, at ground
    switch (state) {
      case State::Ground: {
        bool wasCR = afterCR;
        afterCR = false;
        bool inCharacter = Continues(b, groundLeft);
        if (b == '\r') {
          afterCR = true;
          lines.push_back(line);
          line.clear();
        } else if (b == '\n') {
          if (!wasCR) {
            lines.push_back(line);
            line.clear();
          }
        } else if (b == 127 || b == 8) {
          if (!line.empty()) line.pop_back();
        } else if (b == 27) {
          state = State::Escape;
        } else if (!inCharacter && b == 0x9B) {
          state = State::CsiStart;
        } else if (!inCharacter && b == 0x8F) {
          state = State::Ss3;
        } else if (!inCharacter &&
                   (b == 0x9D || b == 0x90 || b == 0x98 || b == 0x9E || b == 0x9F)) {
          state = State::String;
          stringLeft = 0;
        } else if (b >= 32 && b <= 126 && line.size() < 126) {
          line += static_cast<char>(b);
        }
        break;
      }
      case State::Escape:
        if (b == '[') {
          state = State::CsiStart;
        } else if (b == 'O') {
          state = State::Ss3;
        } else if (b == ']' || b == 'P' || b == 'X' || b == '^' || b == '_') {
          state = State::String;
          stringLeft = 0;
        } else if (InRange(b, 0x20, 0x2F)) {
          state = State::EscapeInter;
        } else {
          line.clear();  // the Escape key, and b a key of its own
          state = State::Ground;
          again = true;
        }
        break;
      case State::EscapeInter:
        if (!InRange(b, 0x20, 0x2F)) {
          state = State::Ground;
          again = !InRange(b, 0x30, 0x7E);
        }
        break;
      case State::CsiStart:
        if (b == '[') {
          state = State::LinuxKey;
        } else if (b == 'M') {
          state = State::Mouse;
          mouseLeft = 3;
        } else if (InRange(b, 0x30, 0x3F)) {
          state = State::CsiParameters;
          number = InRange(b, '0', '9');
        } else if (InRange(b, 0x20, 0x2F)) {
          state = State::CsiInter;
        } else {
          state = State::Ground;
          again = !InRange(b, 0x40, 0x7E);
        }
        break;
      case State::CsiParameters:
        if (InRange(b, 0x30, 0x3F)) {
          number = number && InRange(b, '0', '9');
        } else if (b == '$' && number) {
          state = State::Ground;  // rxvt's ESC [ 7 $
        } else if (InRange(b, 0x20, 0x2F)) {
          state = State::CsiInter;
        } else {
          state = State::Ground;
          again = !InRange(b, 0x40, 0x7E);
        }
        break;
      case State::CsiInter:
        if (!InRange(b, 0x20, 0x2F)) {
          state = State::Ground;
          again = !InRange(b, 0x40, 0x7E);
        }
        break;
      case State::LinuxKey:
        state = State::Ground;
        again = !InRange(b, 0x40, 0x7E);
        break;
      case State::Mouse:
        if (--mouseLeft == 0) state = State::Ground;
        break;
      case State::Ss3:
        if (!InRange(b, 0x30, 0x3F)) {
          state = State::Ground;
          again = !InRange(b, 0x40, 0x7E);
        }
        break;
      case State::String:
        if (b == 7 || b == 0x18 || b == 0x1A) {
          state = State::Ground;
        } else if (b == 27) {
          state = State::StringEscape;
        } else if (!Continues(b, stringLeft) && b == 0x9C) {
          state = State::Ground;
        }
        break;
      case State::StringEscape:
        // ST ends the string; any other byte is read as after an ESC.
        state = b == '\\' ? State::Ground : State::Escape;
        again = b != '\\';
        break;
    }
    if (again) i--;
  }
  if (state == State::Escape) line.clear();  // ESC at the end of input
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

Outcome Console(const uint8_t* data, size_t size, size_t readSize) {
  Outcome out;
  Screen.clear();
  testing_support::UseMemoryTerminal(reinterpret_cast<const char*>(data), size, Capture, End);
  testing_support::memory_terminal::ReadSize = readSize;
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
  for (size_t readSize : {0, 1}) {
    Outcome actual = Console(data, size, readSize);
    if (actual.Values != expected.Values || actual.Status != expected.Status) std::abort();
    for (char c : Screen) {
      if (!(c == '\n' || c == '\b' || (c >= 32 && c <= 126))) std::abort();
    }
  }
  return 0;
}
