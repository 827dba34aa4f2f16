// Machin's formula done literally: every Horner step is LoadQuotient into
// Term, SubtractFrom and one or two DivideBy passes over Acc.
#include "tests/support/literal_machin.h"

#include "engine/digit_register.h"

using namespace engine;

namespace testing_support {
namespace {

// Acc := numerator/d - (ratio) (numerator/(d+2) - ...), down to d = 3, then
// divided once more by the ratio, given as `passes` divisions by `ratio`.
void HornerSeries(const LeadingDigits& numerator, int16_t topDivisor, int16_t ratio, int passes) {
  int16_t divisor = topDivisor;
  LoadQuotient(Acc, numerator, divisor);
  for (int p = 0; p < passes; p++) DivideBy(Acc, ratio);
  while (divisor > 3) {
    divisor = static_cast<int16_t>(divisor - 2);
    LoadQuotient(Term, numerator, divisor);
    SubtractFrom(Acc, Term);
    for (int p = 0; p < passes; p++) DivideBy(Acc, ratio);
  }
}

}  // namespace

void LiteralComputePi() {
  HornerSeries(ThreePointTwo, Sizes.TopDivisor5, 25, 1);
  // Acc is below 0.05 here, so its cells 0 and 1 are 0 and the nines'
  // complement under the head 3, 1 is 3.2 - Acc, less one unit in the last place.
  ComplementFrom(Arc5, Acc, HeadThreeOne);

  HornerSeries(Four, Sizes.TopDivisor239, 239, 2);
  // Acc is below 0.0001: cell 0 is 0, and 3.999... - Acc stands for 4 - Acc.
  ComplementFrom(Acc, Acc, HeadThree);
  DivideBy(Acc, 239);

  FinalDifference(Acc, Arc5);
}

}  // namespace testing_support
