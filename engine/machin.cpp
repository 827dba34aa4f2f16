// Machin's formula, pi = 16 arctan(1/5) - 4 arctan(1/239), each series summed
// from its last term back to its first (Horner's scheme):
//   16 arctan(1/5)  = 3.2 - (1/25) (3.2/3 - (1/25) (3.2/5 - ...))
//   4 arctan(1/239) = (1/239) (4 - (1/239^2) (4/3 - (1/239^2) (4/5 - ...)))
// Division by 239^2 = 57121, outside 16 bits, is two divisions by 239.
#include "engine/digit_register.h"

namespace engine {

namespace {

// Acc := numerator/d - (ratio) (numerator/(d+2) - ...), down to d = 3, then
// divided once more by the ratio, given as `passes` divisions by `ratio`.
void HornerSeries(const LeadingDigits& numerator, int16_t topDivisor, int16_t ratio,
                  int passes) {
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

void ComputePi() {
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

}  // namespace engine
