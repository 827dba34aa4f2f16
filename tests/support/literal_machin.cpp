// Machin's formula done literally: every Horner step is LoadQuotient into
// Term, SubtractFrom and one or two DivideBy passes over Acc.
//
// The five register operations are frozen here as the engine first had them,
// one plain pass per operation with a hardware division per cell, so that the
// engine may change its own without moving the yardstick that it is measured
// and checked against.
#include "tests/support/literal_machin.h"

#include "engine/digit_register.h"

using engine::Acc;
using engine::Arc5;
using engine::DigitRegister;
using engine::LeadingDigits;
using engine::Sizes;
using engine::Term;

namespace testing_support {
namespace {
// Called by qualified names, so that the engine's operations of the same
// names (found through the registers' type) never stand in for them. Each is
// kept out of line and unspecialised, [[gnu::noipa]], as it was in its own
// file: the divisor reaches DivideBy at run time, as it did there.
namespace frozen {

int16_t Wrap(int value) {
  return static_cast<int16_t>(value);
}

[[gnu::noipa]] void LoadQuotient(DigitRegister& reg, const LeadingDigits& numerator,
                                 int16_t divisor) {
  int last = Sizes.LastIndex < numerator.Count - 1 ? numerator.Count - 1 : Sizes.LastIndex;
  int16_t remainder = 0;
  for (int i = 0; i <= last; i++) {
    int16_t dividend = Wrap(remainder * 10 + (i < numerator.Count ? numerator.Digit[i] : 0));
    reg.Cell[i] = Wrap(dividend / divisor);
    remainder = Wrap(dividend % divisor);
  }
}

[[gnu::noipa]] void DivideBy(DigitRegister& reg, int16_t divisor) {
  int16_t remainder = 0;
  for (int i = 0; i <= Sizes.LastIndex; i++) {
    int16_t dividend = Wrap(remainder * 10 + reg.Cell[i]);
    reg.Cell[i] = Wrap(dividend / divisor);
    remainder = Wrap(dividend % divisor);
  }
}

[[gnu::noipa]] void SubtractFrom(DigitRegister& reg, const DigitRegister& other) {
  for (int i = 0; i <= Sizes.LastIndex; i++) reg.Cell[i] = Wrap(other.Cell[i] - reg.Cell[i]);
}

[[gnu::noipa]] void ComplementFrom(DigitRegister& target, const DigitRegister& source,
                                   const LeadingDigits& head) {
  for (int i = 0; i < head.Count; i++) target.Cell[i] = head.Digit[i];
  for (int i = head.Count; i <= Sizes.LastIndex; i++) target.Cell[i] = Wrap(9 - source.Cell[i]);
}

[[gnu::noipa]] void FinalDifference(DigitRegister& reg, const DigitRegister& minuend) {
  for (int i = Sizes.LastIndex; i >= 1; i--) {
    int16_t cell = Wrap(minuend.Cell[i] - reg.Cell[i]);
    while (cell < 0) {
      cell = Wrap(cell + 10);
      reg.Cell[i - 1] = Wrap(reg.Cell[i - 1] + 1);
    }
    while (cell > 9) {
      cell = Wrap(cell - 10);
      reg.Cell[i - 1] = Wrap(reg.Cell[i - 1] - 1);
    }
    reg.Cell[i] = cell;
  }
}

}  // namespace frozen

// Acc := numerator/d - (ratio) (numerator/(d+2) - ...), down to d = 3, then
// divided once more by the ratio, given as `passes` divisions by `ratio`.
void HornerSeries(const LeadingDigits& numerator, int16_t topDivisor, int16_t ratio, int passes) {
  int16_t divisor = topDivisor;
  frozen::LoadQuotient(Acc, numerator, divisor);
  for (int p = 0; p < passes; p++) frozen::DivideBy(Acc, ratio);
  while (divisor > 3) {
    divisor = static_cast<int16_t>(divisor - 2);
    frozen::LoadQuotient(Term, numerator, divisor);
    frozen::SubtractFrom(Acc, Term);
    for (int p = 0; p < passes; p++) frozen::DivideBy(Acc, ratio);
  }
}

}  // namespace

void LiteralComputePi() {
  using engine::Four, engine::HeadThree, engine::HeadThreeOne, engine::ThreePointTwo;
  HornerSeries(ThreePointTwo, Sizes.TopDivisor5, 25, 1);
  // Acc is below 0.05 here, so its cells 0 and 1 are 0 and the nines'
  // complement under the head 3, 1 is 3.2 - Acc, less one unit in the last place.
  frozen::ComplementFrom(Arc5, Acc, HeadThreeOne);

  HornerSeries(Four, Sizes.TopDivisor239, 239, 2);
  // Acc is below 0.0001: cell 0 is 0, and 3.999... - Acc stands for 4 - Acc.
  frozen::ComplementFrom(Acc, Acc, HeadThree);
  frozen::DivideBy(Acc, 239);

  frozen::FinalDifference(Acc, Arc5);
}

void LiteralFinalDifference(DigitRegister& reg, const DigitRegister& minuend) {
  frozen::FinalDifference(reg, minuend);
}

}  // namespace testing_support
