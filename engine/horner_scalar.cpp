// The scalar row: the Horner steps of a series one after another, each in
// one fused pass, on every CPU and for every register.
#include "engine/paths.h"

namespace engine {

namespace {

bool Always() {
  return true;
}

// One fused pass a step: the quotient digit of the term, the cell-wise
// subtraction and the division by the ratio, all at cell i before cell i + 1.
void FusedSteps(const StepRun& run, int16_t first, int steps) {
  int16_t* acc = run.Acc.Cell;
  for (int step = 0; step < steps; step++) {
    int16_t d = static_cast<int16_t>(first - 2 * step);
    int16_t rq = 0, r1 = 0, r2 = 0;
    for (int i = 0; i <= run.Last; i++) {
      int16_t digit = i < run.Numerator.Count ? run.Numerator.Digit[i] : int16_t{0};
      int16_t x = static_cast<int16_t>(rq * 10 + digit);
      int16_t term = static_cast<int16_t>(x / d);
      rq = static_cast<int16_t>(x % d);
      int16_t y = static_cast<int16_t>(r1 * 10 + term - acc[i]);
      if (run.By239Twice) {
        int16_t q = static_cast<int16_t>(y / 239);
        r1 = static_cast<int16_t>(y % 239);
        int16_t z = static_cast<int16_t>(r2 * 10 + q);
        acc[i] = static_cast<int16_t>(z / 239);
        r2 = static_cast<int16_t>(z % 239);
      } else {
        acc[i] = static_cast<int16_t>(y / 25);
        r1 = static_cast<int16_t>(y % 25);
      }
    }
  }
}

// The first step, from an Acc of zeros, and the closing are the register
// operations themselves, which also write the fixed leading cells of a
// register too short to hold them; the steps between are fused.
bool RunScalar(const StepRun& run) {
  const int16_t ratio = run.By239Twice ? 239 : 25;
  LoadQuotient(run.Acc, run.Numerator, run.First);
  DivideBy(run.Acc, ratio);
  if (run.By239Twice) DivideBy(run.Acc, ratio);
  FusedSteps(run, static_cast<int16_t>(run.First - 2), run.Steps - 1);
  ComplementFrom(run.Target, run.Acc, run.Head);
  if (run.By239Twice) DivideBy(run.Target, 239);
  return true;
}

}  // namespace

extern const PathRow ScalarRow = {
    .Name = "scalar", .Lanes = 1, .Available = Always, .Run = RunScalar};

}  // namespace engine
