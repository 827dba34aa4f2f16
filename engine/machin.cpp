// Machin's formula, pi = 16 arctan(1/5) - 4 arctan(1/239), each series summed
// from its last term back to its first (Horner's scheme):
//   16 arctan(1/5)  = 3.2 - (1/25) (3.2/3 - (1/25) (3.2/5 - ...))
//   4 arctan(1/239) = (1/239) (4 - (1/239^2) (4/3 - (1/239^2) (4/5 - ...)))
// Division by 239^2 = 57121, outside 16 bits, is two divisions by 239.
//
// The Horner steps, nearly all of the work, run fused and many at a time on
// the path that the table of paths gives (engine/paths.h), each series from
// an Acc of zeros and with its closing steps done as its cells come out,
// with the same cells as the register operations would leave.
#include "engine/machin.h"

#include "engine/digit_register.h"
#include "engine/paths.h"

namespace engine {

namespace {

int16_t Wrap(int value) {
  return static_cast<int16_t>(value);
}

// One series and its closing steps:
//   Acc := numerator/top - ratio (numerator/(top-2) - ratio (... numerator/3)),
// with ratio 1/25 or 1/239^2, and then divided once more by the ratio; then
// target := head, 9 - Acc (ComplementFrom), and for the 239 series
// target := target / 239 (DivideBy). The vector paths do the closing steps
// as the cells come out of the last step of the series; the scalar path
// does them as the register operations, with the same cells.
struct Series {
  const LeadingDigits& Numerator;
  int16_t Top;
  bool By239Twice;
  DigitRegister& Target;
  const LeadingDigits& Head;
};

// Acc is below 0.05 after the first series, so its cells 0 and 1 are 0 and
// the nines' complement under the head 3, 1 is 3.2 - Acc, less one unit in
// the last place: Arc5 := 3.1999... - Acc.
Series Series5() {
  return {ThreePointTwo, Sizes.TopDivisor5, false, Arc5, HeadThreeOne};
}
// Acc is below 0.0001 after the second: cell 0 is 0, and 3.999... - Acc
// stands for 4 - Acc; and then the factor 1/239 taken out of the series.
Series Series239() {
  return {Four, Sizes.TopDivisor239, true, Acc, HeadThree};
}

StepRun StepsOf(const Series& series) {
  const LeadingDigits& numerator = series.Numerator;
  return {.Acc = Acc.Cell,
          .Last = Sizes.LastIndex,
          .First = series.Top,
          .Steps = (series.Top - 3) / 2 + 1,
          .Digit0 = numerator.Digit[0],
          .Digit1 = numerator.Count > 1 ? numerator.Digit[1] : int16_t{0},
          .By239Twice = series.By239Twice,
          .Closing = {.Target = series.Target.Cell,
                      .Head = {series.Head.Digit[0], series.Head.Digit[1]},
                      .HeadCount = series.Head.Count}};
}

// The vectors that the path's chain takes for the series; 0 runs it scalar.
int VectorsFor(EnginePath path, const Series& series) {
  const PathRow& row = *Paths[static_cast<int>(path)];
  if (series.Top < 3 || row.Vectors == nullptr || !row.Available()) return 0;
  return row.Vectors(StepsOf(series));
}

// A register too short for the path's narrowest chain goes to the next
// slower path with lanes, on its own choice of chain (AVX2's narrowest
// chain needs 17 cells, the baseline's 9), and at the last to the scalar
// path.
bool RunLanes(const StepRun& run, EnginePath path, int vectors) {
  for (int p = static_cast<int>(path); p > static_cast<int>(EnginePath::Scalar); p--) {
    const PathRow& row = *Paths[p];
    const int given = p == static_cast<int>(path) ? vectors : 0;
    if (row.Run != nullptr && row.Available() && row.Run(run, given)) return true;
  }
  return false;
}

void SumSeries(const Series& series, EnginePath path, int vectors) {
  StepRun run = StepsOf(series);
  if (series.Top >= 3 && RunLanes(run, path, vectors)) return;
  // The scalar path: the first step as the register operations, then the
  // rest fused, then the closing steps as the register operations.
  const int16_t ratio = series.By239Twice ? 239 : 25;
  LoadQuotient(Acc, series.Numerator, series.Top);
  DivideBy(Acc, ratio);
  if (series.By239Twice) DivideBy(Acc, ratio);
  if (series.Top > 3) {
    run.First = static_cast<int16_t>(series.Top - 2);
    run.Steps = (series.Top - 3) / 2;
    RunScalar(run);
  }
  ComplementFrom(series.Target, Acc, series.Head);
  if (series.By239Twice) DivideBy(series.Target, 239);
}

}  // namespace

void DeriveSizes(int16_t lastIndex) {
  Sizes.LastIndex = lastIndex;
  Sizes.TopDivisor5 = Wrap(Wrap(Wrap(lastIndex * 3) / 8) * 4 + 3);
  Sizes.TopDivisor239 = Wrap(Sizes.TopDivisor5 / 14 * 4 + 3);
}

void SetUpPass(int16_t n) {
  Sizes.N = n;
  DeriveSizes(Wrap(n + GuardCells));
}

ChainWidths ChosenWidths(EnginePath path) {
  return {VectorsFor(path, Series5()), VectorsFor(path, Series239())};
}

void ComputePiOn(EnginePath path, ChainWidths widths) {
  SumSeries(Series5(), path, widths.Series5);
  SumSeries(Series239(), path, widths.Series239);
  FinalDifference(Acc, Arc5);
}

void ComputePi() {
  ComputePiOn(ChosenPath());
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
