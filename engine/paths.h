// Internal to the engine, its tests and the bench: the ways of summing a
// series, one row of a table for each, and the record of a series that the
// rows run.
#pragma once

#include <cstdint>

#include "engine/digit_register.h"

// The lanes this build compiles. AVX-512 and AVX2: where the build compiles
// engine/horner_avx512.cpp or engine/horner_avx2.cpp for its instruction set
// and says so (MACHIN_AVX512_LANES, MACHIN_AVX2_LANES). SSE2: on
// x86-64, and on WebAssembly's SIMD128 through its SSE2 header (where the
// web build says so for the files compiled without it). NEON: on AArch64. A
// build with none of them has the scalar row alone.
#if !defined(MACHIN_SSE2_LANES) && defined(__SSE2__) && \
    (defined(__x86_64__) || defined(__wasm_simd128__))
#define MACHIN_SSE2_LANES 1
#endif
#if defined(__aarch64__) && defined(__ARM_NEON)
#define MACHIN_NEON_LANES 1
#endif

namespace engine {

// A whole series and its closing: Steps Horner steps with the divisors First,
// First - 2, ..., 3 over cells 0 .. Last, the first from an Acc of zeros,
//   Acc := Numerator/First - ratio (Numerator/(First-2) - ratio (...)),
// and then Target := Head, 9 - Acc (ComplementFrom), and for the 239 series
// Target := Target / 239 (DivideBy). Acc keeps the series' value unless it is
// the target.
struct StepRun {
  DigitRegister& Acc;
  int Last;  // Sizes.LastIndex, which the register operations take
  int16_t First;
  int Steps;  // at least 1: the first step is taken whatever First is
  const LeadingDigits& Numerator;
  // Ratio 239^2, as two divisions by 239, with the factor 1/239 taken out of
  // the series and applied at its close; else ratio 25.
  bool By239Twice;
  DigitRegister& Target;
  const LeadingDigits& Head;
};

// One way of summing a series. Run sums the whole series of the record with
// its closing, leaving the same cells as the register operations would, and
// returns true; or it leaves the registers alone and returns false, when the
// register is too short for its narrowest chain. The scalar row takes every
// series. Run may be called only where Available says the CPU has the row.
struct PathRow {
  const char* Name;
  int Lanes;            // steps that one vector takes at once; 1 for the scalar row
  bool (*Available)();  // whether this CPU has the instruction set
  bool (*Run)(const StepRun& run);
};

// The rows, each defined by its own file where the build compiles it.
#if defined(MACHIN_AVX512_LANES)
extern const PathRow Avx512Row;  // 16-bit lanes of AVX-512BW
#endif
#if defined(MACHIN_AVX2_LANES)
extern const PathRow Avx2Row;  // 16-bit lanes of AVX2
#endif
#if defined(MACHIN_SSE2_LANES)
extern const PathRow BaselineRow;  // 16-bit lanes of SSE2, the baseline of x86-64
#endif
#if defined(MACHIN_NEON_LANES)
extern const PathRow NeonRow;  // 16-bit lanes of AArch64's NEON
#endif
extern const PathRow ScalarRow;  // one fused pass a step, on every CPU

// A list of rows in the order they are tried.
constexpr int MaxPaths = 4;
struct PathList {
  const PathRow* Row[MaxPaths];
  int Count;
};

// The rows this build compiles, the fastest first and the scalar row last.
extern const PathList BuiltPaths;
// Those of a list that this CPU has, in the same order.
PathList AvailablePaths(const PathList& paths);
// Those of BuiltPaths that this CPU has: ComputePi's, chosen at its first call.
const PathList& ChosenPaths();

// The widest chain of vectors that the lanes are built for.
constexpr int MaxChainVectors = 6;

// A test hook: when not 0, the lanes run every series on a chain of this
// many vectors in place of their own choice, and refuse a series whose
// register is too short for it (or a count above MaxChainVectors).
// ComputePi never sets it.
extern int ForcedChainVectors;

#if defined(MACHIN_AVX512_LANES)
// What an x86-64 CPU reports that the AVX-512 row needs: CPUID's feature
// bits, and the register states that the system saves (XCR0, read by XGETBV
// where the system has enabled it; else 0).
struct CpuReport {
  uint32_t Leaf1Ecx;     // OSXSAVE, bit 27: XGETBV is enabled
  uint32_t Leaf7Ebx;     // AVX512F, bit 16; AVX512BW, bit 30
  uint64_t SavedStates;  // XMM, YMM, opmask and both halves of ZMM: bits 1, 2, 5, 6, 7
};
// Whether a CPU that reports this runs the AVX-512 lanes: it has AVX512F and
// AVX512BW, and the system saves every register they use.
bool Avx512Usable(const CpuReport& report);
// The row's Available: Avx512Usable of this CPU's report, or of
// ForcedCpuReport. Compiled for every x86-64, unlike the lanes' own file.
bool Avx512Available();
// A test hook: when not null, the AVX-512 row takes this for the CPU's
// report. ComputePi never sets it.
extern const CpuReport* ForcedCpuReport;
#endif

}  // namespace engine
