// What the program's screen holds, as the program tests and the Windows
// tests' helpers expect it: the title, the prompt, the first listings.
#pragma once

#include <string>

namespace testing_support {

inline const std::string Title =
    "                        THE COMPUTATION OF PI\n"
    "                     -----------------------------\n";
inline const std::string PromptText = "INPUT NO. DECIMAL PLACES N < 2150";
inline const std::string Prompt = PromptText + "\n";
// The listings of 15 and 20 places as a terminal shows them.
inline const std::string Listing15 = "PI:=3.14159 26535 89793 \r\n";
inline const std::string Listing20 = "PI:=3.14159 26535 89793 23846 \r\n";

inline std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; i++) out += text;
  return out;
}

}  // namespace testing_support
