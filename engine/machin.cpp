// Machin's formula, pi = 16 arctan(1/5) - 4 arctan(1/239), each series summed
// from its last term back to its first (Horner's scheme):
//   16 arctan(1/5)  = 3.2 - (1/25) (3.2/3 - (1/25) (3.2/5 - ...))
//   4 arctan(1/239) = (1/239) (4 - (1/239^2) (4/3 - (1/239^2) (4/5 - ...)))
// Division by 239^2 = 57121, outside 16 bits, is two divisions by 239.
//
// The Horner steps, nearly all of the work, run fused and many at a time
// (horner_lanes.h), each series from an Acc of zeros and with its closing
// steps done as its cells come out, with the same cells as the register
// operations would leave.
#include "engine/digit_register.h"
#include "engine/horner_lanes.h"

namespace engine {

namespace {

EnginePath Chosen() {
#if defined(__aarch64__)
  return EnginePath::Neon;  // every AArch64 CPU has NEON
#else
  static const EnginePath best = lanes::Avx2Available() ? EnginePath::Avx2 : EnginePath::Baseline;
  return best;
#endif
}

// One series and its closing steps:
//   Acc := numerator/top - ratio (numerator/(top-2) - ratio (... numerator/3)),
// with ratio 1/25 or 1/239^2, and then divided once more by the ratio; then
// target := head, 9 - Acc (ComplementFrom), and target := target / 239
// (DivideBy) when DivideBy239 is set. The vector paths do the closing steps
// as the cells come out of the last step of the series; the scalar path
// does them as the register operations, with the same cells.
struct Series {
  const LeadingDigits& Numerator;
  int16_t Top;
  bool By239Twice;
  DigitRegister& Target;
  const LeadingDigits& Head;
  bool DivideBy239;
};

// Acc is below 0.05 after the first series, so its cells 0 and 1 are 0 and
// the nines' complement under the head 3, 1 is 3.2 - Acc, less one unit in
// the last place: Arc5 := 3.1999... - Acc.
Series Series5() {
  return {ThreePointTwo, Sizes.TopDivisor5, false, Arc5, HeadThreeOne, false};
}
// Acc is below 0.0001 after the second: cell 0 is 0, and 3.999... - Acc
// stands for 4 - Acc; and then the factor 1/239 taken out of the series.
Series Series239() {
  return {Four, Sizes.TopDivisor239, true, Acc, HeadThree, true};
}

lanes::StepRun StepsOf(const Series& series) {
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
                      .HeadCount = series.Head.Count,
                      .DivideBy239 = series.DivideBy239}};
}

int VectorsFor(EnginePath path, const Series& series) {
  if (series.Top < 3) return 0;
  switch (path) {
    case EnginePath::Scalar:
      return 0;
    case EnginePath::Baseline:
      return lanes::BaselineVectors(StepsOf(series));
    case EnginePath::Avx2:
      return lanes::Avx2Vectors(StepsOf(series));
    case EnginePath::Neon:
      return lanes::NeonVectors(StepsOf(series));
  }
  return 0;
}

bool RunLanes(const lanes::StepRun& run, EnginePath path, int vectors) {
  switch (path) {
    case EnginePath::Scalar:
      return false;
    case EnginePath::Baseline:
      return lanes::RunBaseline(run, vectors);
    case EnginePath::Avx2:
      return lanes::RunAvx2(run, vectors);
    case EnginePath::Neon:
      return lanes::RunNeon(run, vectors);
  }
  return false;
}

void SumSeries(const Series& series, EnginePath path, int vectors) {
  lanes::StepRun run = StepsOf(series);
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
    lanes::RunScalar(run);
  }
  ComplementFrom(series.Target, Acc, series.Head);
  if (series.DivideBy239) DivideBy(series.Target, 239);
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
    case EnginePath::Neon:
#if defined(__aarch64__)
      return true;
#else
      return false;
#endif
  }
  return false;
}

EnginePath ChosenPath() {
  return Chosen();
}

const char* PathName(EnginePath path) {
  switch (path) {
    case EnginePath::Scalar:
      return "scalar";
    case EnginePath::Baseline:
      return "baseline x86-64";
    case EnginePath::Avx2:
      return "AVX2";
    case EnginePath::Neon:
      return "NEON";
  }
  return "?";
}

int LanesPerVector(EnginePath path) {
  switch (path) {
    case EnginePath::Scalar:
      return 1;
    case EnginePath::Baseline:
      return 8;
    case EnginePath::Avx2:
      return 16;
    case EnginePath::Neon:
      return 8;
  }
  return 1;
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
  ComputePiOn(Chosen());
}

}  // namespace engine
