// The pi engine's face: fixed-point decimal registers of 16-bit cells and
// their five whole-register operations; Machin's formula on them is
// engine/machin.h.
//
// Every value is a 16-bit signed integer. Division truncates toward zero and
// the remainder takes the sign of the dividend, as C++ does; a dividend is
// always remainder * 10 + cell with the remainder below the divisor, so it
// stays below 10 * divisor + 10 in magnitude, and the largest divisor
// (3243, for LastIndex 2160) keeps it below 32768.
#pragma once

#include <cstdint>

namespace engine {

constexpr int RegisterCells = 2161;  // cells 0 .. 2160
constexpr int16_t MaxLastIndex = RegisterCells - 1;

// Cell 0 holds the units, cell i the digit of weight 10^-i. Cells need not be
// proper digits between operations; the value is the weighted sum.
struct DigitRegister {
  int16_t Cell[RegisterCells];
};

extern DigitRegister Term;  // the current series term
extern DigitRegister Acc;   // the running Horner value; at the end, pi's decimals
extern DigitRegister Arc5;  // 16 arctan(1/5), from phase 1 to the final difference

// The sizes of a pass, set up by the driver (engine/machin.h) and read by
// the engine and the listing. Every operation works on cells 0 .. LastIndex.
struct PassSizes {
  int16_t N;              // decimal places asked for
  int16_t LastIndex;      // N + GuardCells, or more when digits are retried
  int16_t TopDivisor5;    // first divisor of the arctan(1/5) series
  int16_t TopDivisor239;  // first divisor of the arctan(1/239) series
};
extern PassSizes Sizes;

// The leading digits of a numerator (at cells 0, 1) or of a complement's head.
struct LeadingDigits {
  int16_t Digit[2];
  int16_t Count;
};
constexpr LeadingDigits ThreePointTwo = {{3, 2}, 2};  // 16/5
constexpr LeadingDigits Four = {{4, 0}, 1};
constexpr LeadingDigits HeadThreeOne = {{3, 1}, 2};  // 3.1999... stands for 3.2
constexpr LeadingDigits HeadThree = {{3, 0}, 1};     // 3.999... stands for 4

// reg := numerator / divisor, by long division; the numerator's own cells are
// worked out whatever LastIndex is.
void LoadQuotient(DigitRegister& reg, const LeadingDigits& numerator, int16_t divisor);
// reg := reg / divisor, truncated, in place.
void DivideBy(DigitRegister& reg, int16_t divisor);
// reg := other - reg, cell by cell, no borrows.
void SubtractFrom(DigitRegister& reg, const DigitRegister& other);
// target := head digits, then 9 - source cell for every further cell.
void ComplementFrom(DigitRegister& target, const DigitRegister& source, const LeadingDigits& head);
// reg := minuend - reg, brought into digits 0..9 from LastIndex down to cell 1.
void FinalDifference(DigitRegister& reg, const DigitRegister& minuend);

}  // namespace engine
