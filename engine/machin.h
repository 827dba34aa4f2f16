// Machin's formula on the registers: the sizes of a pass of N places, pi's
// decimals left in Acc, and the retry that keeps every digit shown pi's own.
#pragma once

#include <cstdint>

#include "engine/digit_register.h"

namespace engine {

struct StepRun;   // engine/paths.h
struct PathList;  // engine/paths.h

// The work is carried this many cells beyond the N places that are shown.
constexpr int16_t GuardCells = 2;
// The most places whose pass fits the registers.
constexpr int16_t MaxPlaces = MaxLastIndex - GuardCells;

// Sets LastIndex and the two series lengths derived from it, in 16-bit
// arithmetic; LastIndex must not exceed MaxLastIndex.
void DeriveSizes(int16_t lastIndex);
// The sizes of a pass of n places: N, and LastIndex n + GuardCells with the
// series lengths; n must not exceed MaxPlaces.
void SetUpPass(int16_t n);

// Leaves pi's decimals in Acc cells 1 .. LastIndex, from the sizes in Sizes,
// each series summed by the fastest of this CPU's paths that takes it.
void ComputePi();

// Whether the first n decimals in Acc are certain: the value computed differs
// from pi by less than two units of cell LastIndex, so they are unless the
// guard cells n+1 .. LastIndex, read as one number, lie within two units of
// a carry or a borrow.
bool ShownDigitsCertain(int16_t n);

// Computes pi for the sizes of the pass, and again with two more guard cells
// at a time while the N digits to be shown are uncertain and the registers
// have room; the sizes then describe the last computation.
void ComputeShownDigits();

// For the tests and the bench, which run the rows one by one: the two
// series of the pass, from Sizes (16 arctan(1/5) into Arc5, and
// 4 arctan(1/239) into Acc), and ComputePi with each series summed on the
// first row of `paths` that takes it (none: the series is left undone).
StepRun Series5();
StepRun Series239();
void ComputePiOn(const PathList& paths);

}  // namespace engine
