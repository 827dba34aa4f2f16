// The scalar row: the Horner steps of a series one after another, each in
// one fused pass, on every CPU and for every register.
#include "engine/paths.h"

namespace engine {

namespace {

bool Always() {
  return true;
}

// What a fused pass carries from one cell to the next: the remainders of the
// term's division and of the division (or two) by the ratio.
struct Remainders {
  int16_t Term, First, Second;
};

// One cell of a fused step: the quotient digit of the term, the cell-wise
// subtraction and the division by the ratio, as the register operations do
// them one after another.
template <bool By239Twice>
inline void StepCell(int16_t digit, int16_t d, int16_t& cell, Remainders& r) {
  int16_t x = static_cast<int16_t>(r.Term * 10 + digit);
  int16_t term = static_cast<int16_t>(x / d);
  r.Term = static_cast<int16_t>(x % d);
  int16_t y = static_cast<int16_t>(r.First * 10 + term - cell);
  if constexpr (By239Twice) {
    int16_t q = static_cast<int16_t>(y / 239);
    r.First = static_cast<int16_t>(y % 239);
    int16_t z = static_cast<int16_t>(r.Second * 10 + q);
    cell = static_cast<int16_t>(z / 239);
    r.Second = static_cast<int16_t>(z % 239);
  } else {
    cell = static_cast<int16_t>(y / 25);
    r.First = static_cast<int16_t>(y % 25);
  }
}

// The cells from `cell` to `last` of a step, where the numerator's digits are
// zeros: nearly all of the work. Out of line, so that on a 386, with its
// seven registers, the loop has them all to itself.
template <bool By239Twice>
[[gnu::noinline]] void ZeroDigitCells(int16_t* cell, const int16_t* last, int16_t d, Remainders r) {
  for (; cell <= last; cell++) StepCell<By239Twice>(0, d, *cell, r);
}

// One fused pass a step, all of a cell before the next: the numerator's
// leading cells (one or two) first, then the rest. Neither the numerator's
// length nor the series' ratio is looked at cell by cell.
template <bool By239Twice>
void FusedSteps(const StepRun& run, int16_t first, int steps) {
  int16_t* acc = run.Acc.Cell;
  const int head = run.Numerator.Count <= run.Last ? run.Numerator.Count : run.Last + 1;
  for (int step = 0; step < steps; step++) {
    const int16_t d = static_cast<int16_t>(first - 2 * step);
    Remainders r = {0, 0, 0};
    for (int i = 0; i < head; i++) StepCell<By239Twice>(run.Numerator.Digit[i], d, acc[i], r);
    ZeroDigitCells<By239Twice>(acc + head, acc + run.Last, d, r);
  }
}

// The first step, from an Acc of zeros, and the closing are the register
// operations themselves, which also write the fixed leading cells of a
// register too short to hold them; the steps between are fused.
bool RunScalar(const StepRun& run) {
  const int16_t ratio = run.By239Twice ? 239 : 25;
  const int16_t next = static_cast<int16_t>(run.First - 2);
  LoadQuotient(run.Acc, run.Numerator, run.First);
  DivideBy(run.Acc, ratio);
  if (run.By239Twice) {
    DivideBy(run.Acc, ratio);
    FusedSteps<true>(run, next, run.Steps - 1);
  } else {
    FusedSteps<false>(run, next, run.Steps - 1);
  }
  ComplementFrom(run.Target, run.Acc, run.Head);
  if (run.By239Twice) DivideBy(run.Target, 239);
  return true;
}

}  // namespace

extern const PathRow ScalarRow = {
    .Name = "scalar", .Lanes = 1, .Available = Always, .Run = RunScalar};

}  // namespace engine
