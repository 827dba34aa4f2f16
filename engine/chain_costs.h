// Internal to the lanes and their tests: how many vectors a series' chain
// takes, from a model of its cost with figures measured on one machine.
//
// A chain of V vectors sums a series in `turns` turns, each C cells long
// (C = Last + 1), so it takes V turns C vector cell times, each at a cost
// that falls with V while the vectors keep the CPU busy (one vector waits on
// its own latency; more than three no longer fit the registers); and turns
// + 1 times the cost of the lanes turning, which grows with V.
//
// The figures, in units of 10 ps, were fitted (two a width, within 3% of the
// timings) to timings of each series at each width with the AVX2 lanes, on
// an AMD Zen 3 CPU, built by GCC 12.2 (-O3). The SSE2 and NEON lanes take
// them as they are: only where the costs cross matters, and every width
// gives the same cells.
//
// The AVX-512 lanes, 32 to a vector, turn twice as many lanes a turn, and
// their chains cross at other lengths: their own figures were fitted by
// `machin-bench --chain-costs` (least squares of the relative errors at 13
// register lengths from 100 to 2160, the median of three runs' figures) on
// an AMD Zen 5 CPU (EPYC, family 26, model 2, under KVM), built by GCC 12.2
// (-O3). Timed again in the same runs at 70 other lengths from 85 to 2155,
// the chain they pick takes on average under 1% longer than the fastest.
#pragma once

#include <cstdint>

#include "engine/paths.h"

namespace engine::lanes {
// In an anonymous namespace for the reason given in engine/horner_lanes.h:
// each instruction set's file has its own copy.
namespace {

struct ChainCosts {
  int64_t VectorCell[MaxChainVectors + 1];  // by the chain's vectors; 0 unused
  int64_t Turn[MaxChainVectors + 1];
};

constexpr ChainCosts CostsBy25 = {{0, 429, 200, 159, 158, 144, 143},
                                  {0, 7100, 17000, 32800, 43000, 59900, 78000}};
constexpr ChainCosts CostsBy239Twice = {{0, 662, 355, 262, 240, 235, 247},
                                        {0, 9200, 16400, 36100, 52300, 104400, 127900}};
constexpr int WideLanes = 32;  // the AVX-512 lanes' width
constexpr ChainCosts WideCostsBy25 = {{0, 498, 243, 175, 145, 134, 131},
                                      {0, 12800, 24500, 45100, 69400, 104000, 138000}};
constexpr ChainCosts WideCostsBy239Twice = {{0, 826, 383, 262, 216, 204, 199},
                                            {0, 19600, 35600, 59400, 98500, 135000, 181000}};

// The chain for a series on vectors of `width` lanes by the figures `costs`:
// the cheapest number of vectors that the register is long enough for, or 0
// when it is too short for one (a chain of L lanes needs L + 1 cells).
inline int ChainVectorsBy(const ChainCosts& costs, const StepRun& run, int width) {
  int best = 0;
  int64_t bestCost = 0;
  for (int v = 1; v <= MaxChainVectors && run.Last >= v * width + 1; v++) {
    const int64_t turns = (run.Steps + v * width - 1) / (v * width);
    const int64_t cost =
        costs.VectorCell[v] * v * turns * (run.Last + 1) + costs.Turn[v] * (turns + 1);
    if (best == 0 || cost < bestCost) {
      best = v;
      bestCost = cost;
    }
  }
  return best;
}

// The chain for a series on vectors of `width` lanes, by the figures of its
// width; none (0) on the wide lanes for a series of no more steps than half
// a vector's lanes, which the lanes half as wide sum in one vector with half
// the cell times of the turn (in 0.75 to 0.85 times the wide lanes' time,
// measured on the Zen 5: the ratio 239^2 series at LastIndex 33 to 73).
inline int ChainVectors(const StepRun& run, int width) {
  if (width == WideLanes) {
    if (run.Steps <= WideLanes / 2) return 0;
    return ChainVectorsBy(run.By239Twice ? WideCostsBy239Twice : WideCostsBy25, run, width);
  }
  return ChainVectorsBy(run.By239Twice ? CostsBy239Twice : CostsBy25, run, width);
}

}  // namespace
}  // namespace engine::lanes
