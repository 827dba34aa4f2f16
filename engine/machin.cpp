// Machin's formula, pi = 16 arctan(1/5) - 4 arctan(1/239), each series summed
// from its last term back to its first (Horner's scheme):
//   16 arctan(1/5)  = 3.2 - (1/25) (3.2/3 - (1/25) (3.2/5 - ...))
//   4 arctan(1/239) = (1/239) (4 - (1/239^2) (4/3 - (1/239^2) (4/5 - ...)))
// Division by 239^2 = 57121, outside 16 bits, is two divisions by 239.
//
// The Horner steps are nearly all of the work. Each series, from an Acc of
// zeros and with its closing, is summed by the first row of the table of
// paths (engine/paths.h) that takes it: the lanes run its steps fused and
// many at a time, and do the closing as the cells come out of the last step;
// every row leaves the same cells as the register operations would.
#include "engine/machin.h"

#include "engine/digit_register.h"
#include "engine/paths.h"

namespace engine {

namespace {

int16_t Wrap(int value) {
  return static_cast<int16_t>(value);
}

// A series from the divisor top down to 3, or the first step alone when top
// is 3 or less.
StepRun SeriesFrom(int16_t top, const LeadingDigits& numerator, bool by239Twice,
                   DigitRegister& target, const LeadingDigits& head) {
  return {.Acc = Acc,
          .Last = Sizes.LastIndex,
          .First = top,
          .Steps = top > 3 ? (top - 3) / 2 + 1 : 1,
          .Numerator = numerator,
          .By239Twice = by239Twice,
          .Target = target,
          .Head = head};
}

void SumSeries(const StepRun& series, const PathList& paths) {
  for (int p = 0; p < paths.Count; p++) {
    if (paths.Row[p]->Run(series)) return;
  }
}

}  // namespace

// Acc is below 0.05 after the first series, so its cells 0 and 1 are 0 and
// the nines' complement under the head 3, 1 is 3.2 - Acc, less one unit in
// the last place: Arc5 := 3.1999... - Acc.
StepRun Series5() {
  return SeriesFrom(Sizes.TopDivisor5, ThreePointTwo, false, Arc5, HeadThreeOne);
}
// Acc is below 0.0001 after the second: cell 0 is 0, and 3.999... - Acc
// stands for 4 - Acc; and then the factor 1/239 taken out of the series.
StepRun Series239() {
  return SeriesFrom(Sizes.TopDivisor239, Four, true, Acc, HeadThree);
}

void DeriveSizes(int16_t lastIndex) {
  Sizes.LastIndex = lastIndex;
  Sizes.TopDivisor5 = Wrap(Wrap(Wrap(lastIndex * 3) / 8) * 4 + 3);
  Sizes.TopDivisor239 = Wrap(Sizes.TopDivisor5 / 14 * 4 + 3);
}

void SetUpPass(int16_t n) {
  Sizes.N = n;
  DeriveSizes(Wrap(n + GuardCells));
}

void ComputePiOn(const PathList& paths) {
  SumSeries(Series5(), paths);
  SumSeries(Series239(), paths);
  FinalDifference(Acc, Arc5);
}

void ComputePi() {
  ComputePiOn(ChosenPaths());
}

bool ShownDigitsCertain(int16_t n) {
  if (n < 1 || n >= Sizes.LastIndex) return true;
  bool nearCarry = true, nearBorrow = true;
  for (int i = n + 1; i < Sizes.LastIndex; i++) {
    nearBorrow = nearBorrow && Acc.Cell[i] == 0;
    nearCarry = nearCarry && Acc.Cell[i] == 9;
  }
  int16_t last = Acc.Cell[Sizes.LastIndex];
  return !(nearBorrow && last <= 1) && !(nearCarry && last >= 8);
}

void ComputeShownDigits() {
  constexpr int16_t more = 2;  // guard cells added at each retry
  ComputePi();
  while (!ShownDigitsCertain(Sizes.N) && Sizes.LastIndex <= MaxLastIndex - more) {
    DeriveSizes(Wrap(Sizes.LastIndex + more));
    ComputePi();
  }
}

}  // namespace engine
