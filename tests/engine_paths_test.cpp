// Every way the engine runs its Horner steps leaves the same cells as the
// plain composition of the register operations, for every LastIndex, and
// writes no cell that the composition does not write.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/digit_register.h"
#include "engine/horner_lanes.h"
#include "tests/support/literal_machin.h"

using engine::EnginePath;

namespace {

constexpr int Shards = 24;
constexpr int FirstLastIndex = -40;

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

const char* Name(EnginePath path) {
  switch (path) {
    case EnginePath::Scalar:
      return "scalar";
    case EnginePath::Baseline:
      return "baseline vector";
    case EnginePath::Avx2:
      return "AVX2";
    case EnginePath::Neon:
      return "NEON";
  }
  return "?";
}

struct EnginePaths : ::testing::TestWithParam<int> {};

// Shard k takes every LastIndex congruent to k, so that the shards share the
// long and the short computations evenly.
TEST_P(EnginePaths, MatchTheLiteralCompositionCellForCell) {
  for (int last = FirstLastIndex + GetParam(); last <= engine::MaxLastIndex; last += Shards) {
    engine::DeriveSizes(static_cast<int16_t>(last));
    FillPattern();
    testing_support::LiteralComputePi();
    const std::vector<int16_t> expected = Result();
    for (EnginePath path :
         {EnginePath::Scalar, EnginePath::Baseline, EnginePath::Avx2, EnginePath::Neon}) {
      if (!engine::PathAvailable(path)) continue;
      FillPattern();
      engine::ComputePiOn(path);
      ASSERT_TRUE(Result() == expected) << Name(path) << ", LastIndex " << last;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shard, EnginePaths, ::testing::Range(0, Shards));

TEST(EnginePaths, TheVectorPathsExistOnThisMachine) {
#if defined(__x86_64__)
  EXPECT_TRUE(engine::PathAvailable(EnginePath::Baseline));
  if (__builtin_cpu_supports("avx2")) {
    EXPECT_TRUE(engine::PathAvailable(EnginePath::Avx2));
  }
#endif
  EXPECT_TRUE(engine::PathAvailable(EnginePath::Scalar));
}

#if defined(__aarch64__)
// On AArch64 ComputePi takes the NEON lanes, and they take the whole of a
// long series rather than leaving it to the scalar path.
TEST(EnginePaths, ComputePiTakesTheNeonLanesOnAArch64) {
  EXPECT_TRUE(engine::PathAvailable(EnginePath::Neon));
  EXPECT_FALSE(engine::PathAvailable(EnginePath::Baseline));
  EXPECT_EQ(engine::ChosenPath(), EnginePath::Neon);
  std::vector<int16_t> lanes(engine::RegisterCells), scalar(engine::RegisterCells);
  engine::lanes::StepRun run = {.Acc = lanes.data(),
                                .Last = engine::MaxLastIndex,
                                .First = 3241,
                                .Steps = 1619,
                                .Digit0 = 3,
                                .Digit1 = 2,
                                .By239Twice = false};
  EXPECT_TRUE(engine::lanes::RunNeon(run));
  run.Acc = scalar.data();
  engine::lanes::RunScalar(run);
  EXPECT_TRUE(lanes == scalar);
}
#endif

}  // namespace
