// Internal to the engine, its tests and the bench: the ways of running the
// Horner steps, one row of a table for each, and the record of a series that
// the rows run.
#pragma once

#include <cstdint>

namespace engine {

// A whole series: the steps with divisors First, First - 2, ..., 3 over cells
// 0 .. Last, the first from an Acc of zeros, each reading and writing acc.
struct StepRun {
  int16_t* Acc;
  int Last;
  int16_t First;
  int Steps;
  int16_t Digit0, Digit1;  // the numerator's digits at cells 0 and 1
  // Ratio 239^2, as two divisions by 239, with the factor 1/239 taken out of
  // the series and applied at its close; else ratio 25.
  bool By239Twice;
  // What is done with the series' result as its cells come out of the last
  // step, in ascending order, in place of the passes that would follow:
  // Target := the head's digits, then 9 - cell (ComplementFrom), and then,
  // for the 239 series, Target := Target / 239 (DivideBy). Acc keeps the
  // result unless it is the target.
  struct {
    int16_t* Target;
    int16_t Head[2];
    int HeadCount;
  } Closing;
};

// The widest chain of vectors that the lanes are built for.
constexpr int MaxChainVectors = 6;

// One way of running the steps. A vector path runs a series on a chain of
// `vectors` vectors of Lanes lanes, or of as many as serve it best when that
// is 0 (Vectors tells how many, 0 when none fits); Run returns false when the
// register is too short for the chain, and the caller then takes the scalar
// path. Built off its own instruction set, a row has its name alone: not
// available, no run.
struct PathRow {
  const char* Name;
  int Lanes = 0;
  bool (*Available)() = nullptr;  // whether this CPU has it
  int (*Vectors)(const StepRun& run) = nullptr;
  bool (*Run)(const StepRun& run, int vectors) = nullptr;
};

// The rows, each defined by its own file; the scalar one has no chain.
extern const PathRow ScalarRow;
extern const PathRow BaselineRow;  // 16-bit lanes of the baseline x86-64 set (SSE2)
extern const PathRow Avx2Row;      // 16-bit lanes of AVX2
extern const PathRow NeonRow;      // 16-bit lanes of AArch64's NEON

// The table's order, from the slowest to the fastest.
enum class EnginePath { Scalar, Baseline, Avx2, Neon };
constexpr int PathCount = 4;
using PathTable = const PathRow* const[PathCount];
extern PathTable Paths;

bool PathAvailable(EnginePath path);
// The fastest path of a table that this CPU has: ComputePi's, from Paths.
EnginePath FastestPath(PathTable& table);
EnginePath ChosenPath();
const char* PathName(EnginePath path);
int LanesPerVector(EnginePath path);

// The chain widths of the two series (0: its own choice). A width too long
// for the register runs the series on the next slower path with lanes that
// fits it, on that path's own choice, or else scalar.
struct ChainWidths {
  int Series5 = 0;    // vectors in the chain of the arctan(1/5) series
  int Series239 = 0;  // of the arctan(1/239) series
};
ChainWidths ChosenWidths(EnginePath path);  // for Sizes; 0 where the path has no chain
void ComputePiOn(EnginePath path, ChainWidths widths = {});

// The scalar path's Horner steps: one fused pass a step.
void RunScalar(const StepRun& run);

}  // namespace engine
