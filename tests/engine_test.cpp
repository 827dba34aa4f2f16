// The register operations from small fixtures, the sizes of a pass, and the
// digits of every N against pi's decimals.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "engine/digit_register.h"
#include "engine/machin.h"
#include "tests/support/literal_machin.h"
#include "tests/support/pi_decimals.h"

using engine::Acc;
using engine::DigitRegister;
using engine::Sizes;

namespace {

std::vector<int> Cells(const DigitRegister& reg, int from, int to) {
  return std::vector<int>(reg.Cell + from, reg.Cell + to + 1);
}

void Load(DigitRegister& reg, std::vector<int> cells, int16_t fill = 0) {
  std::fill(std::begin(reg.Cell), std::end(reg.Cell), fill);
  for (size_t i = 0; i < cells.size(); i++) reg.Cell[i] = static_cast<int16_t>(cells[i]);
}

TEST(Sizes, DerivedIn16BitArithmetic) {
  struct {
    int16_t N, LastIndex, TopDivisor5, TopDivisor239;
  } cases[] = {
      {20, 22, 35, 11},
      {100, 102, 155, 47},
      {2149, 2151, 3227, 923},
      {2158, 2160, 3243, 927},
      {0, 2, 3, 3},
      {-10, -8, -9, 3},
      {-32768, -32766, -16377, -4673},
  };
  for (const auto& c : cases) {
    engine::SetUpPass(c.N);
    EXPECT_EQ(Sizes.N, c.N);
    EXPECT_EQ(Sizes.LastIndex, c.LastIndex) << c.N;
    EXPECT_EQ(Sizes.TopDivisor5, c.TopDivisor5) << c.N;
    EXPECT_EQ(Sizes.TopDivisor239, c.TopDivisor239) << c.N;
  }
}

TEST(DigitRegister, DivideByTruncatesEachCellTowardZero) {
  struct {
    std::vector<int> Before;
    int16_t Divisor;
    std::vector<int> After;
  } cases[] = {
      {{1}, 25, {0, 0, 4, 0, 0, 0, 0, 0, 0, 0}},
      {{1}, 239, {0, 0, 0, 4, 1, 8, 4, 1, 0, 0}},
      {{-1}, 25, {0, 0, -4, 0, 0, 0, 0, 0, 0, 0}},
      {{0, -7, 0}, 25, {0, 0, -2, -8, 0, 0, 0, 0, 0, 0}},
      {{0, 13, 19}, 25, {0, 0, 5, 9, 6, 0, 0, 0, 0, 0}},
  };
  engine::DeriveSizes(9);
  for (const auto& c : cases) {
    Load(Acc, c.Before, 0);
    Acc.Cell[10] = 77;  // beyond LastIndex: untouched
    engine::DivideBy(Acc, c.Divisor);
    EXPECT_EQ(Cells(Acc, 0, 9), c.After);
    EXPECT_EQ(Acc.Cell[10], 77);
  }
}

TEST(DigitRegister, LoadQuotientDividesTheNumeratorAndAlwaysWorksOutItsOwnCells) {
  engine::DeriveSizes(7);
  Load(Acc, {}, 55);
  engine::LoadQuotient(Acc, engine::ThreePointTwo, 3);
  EXPECT_EQ(Cells(Acc, 0, 8), (std::vector<int>{1, 0, 6, 6, 6, 6, 6, 6, 55}));
  engine::LoadQuotient(Acc, engine::Four, 7);
  EXPECT_EQ(Cells(Acc, 0, 8), (std::vector<int>{0, 5, 7, 1, 4, 2, 8, 5, 55}));

  engine::DeriveSizes(-5);  // the numerator's cells still, nothing more
  Load(Acc, {}, 55);
  engine::LoadQuotient(Acc, engine::ThreePointTwo, -1);
  EXPECT_EQ(Cells(Acc, 0, 2), (std::vector<int>{-3, -2, 55}));
  engine::LoadQuotient(Acc, engine::Four, 3);
  EXPECT_EQ(Cells(Acc, 0, 2), (std::vector<int>{1, -2, 55}));
}

TEST(DigitRegister, SubtractAndComplementWorkCellByCellWithoutBorrows) {
  engine::DeriveSizes(4);
  Load(engine::Term, {3, 2, 0, 5, 1}, 9);
  Load(Acc, {0, 4, 7, 5, 11}, 9);
  engine::SubtractFrom(Acc, engine::Term);
  EXPECT_EQ(Cells(Acc, 0, 5), (std::vector<int>{3, -2, -7, 0, -10, 9}));

  Load(Acc, {0, 0, 4, -3, 12}, 7);
  engine::ComplementFrom(engine::Arc5, Acc, engine::HeadThreeOne);
  EXPECT_EQ(Cells(engine::Arc5, 0, 4), (std::vector<int>{3, 1, 5, 12, -3}));
  engine::ComplementFrom(Acc, Acc, engine::HeadThree);
  EXPECT_EQ(Cells(Acc, 0, 5), (std::vector<int>{3, 9, 5, 12, -3, 7}));
}

TEST(DigitRegister, FinalDifferenceBorrowsAndCarriesIntoTheNextSubtrahend) {
  engine::DeriveSizes(3);
  Load(engine::Arc5, {3, 1, 0, 0});
  Load(Acc, {0, 0, 0, 1});
  engine::FinalDifference(Acc, engine::Arc5);
  EXPECT_EQ(Cells(Acc, 1, 3), (std::vector<int>{0, 9, 9}));

  engine::DeriveSizes(2);
  Load(engine::Arc5, {3, 4, 0});
  Load(Acc, {0, 1, -12});  // 0 - (-12) = 12: digit 2, carry lowers cell 1
  engine::FinalDifference(Acc, engine::Arc5);
  EXPECT_EQ(Cells(Acc, 1, 2), (std::vector<int>{4, 2}));

  engine::DeriveSizes(0);  // nothing below cell 1 to do
  Load(engine::Arc5, {5, 5});
  Load(Acc, {1, 1});
  engine::FinalDifference(Acc, engine::Arc5);
  EXPECT_EQ(Cells(Acc, 0, 1), (std::vector<int>{1, 1}));
}

// FinalDifference hands on its borrows and carries in rounds over the whole
// register where the differences are small, and one cell at a time where
// they are not or where a borrow or carry runs on for many cells: each way
// must leave the cells of the operation done borrow by borrow.
struct CellPair {
  int16_t Minuend, Subtrahend;
};
using PairAt = CellPair (*)(int i, int last, std::mt19937& random);

int16_t Draw(std::mt19937& random, int from, int to) {
  return static_cast<int16_t>(std::uniform_int_distribution<int>(from, to)(random));
}

TEST(DigitRegister, FinalDifferenceLeavesTheCellsOfTheBorrowByBorrowOperation) {
  const struct {
    const char* What;
    PairAt Pair;
  } patterns[] = {
      {"digits less small cells, as from the series",
       [](int, int, std::mt19937& random) {
         return CellPair{Draw(random, -3, 21), Draw(random, -12, 12)};
       }},
      {"a borrow through every cell",
       [](int i, int last, std::mt19937&) {
         return CellPair{0, static_cast<int16_t>(i == last ? 1 : 0)};
       }},
      {"a carry through every cell",
       [](int i, int last, std::mt19937&) {
         return CellPair{9, static_cast<int16_t>(i == last ? -1 : 0)};
       }},
      {"borrows through runs of zeros up to 12 long",
       [](int i, int, std::mt19937& r) {
         return i % 13 == 0 ? CellPair{0, Draw(r, 1, 9)}
                            : CellPair{0, int16_t(i % 13 <= i / 13 % 13 ? 0 : Draw(r, -9, 9))};
       }},
      {"carries through runs of nines",
       [](int i, int, std::mt19937& r) {
         return CellPair{9, int16_t(i % 7 == 0 ? -Draw(r, 1, 20) : 0)};
       }},
      {"differences of 1000 and -1000, the largest small ones",
       [](int i, int, std::mt19937&) {
         return CellPair{int16_t(i % 2 ? 500 : -500), int16_t(i % 2 ? -500 : 500)};
       }},
      {"one difference of 1001",
       [](int i, int last, std::mt19937& r) {
         return i == last / 2 + 1 ? CellPair{1001, 0} : CellPair{Draw(r, 0, 9), 0};
       }},
      {"any 16-bit cells, the differences wrapping",
       [](int, int, std::mt19937& r) {
         return CellPair{Draw(r, -32768, 32767), Draw(r, -32768, 32767)};
       }},
  };
  static DigitRegister minuend, reg, expected;
  std::mt19937 random(2158);
  for (int16_t last : {1, 2, 7, 8, 9, 16, 17, 33, 100, 2159, 2160}) {
    engine::DeriveSizes(last);
    for (const auto& p : patterns) {
      for (int cell0 : {0, 32767, -32768}) {
        for (int i = 0; i < engine::RegisterCells; i++) {
          CellPair pair =
              i == 0 || i > last ? CellPair{int16_t(i), int16_t(-i)} : p.Pair(i, last, random);
          minuend.Cell[i] = pair.Minuend;
          reg.Cell[i] = pair.Subtrahend;
        }
        reg.Cell[0] = static_cast<int16_t>(cell0);
        expected = reg;
        testing_support::LiteralFinalDifference(expected, minuend);
        engine::FinalDifference(reg, minuend);
        ASSERT_EQ(Cells(reg, 0, engine::MaxLastIndex), Cells(expected, 0, engine::MaxLastIndex))
            << p.What << ", LastIndex " << last << ", cell 0 " << cell0;
      }
    }
  }
}

TEST(ComputePi, TwentyPlacesLeaveTheDecimalsInAcc) {
  engine::DeriveSizes(22);
  engine::ComputePi();
  EXPECT_EQ(Cells(Acc, 1, 20),
            (std::vector<int>{1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3, 2, 3, 8, 4, 6}));
}

TEST(ShownDigitsCertain, GuardCellsWithinTwoUnitsOfACarryOrBorrowAreUncertain) {
  struct {
    std::vector<int> Guards;
    bool Certain;
  } cases[] = {
      {{0, 0}, false},          {{0, 1}, false},         {{0, 2}, true},  {{5, 0}, true},
      {{9, 7}, true},           {{9, 8}, false},         {{9, 9}, false}, {{9, 9, 9, 9, 7}, true},
      {{0, 0, 0, 0, 1}, false}, {{0, 0, 0, 1, 0}, true},
  };
  for (const auto& c : cases) {
    int n = 10;
    engine::DeriveSizes(static_cast<int16_t>(n + c.Guards.size()));
    for (size_t i = 0; i < c.Guards.size(); i++) {
      Acc.Cell[n + 1 + i] = static_cast<int16_t>(c.Guards[i]);
    }
    EXPECT_EQ(engine::ShownDigitsCertain(static_cast<int16_t>(n)), c.Certain);
  }
}

bool DigitsMatchPi(int n) {
  const std::string& pi = testing_support::PiDecimals();
  for (int i = 1; i <= n; i++) {
    if (Acc.Cell[i] != pi[static_cast<size_t>(i - 1)] - '0') return false;
  }
  return true;
}

// With two guard cells the computation is off in place N for exactly twelve
// values of N; a pass computes again with more guard cells until the digits
// it shows are certain, and then every N shows pi's digits.
TEST(ComputePi, EveryNFrom1To2158ShowsPisDecimals) {
  const std::set<int> offWithTwoGuards = {458, 746,  761,  762,  763,  764,
                                          765, 1062, 1072, 1476, 1980, 1999};
  std::set<int> off;
  int retried = 0;
  for (int n = 1; n <= engine::MaxPlaces; n++) {
    engine::SetUpPass(static_cast<int16_t>(n));
    engine::ComputePi();
    if (!DigitsMatchPi(n)) off.insert(n);
    engine::ComputeShownDigits();
    if (Sizes.LastIndex != n + engine::GuardCells) retried++;
    ASSERT_TRUE(DigitsMatchPi(n)) << "N = " << n;
    ASSERT_LE(Sizes.LastIndex, engine::MaxLastIndex);
  }
  EXPECT_EQ(off, offWithTwoGuards);
  EXPECT_EQ(retried, 79);
}

// For N of 0 and below only cells 0 and 1 may be touched, and no division
// by zero or overflow may happen (the sanitizers watch that).
TEST(ComputePi, NOfZeroAndBelowTouchesOnlyTheLeadingCells) {
  for (int n : {0, -1, -2, -3, -10, -32768}) {
    engine::SetUpPass(static_cast<int16_t>(n));
    const int last = Sizes.LastIndex;
    for (DigitRegister* reg : {&engine::Term, &engine::Acc, &engine::Arc5}) {
      std::fill(std::begin(reg->Cell), std::end(reg->Cell), 42);
    }
    engine::ComputePi();
    int firstUntouched = std::max(2, last + 1);
    for (DigitRegister* reg : {&engine::Term, &engine::Acc, &engine::Arc5}) {
      for (int i = firstUntouched; i < engine::RegisterCells; i++) {
        ASSERT_EQ(reg->Cell[i], 42) << "N = " << n << ", cell " << i;
      }
    }
  }
}

}  // namespace
