// Every way the engine runs its Horner steps leaves the same cells of Acc and
// Arc5 as the literal composition of the register operations (frozen in
// tests/support), for every LastIndex with the chains it picks and for every
// other chain width at its edges, and writes no cell that the composition
// does not write: the registers start from a pattern, and all 2161 cells of
// both are compared. A row that the build compiles and this CPU lacks is
// not compared, and its tests say so: skipped, with the row's name.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/chain_costs.h"
#include "engine/digit_register.h"
#include "engine/horner_lanes.h"
#include "engine/machin.h"
#include "engine/paths.h"
#include "tests/support/literal_machin.h"

using engine::PathList;
using engine::PathRow;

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

std::vector<int16_t> LiteralResult(int last) {
  engine::DeriveSizes(static_cast<int16_t>(last));
  FillPattern();
  testing_support::LiteralComputePi();
  return Result();
}

// Each series on `row`, or on the scalar row where `row` does not take it.
std::vector<int16_t> RowResult(const PathRow& row) {
  FillPattern();
  engine::ComputePiOn({{&row, &engine::ScalarRow}, 2});
  return Result();
}

// The lanes' chains forced to a width while it lives.
struct ForcedWidth {
  explicit ForcedWidth(int vectors) { engine::ForcedChainVectors = vectors; }
  ~ForcedWidth() { engine::ForcedChainVectors = 0; }
};

// The names of the built rows that this CPU lacks, or "" when it has them all.
std::string RowsNotOnThisCpu() {
  std::string names;
  for (int p = 0; p < engine::BuiltPaths.Count; p++) {
    const PathRow& row = *engine::BuiltPaths.Row[p];
    if (!row.Available()) names += (names.empty() ? "" : ", ") + std::string(row.Name);
  }
  return names;
}

struct EnginePaths : ::testing::TestWithParam<int> {};

// Shard k takes every LastIndex congruent to k, so that the shards share the
// long and the short computations evenly.
TEST_P(EnginePaths, MatchTheLiteralCompositionCellForCellWithTheChainsTheyPick) {
  for (int last = FirstLastIndex + GetParam(); last <= engine::MaxLastIndex; last += Shards) {
    const std::vector<int16_t> expected = LiteralResult(last);
    const PathList& rows = engine::ChosenPaths();
    for (int p = 0; p < rows.Count; p++) {
      ASSERT_TRUE(RowResult(*rows.Row[p]) == expected)
          << rows.Row[p]->Name << ", LastIndex " << last;
    }
  }
  const std::string missing = RowsNotOnThisCpu();
  if (!missing.empty()) GTEST_SKIP() << "not on this CPU, so not compared: " << missing;
}

INSTANTIATE_TEST_SUITE_P(Shard, EnginePaths, ::testing::Range(0, Shards));

