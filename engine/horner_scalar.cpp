// The scalar path: the Horner steps one after another, each in one fused
// pass, on every CPU.
#include "engine/paths.h"

namespace engine {

namespace {
bool Always() {
  return true;
}
}  // namespace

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

// No chain: ComputePi runs every series of this path through RunScalar.
extern const PathRow ScalarRow = {.Name = "scalar", .Lanes = 1, .Available = Always};

}  // namespace engine
