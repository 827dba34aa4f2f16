// The five register operations, done literally: one pass over the cells,
// one quotient and one remainder of the same dividend per cell.
#include "engine/digit_register.h"

#include <algorithm>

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
// non-negative, as C++ truncates). All of it is arithmetic modulo 2^16, so
// the cells may first become the differences, minuend - subtrahend, and the
// borrows and carries then be handed on through them.
//
// Handed on one cell at a time, from LastIndex down, each cell waits for the
// one after it. Where every difference is small, they are handed on instead
// in rounds over the whole register at once, each cell giving the floor of
// itself over 10 to the cell before: each round leaves the value the same,
// and no cell comes near the 16-bit limits, so once a round leaves every cell
// a digit, these are the digits that one cell at a time would give (cells 1
// .. LastIndex as digits and what went past cell 1 are unique for the value).
// A borrow running through a long run of zeros takes a round a cell, so
// after a few rounds the rest is handed on one cell at a time.
namespace {
constexpr int SmallDifference = 1000;  // the rounds' cells stay within 1100
constexpr int MaxRounds = 8;

int16_t Tens(int16_t cell) {  // floor(cell / 10), for |cell| up to 1100
  return Wrap(static_cast<uint16_t>(cell + 1100) / 10 - 110);
}

// Cells 1 .. last := the differences; whether every one is small.
bool TakeDifferences(int16_t* cell, const int16_t* minuend, int last) {
  uint16_t widest = 0;  // of cell + SmallDifference, read unsigned
  for (int i = 1; i <= last; i++) {
    cell[i] = Wrap(minuend[i] - cell[i]);
    widest = std::max(widest, static_cast<uint16_t>(cell[i] + SmallDifference));
  }
  return widest <= 2 * SmallDifference;
}

// One round over cells 1 .. last; returns whether every cell is now a digit,
// and adds to `passed` what went past cell 1.
bool HandOnRound(int16_t* cell, int last, int& passed) {
  passed += Tens(cell[1]);
  uint16_t largest = 0;  // of the cells read unsigned: a digit is at most 9
  for (int i = 1; i < last; i++) {
    cell[i] = Wrap(cell[i] - 10 * Tens(cell[i]) + Tens(cell[i + 1]));
    largest = std::max(largest, static_cast<uint16_t>(cell[i]));
  }
  cell[last] = Wrap(cell[last] - 10 * Tens(cell[last]));
  return std::max(largest, static_cast<uint16_t>(cell[last])) <= 9;
}

// Cell by cell from last down; returns what went past cell 1.
int HandOnOneByOne(int16_t* cell, int last) {
  int tens = 0;  // of cell i + 1
  for (int i = last; i >= 1; i--) {
    int value = Wrap(cell[i] + tens);
    tens = (value + 32770) / 10 - 3277;  // floor(value / 10), for any 16-bit cell
    cell[i] = static_cast<int16_t>(value - 10 * tens);
  }
  return tens;
}
}  // namespace

void FinalDifference(DigitRegister& reg, const DigitRegister& minuend) {
  const int last = Sizes.LastIndex;
  if (last < 1) return;
  int passed = 0;
  bool digits = false;
  if (TakeDifferences(reg.Cell, minuend.Cell, last)) {
    for (int round = 0; round < MaxRounds && !digits; round++)
      digits = HandOnRound(reg.Cell, last, passed);
  }
  if (!digits) passed += HandOnOneByOne(reg.Cell, last);
  reg.Cell[0] = Wrap(reg.Cell[0] - passed);
}

}  // namespace engine