// The LastIndex values at the edges of every chain width: the shortest
// register each width takes and the one just too short for it, each change
// of the width that a row's lanes pick for either series (and the size
// before it), some sizes between, and the longest register.
std::vector<int> WidthEdges() {
  std::set<int> edges = {100, 500, 1000, engine::MaxLastIndex};
  const PathList& rows = engine::ChosenPaths();
  for (int p = 0; p < rows.Count; p++) {
    const int lanes = rows.Row[p]->Lanes;
    if (lanes == 1) continue;
    for (int v = 1; v <= engine::MaxChainVectors; v++) {
      int shortest = v * lanes + 1;
      edges.insert({shortest - 1, shortest});
    }
    int before5 = 0, before239 = 0;
    for (int last = 0; last <= engine::MaxLastIndex; last++) {
      engine::DeriveSizes(static_cast<int16_t>(last));
      const int now5 = engine::lanes::ChainVectors(engine::Series5(), lanes);
      const int now239 = engine::lanes::ChainVectors(engine::Series239(), lanes);
      if (now5 != before5 || now239 != before239) edges.insert({last - 1, last});
      before5 = now5;
      before239 = now239;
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
    const PathList& rows = engine::ChosenPaths();
    for (int p = 0; p < rows.Count; p++) {
      if (rows.Row[p]->Lanes == 1) continue;
      for (int v = 1; v <= engine::MaxChainVectors; v++) {
        const ForcedWidth forced(v);
        ASSERT_TRUE(RowResult(*rows.Row[p]) == expected)
            << rows.Row[p]->Name << ", " << v << " vectors, LastIndex " << last;
      }
    }
  }
  const std::string missing = RowsNotOnThisCpu();
  if (!missing.empty()) GTEST_SKIP() << "not on this CPU, so not compared: " << missing;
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

// The rows this build compiles, in the order they are tried, are the ones
// its CPU has, the scalar row last.
TEST(EnginePaths, TheRowsAreTheBuildsLanesThatThisCpuHasThenTheScalarRow) {
  std::vector<std::string> expected;
#if defined(MACHIN_AVX512_LANES)
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")) {
    expected.push_back("AVX-512");
  }
#endif
#if defined(MACHIN_AVX2_LANES)
  if (__builtin_cpu_supports("avx2")) expected.push_back("AVX2");
#endif
#if defined(MACHIN_SSE2_LANES)
  expected.push_back("baseline x86-64");
#endif
#if defined(MACHIN_NEON_LANES)
  expected.push_back("NEON");
#endif
  expected.push_back("scalar");
#if defined(__x86_64__) || defined(__aarch64__)
  EXPECT_GE(expected.size(), 2u) << "no lanes built for this CPU";
#endif
  std::vector<std::string> chosen;
  const PathList& rows = engine::ChosenPaths();
  for (int p = 0; p < rows.Count; p++) chosen.push_back(rows.Row[p]->Name);
  EXPECT_EQ(chosen, expected);
}

bool Yes() {
  return true;
}
bool No() {
  return false;
}

// A list keeps, in its order, the rows that the CPU has: on a CPU with none
// of the lanes, the scalar row alone.
TEST(EnginePaths, TheChoiceKeepsTheRowsThisCpuHasInTheirOrder) {
  const struct {
    bool Fast, Middle;
    std::vector<std::string> Chosen;
  } cases[] = {
      {false, false, {"scalar"}},
      {false, true, {"middle", "scalar"}},
      {true, false, {"fast", "scalar"}},
      {true, true, {"fast", "middle", "scalar"}},
  };
  for (const auto& c : cases) {
    const PathRow fast = {"fast", 16, c.Fast ? Yes : No, nullptr};
    const PathRow middle = {"middle", 8, c.Middle ? Yes : No, nullptr};
    const PathList chosen = engine::AvailablePaths({{&fast, &middle, &engine::ScalarRow}, 3});
    std::vector<std::string> names;
    for (int p = 0; p < chosen.Count; p++) names.push_back(chosen.Row[p]->Name);
    EXPECT_EQ(names, c.Chosen);
  }
}

#if defined(MACHIN_AVX512_LANES)
// What CPUs of two kinds report: one with AVX-512BW whose system saves the
// ZMM registers (Zen 4 and later, Skylake-SP and later), and one with AVX2
// alone (Zen 3).
constexpr uint32_t OsXsave = 1u << 27, Avx2 = 1u << 5, Avx512F = 1u << 16, Avx512Bw = 1u << 30;
constexpr engine::CpuReport WithAvx512 = {OsXsave, Avx2 | Avx512F | Avx512Bw, 0xE7};
constexpr engine::CpuReport WithAvx2Alone = {OsXsave, Avx2, 0x7};

// The row is usable only where the CPU has both AVX512F and AVX512BW, XGETBV
// is enabled, and the system saves the XMM, YMM, opmask and upper ZMM states.
TEST(Avx512Row, IsUsableOnlyWithBothInstructionSetsAndEveryRegisterSaved) {
  const struct {
    const char* Cpu;
    engine::CpuReport Report;
    bool Usable;
  } cases[] = {
      {"AVX-512BW, ZMM saved", WithAvx512, true},
      {"AVX2 alone", WithAvx2Alone, false},
      {"AVX512F without AVX512BW", {OsXsave, Avx2 | Avx512F, 0xE7}, false},
      {"AVX512BW without AVX512F", {OsXsave, Avx2 | Avx512Bw, 0xE7}, false},
      {"AVX-512BW, only YMM saved", {OsXsave, Avx2 | Avx512F | Avx512Bw, 0x7}, false},
      {"AVX-512BW, the opmask not saved", {OsXsave, Avx2 | Avx512F | Avx512Bw, 0xC7}, false},
      {"AVX-512BW, the upper 16 ZMM not saved", {OsXsave, Avx2 | Avx512F | Avx512Bw, 0x67}, false},
      {"AVX-512BW, XGETBV not enabled", {0, Avx2 | Avx512F | Avx512Bw, 0xE7}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(engine::Avx512Usable(c.Report), c.Usable) << c.Cpu;
}

// The CPU's report taken for another's while it lives.
struct ForcedReport {
  explicit ForcedReport(const engine::CpuReport& report) { engine::ForcedCpuReport = &report; }
  ~ForcedReport() { engine::ForcedCpuReport = nullptr; }
};

std::vector<std::string> NamesOf(const PathList& rows) {
  std::vector<std::string> names;
  for (int p = 0; p < rows.Count; p++) names.push_back(rows.Row[p]->Name);
  return names;
}

// The choice that ComputePi makes at its first call (the built rows that
// the CPU has) starts with the AVX2 row on a CPU that reports AVX2 and no
// AVX-512, and with the AVX-512 row, ahead of the AVX2 row, on one that
// reports AVX-512. (The AVX2 row asks the CPU itself: only where it has AVX2.)
TEST(Avx512Row, ACpuWithoutItTakesTheAvx2Row) {
#if defined(MACHIN_AVX2_LANES)
  if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "this CPU has no AVX2";
  {
    const ForcedReport forced(WithAvx2Alone);
    EXPECT_EQ(NamesOf(engine::AvailablePaths(engine::BuiltPaths)),
              (std::vector<std::string>{"AVX2", "baseline x86-64", "scalar"}));
  }
  {
    const ForcedReport forced(WithAvx512);
    EXPECT_EQ(NamesOf(engine::AvailablePaths(engine::BuiltPaths)),
              (std::vector<std::string>{"AVX-512", "AVX2", "baseline x86-64", "scalar"}));
  }
#else
  GTEST_SKIP() << "this build has no AVX2 row";
#endif
}
#endif  // MACHIN_AVX512_LANES

// Each series goes to the first row that takes it, and to no row after it.
std::vector<std::string> Offered;
bool Refuse(const engine::StepRun&) {
  Offered.push_back("refuses");
  return false;
}
bool Take(const engine::StepRun&) {
  Offered.push_back("takes");
  return true;
}

TEST(EnginePaths, EachSeriesGoesToTheFirstRowThatTakesIt) {
  const PathRow refuses = {"refuses", 8, Yes, Refuse}, takes = {"takes", 8, Yes, Take};
  engine::DeriveSizes(engine::MaxLastIndex);
  Offered.clear();
  engine::ComputePiOn({{&refuses, &takes, &refuses}, 3});
  EXPECT_EQ(Offered, (std::vector<std::string>{"refuses", "takes", "refuses", "takes"}));
}

// A long register runs on every row's lanes, not on the scalar row after
// them: on a row alone, both series are summed.
TEST(EnginePaths, EveryRowTakesBothSeriesOfTheLongestRegister) {
  const std::vector<int16_t> expected = LiteralResult(engine::MaxLastIndex);
  const PathList& rows = engine::ChosenPaths();
  for (int p = 0; p < rows.Count; p++) {
    FillPattern();
    engine::ComputePiOn({{rows.Row[p]}, 1});
    EXPECT_TRUE(Result() == expected) << rows.Row[p]->Name;
  }
}

}  // namespace
