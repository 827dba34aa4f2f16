// Every way the engine runs its Horner steps leaves the same cells of Acc and
// Arc5 as the literal composition of the register operations (frozen in
// tests/support), for every LastIndex with the chains it picks and for every
// other chain width at its edges, and writes no cell that the composition
// does not write: the registers start from a pattern, and all 2161 cells of
// both are compared.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/digit_register.h"
#include "engine/horner_lanes.h"
#include "engine/machin.h"
#include "engine/paths.h"
#include "tests/support/literal_machin.h"

using engine::ChainWidths;
using engine::EnginePath;

namespace {

constexpr int Shards = 24;
constexpr int FirstLastIndex = -40;
constexpr EnginePath AllPaths[] = {EnginePath::Scalar, EnginePath::Baseline, EnginePath::Avx2,
                                   EnginePath::Neon};
constexpr EnginePath VectorPaths[] = {EnginePath::Baseline, EnginePath::Avx2, EnginePath::Neon};

void FillPattern() {
  for (engine::DigitRegister* reg : {&engine::Term, &engine::Acc, &engine::Arc5}) {
    for (int i = 0; i < engine::RegisterCells; i++) {
      reg->Cell[i] = static_cast<int16_t>(0x5A5A + 37 * i);
    }
  }
}

std::vector<int16_t> Result() {
  std::vector<int16_t> cells(engine::Acc.Cell, engine::Acc.Cell + engine::RegisterCells);
  cells.insert(cells.end(), engine::Arc5.Cell, engine::Arc5.Cell + engine::RegisterCells);
  return cells;
}

std::vector<int16_t> LiteralResult(int last) {
  engine::DeriveSizes(static_cast<int16_t>(last));
  FillPattern();
  testing_support::LiteralComputePi();
  return Result();
}

std::vector<int16_t> PathResult(EnginePath path, ChainWidths widths = {}) {
  FillPattern();
  engine::ComputePiOn(path, widths);
  return Result();
}

struct EnginePaths : ::testing::TestWithParam<int> {};

// Shard k takes every LastIndex congruent to k, so that the shards share the
// long and the short computations evenly.
TEST_P(EnginePaths, MatchTheLiteralCompositionCellForCellWithTheChainsTheyPick) {
  for (int last = FirstLastIndex + GetParam(); last <= engine::MaxLastIndex; last += Shards) {
    const std::vector<int16_t> expected = LiteralResult(last);
    for (EnginePath path : AllPaths) {
      if (!engine::PathAvailable(path)) continue;
      ASSERT_TRUE(PathResult(path) == expected) << engine::PathName(path) << ", LastIndex " << last;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shard, EnginePaths, ::testing::Range(0, Shards));

// The LastIndex values at the edges of every chain width: the shortest
// register each width takes and the one just too short for it, each change
// of the width a path picks (and the size before it), some sizes between,
// and the longest register.
std::vector<int> WidthEdges() {
  std::set<int> edges = {100, 500, 1000, engine::MaxLastIndex};
  for (EnginePath path : VectorPaths) {
    if (!engine::PathAvailable(path)) continue;
    for (int v = 1; v <= engine::MaxChainVectors; v++) {
      int shortest = v * engine::LanesPerVector(path) + 1;
      edges.insert({shortest - 1, shortest});
    }
    ChainWidths before;
    for (int last = 0; last <= engine::MaxLastIndex; last++) {
      engine::DeriveSizes(static_cast<int16_t>(last));
      ChainWidths now = engine::ChosenWidths(path);
      if (now.Series5 != before.Series5 || now.Series239 != before.Series239) {
        edges.insert({last - 1, last});
      }
      before = now;
    }
  }
  return std::vector<int>(edges.begin(), edges.end());
}

struct ChainWidthEdges : ::testing::TestWithParam<int> {};

TEST_P(ChainWidthEdges, EveryWidthMatchesTheLiteralCompositionCellForCell) {
  const std::vector<int> edges = WidthEdges();
  for (size_t k = static_cast<size_t>(GetParam()); k < edges.size(); k += 8) {
    const int last = edges[k];
    const std::vector<int16_t> expected = LiteralResult(last);
    for (EnginePath path : VectorPaths) {
      if (!engine::PathAvailable(path)) continue;
      for (int v = 1; v <= engine::MaxChainVectors; v++) {
        ASSERT_TRUE(PathResult(path, {v, v}) == expected)
            << engine::PathName(path) << ", " << v << " vectors, LastIndex " << last;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shard, ChainWidthEdges, ::testing::Range(0, 8));

// The lanes take a quotient digit x / d (0 <= x < 10 d) as a multiply-high
// by ceil(2^(16+s) / d) and a shift by s, for a lane's own s or for one that
// a whole vector shares, and trust a closed-form test of when that is exact
// and a table of the smallest exact s: here both are checked against every
// dividend, for every divisor and shift.
TEST(Reciprocals, TheExactnessTestAndTheTableAgreeWithEveryDividend) {
  using engine::lanes::Divisors;
  using engine::lanes::MaxDivisor;
  for (int d = 3; d <= MaxDivisor; d += 2) {
    for (int s = 1; (1 << s) < d; s++) {
      const uint32_t m = engine::lanes::MultiplierFor(d, s);
      bool exact = m <= 0xFFFF;
      for (uint32_t x = 0; exact && x < 10u * static_cast<uint32_t>(d); x++) {
        exact = (((x * m) >> 16) >> s) == x / static_cast<uint32_t>(d);
      }
      ASSERT_EQ(engine::lanes::ReciprocalExact(d, s), exact) << "d = " << d << ", s = " << s;
      ASSERT_EQ(s >= Divisors.MinShift[d / 2], exact) << "d = " << d << ", s = " << s;
    }
    ASSERT_TRUE(engine::lanes::ReciprocalExact(d, engine::lanes::FloorLog2(d))) << "d = " << d;
  }
}

TEST(EnginePaths, TheVectorPathsExistOnThisMachine) {
#if defined(__x86_64__)
  EXPECT_TRUE(engine::PathAvailable(EnginePath::Baseline));
  if (__builtin_cpu_supports("avx2")) {
    EXPECT_TRUE(engine::PathAvailable(EnginePath::Avx2));
  }
#endif
  EXPECT_TRUE(engine::PathAvailable(EnginePath::Scalar));
  EXPECT_TRUE(engine::PathAvailable(engine::ChosenPath()))
      << engine::PathName(engine::ChosenPath());
}

bool Yes() {
  return true;
}

// ComputePi takes the fastest path that the CPU has, and on a CPU with none
// of the vector paths, whose rows are then built off their instruction sets
// and have their names alone, the scalar path, named so.
TEST(EnginePaths, TheChoiceIsTheFastestRowThisCpuHasAndElseTheScalarPath) {
  struct {
    bool Baseline, Avx2, Neon;
    EnginePath Chosen;
    const char* Name;
  } cases[] = {
      {false, false, false, EnginePath::Scalar, "scalar"},
      {true, false, false, EnginePath::Baseline, "baseline x86-64"},
      {true, true, false, EnginePath::Avx2, "AVX2"},
      {false, false, true, EnginePath::Neon, "NEON"},
  };
  for (const auto& c : cases) {
    const engine::PathRow off[] = {{.Name = "baseline x86-64"}, {.Name = "AVX2"}, {.Name = "NEON"}};
    const engine::PathRow on[] = {{.Name = "baseline x86-64", .Available = Yes},
                                  {.Name = "AVX2", .Available = Yes},
                                  {.Name = "NEON", .Available = Yes}};
    engine::PathTable table = {&engine::ScalarRow, c.Baseline ? &on[0] : &off[0],
                               c.Avx2 ? &on[1] : &off[1], c.Neon ? &on[2] : &off[2]};
    const EnginePath chosen = engine::FastestPath(table);
    EXPECT_EQ(chosen, c.Chosen) << c.Name;
    EXPECT_STREQ(table[static_cast<int>(chosen)]->Name, c.Name);
  }
}

#if defined(__aarch64__)
// On AArch64 ComputePi takes the NEON lanes, and they take both series of a
// long register rather than leaving them to the scalar path.
TEST(EnginePaths, ComputePiTakesTheNeonLanesOnAArch64) {
  EXPECT_TRUE(engine::PathAvailable(EnginePath::Neon));
  EXPECT_FALSE(engine::PathAvailable(EnginePath::Baseline));
  EXPECT_FALSE(engine::PathAvailable(EnginePath::Avx2));
  EXPECT_EQ(engine::ChosenPath(), EnginePath::Neon);
  engine::DeriveSizes(engine::MaxLastIndex);
  ChainWidths widths = engine::ChosenWidths(EnginePath::Neon);
  EXPECT_GE(widths.Series5, 1);
  EXPECT_GE(widths.Series239, 1);
}
#endif

// The long registers run on vector chains, not on the scalar fallback.
TEST(EnginePaths, TheVectorPathsPickAChainForEveryLongRegister) {
  engine::DeriveSizes(engine::MaxLastIndex);
  for (EnginePath path : VectorPaths) {
    if (!engine::PathAvailable(path)) continue;
    ChainWidths widths = engine::ChosenWidths(path);
    EXPECT_GE(widths.Series5, 1) << engine::PathName(path);
    EXPECT_GE(widths.Series239, 1) << engine::PathName(path);
  }
}

}  // namespace
