// The fixture of pi's decimals, checked against a method unlike the engine's:
// the Rabinowitz-Wagon spigot, which works on a mixed-radix array with
// divisors 1/3, 2/5, 3/7, ... and emits digits with a held-back predigit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/pi_decimals.h"

namespace {

std::string SpigotDigits(int count) {  // "3" and then count - 1 decimals, and a few more
  int cells = 10 * (count + 8) / 3 + 1;
  std::vector<int> a(static_cast<size_t>(cells), 2);
  std::string out;
  int predigit = -1, nines = 0;
  for (int j = 0; j < count + 8; j++) {
    int carry = 0;
    for (int i = cells; i > 0; i--) {
      int x = 10 * a[static_cast<size_t>(i - 1)] + carry * i;
      a[static_cast<size_t>(i - 1)] = x % (2 * i - 1);
      carry = x / (2 * i - 1);
    }
    a[0] = carry % 10;
    int q = carry / 10;
    if (q == 9) {
      nines++;
    } else if (q == 10) {
      out += static_cast<char>('0' + predigit + 1);
      out.append(static_cast<size_t>(nines), '0');
      predigit = 0;
      nines = 0;
    } else {
      if (predigit >= 0) out += static_cast<char>('0' + predigit);
      predigit = q;
      out.append(static_cast<size_t>(nines), '9');
      nines = 0;
    }
  }
  return out;
}

TEST(PiFixture, HoldsTheFirst2200DecimalsAsASpigotComputesThem) {
  const std::string& fixture = testing_support::PiDecimals();
  ASSERT_EQ(fixture.size(), 2200u);
  std::string spigot = SpigotDigits(2201);
  ASSERT_GE(spigot.size(), 2201u);
  EXPECT_EQ(spigot.substr(0, 1), "3");
  EXPECT_EQ(spigot.substr(1, 2200), fixture);
}

}  // namespace
