// The pi engine: fixed-point decimal registers of 16-bit cells, their five
// whole-register operations, and Machin's formula evaluated on them.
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

// The sizes of a pass, written by the driver and read by the engine and the
// listing. Every operation works on cells 0 .. LastIndex.
struct PassSizes {
  int16_t N;              // decimal places asked for
  int16_t LastIndex;      // N + 2 guard cells, or more when digits are retried
  int16_t TopDivisor5;    // first divisor of the arctan(1/5) series
  int16_t TopDivisor239;  // first divisor of the arctan(1/239) series
};
extern PassSizes Sizes;

// Sets LastIndex and the two series lengths derived from it, in 16-bit
// arithmetic; LastIndex must not exceed MaxLastIndex.
void DeriveSizes(int16_t lastIndex);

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

// Leaves pi's decimals in Acc cells 1 .. LastIndex, from the sizes in Sizes,
// on the fastest path this CPU has.
void ComputePi();

// The ways of running the Horner steps; every one leaves the same cells.
enum class EnginePath {
  Scalar,    // one fused pass a step
  Baseline,  // 16-bit vector lanes of the baseline x86-64 instruction set
  Avx2,      // 16-bit vector lanes of AVX2
  Neon,      // 16-bit vector lanes of AArch64's NEON
};
bool PathAvailable(EnginePath path);
EnginePath ChosenPath();  // the path ComputePi takes on this CPU
const char* PathName(EnginePath path);
// The vector paths run each series on a chain of steps, some vectors of
// LanesPerVector lanes long; each picks the width that serves the sizes best
// unless it is given one (0: its own choice; a width too long for the
// register, or the scalar path, runs the series scalar).
struct ChainWidths {
  int Series5 = 0;    // vectors in the chain of the arctan(1/5) series
  int Series239 = 0;  // of the arctan(1/239) series
};
constexpr int MaxChainVectors = 6;
int LanesPerVector(EnginePath path);
ChainWidths ChosenWidths(EnginePath path);  // for Sizes; 0 for a series run scalar
void ComputePiOn(EnginePath path, ChainWidths widths = {});

// Whether the first n decimals in Acc are certain: the value computed differs
// from pi by less than two units of cell LastIndex, so they are unless the
// guard cells n+1 .. LastIndex, read as one number, lie within two units of
// a carry or a borrow.
bool ShownDigitsCertain(int16_t n);

}  // namespace engine
