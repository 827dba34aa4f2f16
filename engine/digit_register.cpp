// The five register operations, done literally: one pass over the cells,
// one quotient and one remainder of the same dividend per cell.
#include "engine/digit_register.h"

namespace engine {

DigitRegister Term;
DigitRegister Acc;
DigitRegister Arc5;
PassSizes Sizes;

namespace {
int16_t Wrap(int value) {
  return static_cast<int16_t>(value);
}
}  // namespace

void LoadQuotient(DigitRegister& reg, const LeadingDigits& numerator, int16_t divisor) {
  int last = Sizes.LastIndex < numerator.Count - 1 ? numerator.Count - 1 : Sizes.LastIndex;
  int16_t remainder = 0;
  for (int i = 0; i <= last; i++) {
    int16_t dividend = Wrap(remainder * 10 + (i < numerator.Count ? numerator.Digit[i] : 0));
    reg.Cell[i] = Wrap(dividend / divisor);
    remainder = Wrap(dividend % divisor);
  }
}

void DivideBy(DigitRegister& reg, int16_t divisor) {
  int16_t remainder = 0;
  for (int i = 0; i <= Sizes.LastIndex; i++) {
    int16_t dividend = Wrap(remainder * 10 + reg.Cell[i]);
    reg.Cell[i] = Wrap(dividend / divisor);
    remainder = Wrap(dividend % divisor);
  }
}

void SubtractFrom(DigitRegister& reg, const DigitRegister& other) {
  for (int i = 0; i <= Sizes.LastIndex; i++) reg.Cell[i] = Wrap(other.Cell[i] - reg.Cell[i]);
}

void ComplementFrom(DigitRegister& target, const DigitRegister& source, const LeadingDigits& head) {
  for (int i = 0; i < head.Count; i++) target.Cell[i] = head.Digit[i];
  for (int i = head.Count; i <= Sizes.LastIndex; i++) target.Cell[i] = Wrap(9 - source.Cell[i]);
}

// Cell i - 1 still holds the subtrahend when cell i is done, so a borrow is
// taken by raising it and a carry handed on by lowering it. Adding 10 while
// the cell is negative, or taking 10 while it is above 9, n times in all, is
// one step by n, the floor of the cell over 10 (written for a dividend made
// non-negative, as C++ truncates); the change to cell i - 1 is kept in hand
// until that cell's turn, so that no cell waits on a store of the one before.
void FinalDifference(DigitRegister& reg, const DigitRegister& minuend) {
  int inHand = 0;  // what cell i + 1 adds to cell i, the subtrahend
  for (int i = Sizes.LastIndex; i >= 1; i--) {
    int cell = Wrap(minuend.Cell[i] - Wrap(reg.Cell[i] + inHand));
    int tens = (cell + 32770) / 10 - 3277;  // floor(cell / 10), for any 16-bit cell
    reg.Cell[i] = static_cast<int16_t>(cell - 10 * tens);
    inHand = -tens;
  }
  if (Sizes.LastIndex >= 1) reg.Cell[0] = Wrap(reg.Cell[0] + inHand);
}

}  // namespace engine
