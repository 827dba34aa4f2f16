// Machin's formula, pi = 16 arctan(1/5) - 4 arctan(1/239), each series summed
// from its last term back to its first (Horner's scheme):
//   16 arctan(1/5)  = 3.2 - (1/25) (3.2/3 - (1/25) (3.2/5 - ...))
//   4 arctan(1/239) = (1/239) (4 - (1/239^2) (4/3 - (1/239^2) (4/5 - ...)))
// Division by 239^2 = 57121, outside 16 bits, is two divisions by 239.
//
// The set-up and closing steps are the register operations themselves; the
// Horner steps in between, nearly all of the work, run fused and many at a
// time (horner_lanes.h), with the same cells as a result.
#include "engine/digit_register.h"
#include "engine/horner_lanes.h"

namespace engine {

namespace {

EnginePath Chosen() {
  static const EnginePath best = lanes::Avx2Available() ? EnginePath::Avx2 : EnginePath::Baseline;
  return best;
}

// Acc := numerator/top - ratio (numerator/(top-2) - ratio (... numerator/3)),
// with ratio 1/25 or 1/239^2, and then divided once more by the ratio.
void SumSeries(const LeadingDigits& numerator, int16_t top, bool by239Twice, EnginePath path) {
  lanes::StepRun run = {.Acc = Acc.Cell,
                        .Last = Sizes.LastIndex,
                        .First = top,
                        .Steps = (top - 3) / 2 + 1,
                        .Digit0 = numerator.Digit[0],
                        .Digit1 = numerator.Count > 1 ? numerator.Digit[1] : int16_t{0},
                        .By239Twice = by239Twice};
  if (top >= 3 && ((path == EnginePath::Avx2 && lanes::RunAvx2(run)) ||
                   (path == EnginePath::Baseline && lanes::RunBaseline(run)))) {
    return;
  }
  // The scalar path: the first step as the register operations, then the rest fused.
  LoadQuotient(Acc, numerator, top);
  DivideBy(Acc, by239Twice ? 239 : 25);
  if (by239Twice) DivideBy(Acc, 239);
  if (top <= 3) return;
  run.First = static_cast<int16_t>(top - 2);
  run.Steps = (top - 3) / 2;
  lanes::RunScalar(run);
}

}  // namespace

namespace lanes {

// One fused pass a step: the quotient digit of the term, the cell-wise
// subtraction and the division by the ratio, all at cell i before cell i + 1.
void RunScalar(const StepRun& run) {
  for (int step = 0; step < run.Steps; step++) {
    int16_t d = static_cast<int16_t>(run.First - 2 * step);
    int16_t rq = 0, r1 = 0, r2 = 0;
    for (int i = 0; i <= run.Last; i++) {
      int16_t x = static_cast<int16_t>(rq * 10 + (i == 0 ? run.Digit0 : i == 1 ? run.Digit1 : 0));
      int16_t term = static_cast<int16_t>(x / d);
      rq = static_cast<int16_t>(x % d);
      int16_t y = static_cast<int16_t>(r1 * 10 + term - run.Acc[i]);
      if (run.By239Twice) {
        int16_t q = static_cast<int16_t>(y / 239);
        r1 = static_cast<int16_t>(y % 239);
        int16_t z = static_cast<int16_t>(r2 * 10 + q);
        run.Acc[i] = static_cast<int16_t>(z / 239);
        r2 = static_cast<int16_t>(z % 239);
      } else {
        run.Acc[i] = static_cast<int16_t>(y / 25);
        r1 = static_cast<int16_t>(y % 25);
      }
    }
  }
}

}  // namespace lanes

bool PathAvailable(EnginePath path) {
  switch (path) {
    case EnginePath::Scalar:
      return true;
    case EnginePath::Baseline:
#if defined(__SSE2__)
      return true;
#else
      return false;
#endif
    case EnginePath::Avx2:
      return lanes::Avx2Available();
  }
  return false;
}

void ComputePiOn(EnginePath path) {
  SumSeries(ThreePointTwo, Sizes.TopDivisor5, false, path);
  // Acc is below 0.05 here, so its cells 0 and 1 are 0 and the nines'
  // complement under the head 3, 1 is 3.2 - Acc, less one unit in the last place.
  ComplementFrom(Arc5, Acc, HeadThreeOne);

  SumSeries(Four, Sizes.TopDivisor239, true, path);
  // Acc is below 0.0001: cell 0 is 0, and 3.999... - Acc stands for 4 - Acc.
  ComplementFrom(Acc, Acc, HeadThree);
  DivideBy(Acc, 239);

  FinalDifference(Acc, Arc5);
}

void ComputePi() {
  ComputePiOn(Chosen());
}

}  // namespace engine
