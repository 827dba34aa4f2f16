#include "tests/support/pi_decimals.h"

#include <fstream>

namespace testing_support {

const std::string& PiDecimals() {
  static const std::string decimals = [] {
    std::ifstream in(MACHIN_PI_DECIMALS);
    std::string text;
    in >> text;
    return text;
  }();
  return decimals;
}

}  // namespace testing_support

namespace testing_support {

std::string ExpectedListing(int n) {
  const std::string& pi = PiDecimals();
  std::string out;
  int fullRows = n > 0 ? n / 50 : 0;
  for (int row = 0; row < fullRows; row++) {
    out += row == 0 ? "PI:=3." : "      ";
    for (int group = 0; group < 10; group++) {
      out += pi.substr(static_cast<size_t>(row * 50 + group * 5), 5) + " ";
    }
    std::string count = std::to_string(50 * (row + 1));
    out += "  " + std::string(4 - count.size(), ' ') + count + "  PL    \n";
  }
  out += fullRows == 0 ? "PI:=3." : "      ";
  for (int i = fullRows * 50; i < n; i++) {
    out += pi[static_cast<size_t>(i)];
    if ((i + 1) % 5 == 0) out += ' ';
  }
  return out + "\n\n";
}

}  // namespace testing_support
