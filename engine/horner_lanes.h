// Internal to the engine: the Horner steps of a series, many at once.
//
// One Horner step of a series, for the divisor d, is
//   Term := numerator / d;  Acc := Term - Acc;  Acc := Acc / ratio
// with ratio 25 (one division) or 239^2 (two divisions by 239). Each of the
// three is a single pass over the cells in ascending order, and cell i of each
// result depends only on cell i of its input and on a remainder carried from
// cell i - 1. So one fused pass does a whole step, and step j can run one cell
// behind step j - 1: a chain of lanes, lane g doing step g, each cell time
// handing its Acc value one lane on. The last lane writes its cell back behind
// the cell that the first lane reads, so the update stays in place, and the
// result is the same, bit for bit, as doing the steps one after another.
//
// The chain rolls: a lane that has done the last cell of its step goes on to
// the step L further on (L lanes in the chain) at cell 0, one cell time later,
// so the chain fills once and drains once for the whole series. The first
// step of a series reads zeros (its Acc := Term / ratio is LoadQuotient and
// DivideBy), so the series needs no set-up pass. How many vectors the chain
// takes is engine/chain_costs.h.
//
// The letters that remain in the code:
//   d         a step's divisor; D10 is 10 d
//   s         a shift count: d's top bit (a lane's own) or less (shared)
//   M, k      a multiplier ceil(2^k / d), with k = 16 + s
//   V, L      the vectors of the chain, and its lanes, V Width of them
//   g         a lane's place in the chain, its step's place in the turn
//   C, t      the cells of a step (Last + 1), and the cell time, at which
//             lane g works on cell t - g
//   w         the number of a turn: the chain's steps w L .. w L + L - 1
//   Rq, R1    the remainders of the term's division by d and of the first
//             division by the ratio
//   X, Y, W2  a lane's dividends, kept scaled by 10 (see State)
//   Q0, X1    a step's quotient digit of cell 0 and its dividend of cell 1
//   q, w1     a quotient by the ratio, and 10 times its remainder
//
// The primitives that the template takes from an instruction set's Ops struct
// (16-bit lanes; a Vec holds Ops::Width of them):
//   Vec, Width, Count, MakeCount(s)      vector type, lanes, a shift count
//   Set(x), Load(p)                      broadcast, aligned load
//   Add, Sub                             wrapping 16-bit add and subtract
//   MulLo(a, b)                          low 16 bits of a * b
//   MulHiU(a, b), MulHiS(a, b)           high 16 bits, unsigned and signed
//   ShiftRightU(v, Count)                logical shift right, one count for all
//   Srai4(v)                             arithmetic shift right by 4
//   Negative(v)                          all ones where v < 0, else 0
//   Equal(a, b), AndNot(m, b)            masks; AndNot is b where m is 0
//   Select(m, a, b)                      a where the mask m is set, else b
//   ShiftInValue(v, x)                   lanes move up one (lane j takes lane j - 1
//                                        of v) and lane 0 takes x
//   LastLane(v)                          the value of the last lane
//   Opaque(v)                            v, hidden from the optimiser in a vector
//                                        register (see TimesConstant and CellTime)
//
// Each instruction set's file compiles this header for its own set, so
// everything here lives in an anonymous namespace, each file with its own
// copy: an inline function of external linkage would be one function to the
// linker, which keeps any one file's copy, perhaps one with instructions that
// an older CPU lacks. What crosses files, the series' record and the table's
// row, is in engine/paths.h.
#pragma once

#include <bit>
#include <cstdint>

#include "engine/chain_costs.h"
#include "engine/digit_register.h"
#include "engine/paths.h"

namespace engine::lanes {
namespace {

// The quotient digit of x / d for 0 <= x < 10 d without a division: with
// k = 16 + s and M = ceil(2^k / d), e = M d - 2^k, floor(x M / 2^k) is
// floor(x / d) for every such x exactly when (10 d - 1) e < 2^k (the error
// x e / (d 2^k) stays below the distance (d - r) / d to the next integer, and
// x = 10 d - 1, with r = d - 1, is the worst case). M fits 16 bits when
// d > 2^s, and the product's high half is then shifted right by s. Each lane
// can take s from its divisor's top bit, which is exact for every odd divisor
// up to MaxDivisor; all the lanes of a vector can share the s of its smallest
// divisor, one shift for the vector, when every lane is exact with it.
constexpr int MaxDivisor = MaxLastIndex * 3 / 8 * 4 + 3;  // TopDivisor5 of the longest register

constexpr int FloorLog2(int d) {
  return std::bit_width(static_cast<unsigned>(d)) - 1;
}

constexpr uint32_t Reciprocal27Of(int d) {
  return ((uint32_t{1} << 27) + d - 1) / d;
}

// ceil(2^(16+s) / d) from ceil(2^27 / d): a shift right by 11 - s, rounded up.
constexpr uint32_t MultiplierFrom(uint32_t reciprocal27, int s) {
  int drop = 11 - s;
  return (reciprocal27 + (uint32_t{1} << drop) - 1) >> drop;
}

constexpr bool ReciprocalExact(int d, int s) {
  if ((int64_t{1} << s) >= d) return false;
  int64_t power = int64_t{1} << (16 + s);
  int64_t m = MultiplierFrom(Reciprocal27Of(d), s);
  return (10 * int64_t{d} - 1) * (m * d - power) < power;
}

// For the odd d up to MaxDivisor: ceil(2^27 / d), and the smallest exact s
// (every larger one up to d's top bit is exact too; a test checks both).
struct DivisorTable {
  uint32_t Reciprocal27[MaxDivisor / 2 + 1];
  uint8_t MinShift[MaxDivisor / 2 + 1];
};

constexpr DivisorTable Divisors = [] {
  DivisorTable table{};
  for (int d = 1; d <= MaxDivisor; d += 2) {
    table.Reciprocal27[d / 2] = Reciprocal27Of(d);
    int s = 1;
    while (s < FloorLog2(d) && !ReciprocalExact(d, s)) s++;
    table.MinShift[d / 2] = static_cast<uint8_t>(s);
  }
  return table;
}();

constexpr uint32_t MultiplierFor(int d, int s) {
  return MultiplierFrom(Divisors.Reciprocal27[d / 2], s);
}

// The signed quotients by 25 and by 239, truncated toward zero, for the
// dividends that occur (below 300 and 2400 in magnitude): a multiply-high by
// ceil(2^16 / 25) = 2622, or by ceil(2^20 / 239) = 4388 and a shift by 4,
// gives the floor exactly up to |y| of 4600 and 6700; adding 1 for a negative
// dividend turns the floor into truncation, as the error of the rounded-up
// multiplier only ever pushes a negative quotient below its integer.
constexpr int16_t Magic25 = 2622;
constexpr int16_t Magic239 = 4388;

template <class Ops>
struct Lanes {
  using Vec = typename Ops::Vec;
  using Count = typename Ops::Count;
  static constexpr int Width = Ops::Width;

  // A lane's state at a cell time, kept scaled by 10 so that each dividend is
  // one addition away: X = 10 Rq + digit, the dividend of the term's quotient
  // digit for the lane's next cell (worked out one cell ahead, off the path
  // from the lane's input to its output); Y = 10 R1 + the term's digit of the
  // lane's cell - the lane's input, the first dividend by the ratio; W2 = 10
  // times the remainder of the second division by 239.
  //
  // The next X is 10 X - 10 d q and the next 10 R is 10 y - 250 q (or 2390 q):
  // the products may wrap, but they are taken modulo 2^16, so the difference
  // is 10 (X - d q) = 10 Rq or 10 (y - 25 q) = 10 R exactly, and those fit:
  // 10 Rq < 10 d <= 32430, read unsigned by the multiply-high, and |10 R|
  // stays below 2390. So every dividend is the literal composition's own:
  // X < 10 d, |y| below 300 for 25 and below 2400 for 239.
  template <int V>
  struct State {
    Vec X[V], Y[V], W2[V];
  };

  // The constants of one turn of the chain (L steps), lane by lane.
  template <int V>
  struct Turn {
    static constexpr int L = V * Width;
    alignas(64) int16_t D10[L];  // 10 d
    // The lane's own multiplier for its own shift s, and 2^(16-s): the high
    // half of v 2^(16-s) is v >> s, so a multiply-high shifts each lane by
    // its own count, which no 16-bit shift of SSE2 or AVX2 can do.
    alignas(64) int16_t Multiplier[L], ShiftFactor[L];
    alignas(64) int16_t SharedMultiplier[L];  // the multiplier for the vector's SharedShift
    alignas(64) int16_t Q0[L], X1[L];         // the step's digit of cell 0, dividend of cell 1
    alignas(64) int16_t Lane[L];              // g
    Count SharedShift[V];                     // the shift that all of vector v's lanes can take
    bool AllShareShift;                       // whether every vector can take its SharedShift
  };

  // In the rolling form, each lane's own constants, in registers, taken from
  // the next turn's lane by lane as the lanes turn.
  template <int V>
  struct OwnConstants {
    Vec D10[V], Multiplier[V], ShiftFactor[V];
  };

  // How a cell time works out the term's quotient digit: with the shift that
  // a vector's lanes share, with each lane's own (both from the turn's
  // constants), or with each lane's own while the lanes turn one by one.
  enum class Form { SharedShift, OwnShift, Rolling };

  // Everything a cell time calls is always_inline: it is one loop body,
  // compiled into each of the loops that run it.
  //
  // Opaque keeps the constant a multiplier: the compiler would turn the
  // multiply into shifts and adds, more vector operations than the one.
  [[gnu::always_inline]] static inline Vec TimesConstant(Vec v, int16_t constant) {
    return Ops::MulLo(v, Ops::Opaque(Ops::Set(constant)));
  }

  [[gnu::always_inline]] static inline Vec DivTrunc25(Vec y) {
    return Ops::Sub(Ops::MulHiS(y, Ops::Set(Magic25)), Ops::Negative(y));
  }

  [[gnu::always_inline]] static inline Vec DivTrunc239(Vec y) {
    return Ops::Sub(Ops::Srai4(Ops::MulHiS(y, Ops::Set(Magic239))), Ops::Negative(y));
  }

  // The lanes of vector v are the steps v, v + V, v + 2 V, ...: the chain runs
  // across the vectors first, so lane g - 1 is the same lane of the vector
  // before, or for vector 0 the lane below in the last vector, and only that
  // one hand-over needs a shift across lanes.
  static constexpr int LaneOf(int v, int slot, int vectors) { return slot * vectors + v; }

  // The term's quotient digit of the dividends x of vector v.
  template <int V, Form F>
  [[gnu::always_inline]] static inline Vec TermDigit(Vec x, const Turn<V>& turn,
                                                     const OwnConstants<V>& own, int v) {
    if constexpr (F == Form::SharedShift) {
      const Vec multiplier = Ops::Load(turn.SharedMultiplier + v * Width);
      return Ops::ShiftRightU(Ops::MulHiU(x, multiplier), turn.SharedShift[v]);
    } else if constexpr (F == Form::OwnShift) {
      const Vec multiplier = Ops::Load(turn.Multiplier + v * Width);
      return Ops::MulHiU(Ops::MulHiU(x, multiplier), Ops::Load(turn.ShiftFactor + v * Width));
    } else {
      return Ops::MulHiU(Ops::MulHiU(x, own.Multiplier[v]), own.ShiftFactor[v]);
    }
  }

  // In the rolling form, the lane `turning` of vector v has its step's last
  // cell now: it starts the next step at cell 0, with that step's digit of
  // cell 0 in Y, its dividend of cell 1 in X, no remainder in W2, and its
  // constants.
  template <int V, bool By239Twice>
  [[gnu::always_inline]] static inline void StartNextStep(Vec& nextX, Vec& nextY, Vec& w2,
                                                          OwnConstants<V>& own, const Turn<V>& turn,
                                                          int v, int turning) {
    const Vec here =
        Ops::Equal(Ops::Load(turn.Lane + v * Width), Ops::Set(static_cast<int16_t>(turning)));
    nextX = Ops::Select(here, Ops::Load(turn.X1 + v * Width), nextX);
    nextY = Ops::Select(here, Ops::Load(turn.Q0 + v * Width), nextY);
    if constexpr (By239Twice) w2 = Ops::AndNot(here, w2);
    own.D10[v] = Ops::Select(here, Ops::Load(turn.D10 + v * Width), own.D10[v]);
    own.Multiplier[v] =
        Ops::Select(here, Ops::Load(turn.Multiplier + v * Width), own.Multiplier[v]);
    own.ShiftFactor[v] =
        Ops::Select(here, Ops::Load(turn.ShiftFactor + v * Width), own.ShiftFactor[v]);
  }

  // One cell time of every lane; returns the last lane's output. Lane g
  // works on cell t - g of its step; its input is what lane g - 1 gave one
  // cell time ago, and lane 0 takes x0Next from memory as its input of the
  // next cell time. The vectors are done from the last, so that vector v + 1
  // already holds the start of its next dividend, 10 R1 + the term's digit,
  // when vector v's output comes out to be subtracted from it: only the
  // dividends are carried from one cell time to the next, never the outputs,
  // which keeps the live state of six vectors within the sixteen registers.
  template <int V, bool By239Twice, Form F>
  [[gnu::always_inline]] static inline int16_t CellTime(State<V>& state, OwnConstants<V>& own,
                                                        const Turn<V>& turn, int16_t x0Next,
                                                        int turning) {
    Vec last{};  // the last vector's output, set first
                 // Unrolled so that every vector's state stays in registers: a loop over
                 // the vectors keeps it in memory.
#pragma GCC unroll 8
    for (int v = V - 1; v >= 0; v--) {
      const Vec y = state.Y[v];
      // Opaque on each quotient: worked out once, not spread into the sums
      // that use it, which would work parts of it out twice.
      const Vec q = Ops::Opaque(By239Twice ? DivTrunc239(y) : DivTrunc25(y));
      const Vec w1 = Ops::Sub(TimesConstant(y, 10), TimesConstant(q, By239Twice ? 2390 : 250));
      Vec out = q, w2;
      if constexpr (By239Twice) {
        const Vec y2 = Ops::Add(state.W2[v], q);
        out = Ops::Opaque(DivTrunc239(y2));
        w2 = Ops::Sub(TimesConstant(y2, 10), TimesConstant(out, 2390));
      }
      // The term's quotient digit of the next cell, one cell ahead.
      const Vec x = state.X[v];
      const Vec digit = TermDigit<V, F>(x, turn, own, v);
      const Vec d10 = F == Form::Rolling ? own.D10[v] : Ops::Load(turn.D10 + v * Width);
      Vec nextX = Ops::Sub(TimesConstant(x, 10), Ops::MulLo(digit, d10));
      Vec nextY = Ops::Add(w1, digit);
      // Lane `turning` = slot V + v is in vector turning mod V.
      if (F == Form::Rolling && v == turning % V) {
        StartNextStep<V, By239Twice>(nextX, nextY, w2, own, turn, v, turning);
      }
      state.X[v] = nextX;
      if constexpr (By239Twice) state.W2[v] = w2;
      state.Y[v] = nextY;
      if (v == V - 1) {
        last = out;
      } else {
        state.Y[v + 1] = Ops::Sub(state.Y[v + 1], out);
      }
    }
    state.Y[0] = Ops::Sub(state.Y[0], Ops::ShiftInValue(last, x0Next));
    return Ops::LastLane(last);
  }

  // The closing steps of the series (see StepRun), cell by cell in ascending order.
  template <bool By239Twice>
  struct Closer {
    const StepRun& Run;
    int16_t Remainder = 0;

    [[gnu::always_inline]] inline void Emit(int cell, int16_t value) {
      int16_t complement =
          cell < Run.Head.Count ? Run.Head.Digit[cell] : static_cast<int16_t>(9 - value);
      if (By239Twice) {
        int16_t dividend = static_cast<int16_t>(Remainder * 10 + complement);
        Run.Target.Cell[cell] = static_cast<int16_t>(dividend / 239);
        Remainder = static_cast<int16_t>(dividend % 239);
      } else {
        Run.Acc.Cell[cell] = value;
        Run.Target.Cell[cell] = complement;
      }
    }
  };

  // `cellTimes` cell times with every lane inside its step, lane 0 reading
  // in (zeros when in is null; in[cellTimes] is the input of the cell time
  // after) and the last lane writing cells 1 .. cellTimes, or handing them
  // to the closing steps when it does the series' last step. The state is
  // copied in and out so that the loop keeps it in registers.
  template <int V, bool By239Twice, Form F, bool Closes>
  static void Inside(State<V>& state, const Turn<V>& turn, const int16_t* in, int16_t* acc,
                     int cellTimes, Closer<By239Twice>& closer) {
    State<V> live = state;
    OwnConstants<V> unused;
    for (int i = 0; i < cellTimes; i++) {
      const int16_t out =
          CellTime<V, By239Twice, F>(live, unused, turn, in == nullptr ? int16_t{0} : in[i + 1], 0);
      if constexpr (Closes) {
        closer.Emit(1 + i, out);
      } else {
        acc[1 + i] = out;
      }
    }
    state = live;
  }

  template <int V, bool By239Twice, Form F>
  static void InsideTurn(State<V>& state, const Turn<V>& turn, const int16_t* in, int16_t* acc,
                         int cellTimes, Closer<By239Twice>& closer, bool closes) {
    if (in == nullptr && closes) {
      Inside<V, By239Twice, F, true>(state, turn, nullptr, acc, cellTimes, closer);
    } else if (in == nullptr) {
      Inside<V, By239Twice, F, false>(state, turn, nullptr, acc, cellTimes, closer);
    } else if (closes) {
      Inside<V, By239Twice, F, true>(state, turn, in, acc, cellTimes, closer);
    } else {
      Inside<V, By239Twice, F, false>(state, turn, in, acc, cellTimes, closer);
    }
  }

  // The constants of turn w: lane g does step w L + g - idle, a step before
  // the first (idle, at the start of turn 0 only) with no numerator, so that
  // it passes the zeros it reads on unchanged.
  template <int V>
  static void MakeTurn(Turn<V>& turn, const StepRun& run, int w, int idle) {
    constexpr int L = V * Width;
    auto divisor = [&](int step) { return step < 0 ? 3 : run.First - 2 * step; };
    const int digit0 = run.Numerator.Digit[0];
    const int digit1 = run.Numerator.Count > 1 ? run.Numerator.Digit[1] : 0;
    turn.AllShareShift = true;
    for (int v = 0; v < V; v++) {
      // The vector's smallest divisor is in its last slot, the step furthest on.
      const int sharedShift = FloorLog2(divisor(w * L + LaneOf(v, Width - 1, V) - idle));
      turn.SharedShift[v] = Ops::MakeCount(sharedShift);
      for (int slot = 0; slot < Width; slot++) {
        const int at = v * Width + slot;
        const int step = w * L + LaneOf(v, slot, V) - idle;
        const int d = divisor(step);
        const int ownShift = FloorLog2(d);
        const bool idleLane = step < 0;  // its X stays 0: no multiplier needed
        turn.D10[at] = static_cast<int16_t>(10 * d);
        turn.Multiplier[at] =
            idleLane ? int16_t{0} : static_cast<int16_t>(MultiplierFor(d, ownShift));
        turn.ShiftFactor[at] = static_cast<int16_t>(1 << (16 - ownShift));
        turn.SharedMultiplier[at] =
            idleLane ? int16_t{0} : static_cast<int16_t>(MultiplierFor(d, sharedShift));
        if (!idleLane && Divisors.MinShift[d / 2] > sharedShift) turn.AllShareShift = false;
        // Cell 0's quotient digit and cell 1's dividend: digit0 (3 or 4) is
        // below 2 d, so the digit is 0 or 1.
        const int q0 = digit0 >= d ? 1 : 0;
        turn.Q0[at] = idleLane ? int16_t{0} : static_cast<int16_t>(q0);
        turn.X1[at] = idleLane ? int16_t{0} : static_cast<int16_t>(10 * (digit0 - q0 * d) + digit1);
        turn.Lane[at] = static_cast<int16_t>(LaneOf(v, slot, V));
      }
    }
  }

  // The L + 1 cell times of turn w in which the lanes turn one by one (see
  // RunChain), with the state copied in and out as in Inside.
  template <int V, bool By239Twice>
  [[gnu::always_inline]] static inline void RollOn(State<V>& state, OwnConstants<V>& own,
                                                   const Turn<V>& turn, const StepRun& run,
                                                   Closer<By239Twice>& closer, int w, int turns) {
    constexpr int L = V * Width;
    const int c = run.Last + 1;
    int16_t* acc = run.Acc.Cell;
    const bool reads = w > 0 && w < turns;
    State<V> live = state;
    OwnConstants<V> liveOwn = own;
    for (int turning = 0; turning <= L; turning++) {
      const int16_t x0Next = reads ? acc[turning] : int16_t{0};
      const int16_t out =
          CellTime<V, By239Twice, Form::Rolling>(live, liveOwn, turn, x0Next, turning);
      if (turning < L) {
        if (w == turns) {
          closer.Emit(c - L + turning, out);
        } else if (w > 0) {
          acc[c - L + turning] = out;
        }
      } else if (w == turns - 1) {
        closer.Emit(0, out);
      } else if (w < turns) {
        acc[0] = out;
      }
    }
    state = live;
    own = liveOwn;
  }

  // Out of line for the chains of four vectors and more, whose rolling state
  // cannot stay in registers: inlined, it takes registers from the steady
  // loops after it. The narrower chains keep it inline (see RunChain).
  template <int V, bool By239Twice>
  [[gnu::noinline]] static void RollOnApart(State<V>& state, OwnConstants<V>& own,
                                            const Turn<V>& turn, const StepRun& run,
                                            Closer<By239Twice>& closer, int w, int turns) {
    RollOn<V, By239Twice>(state, own, turn, run, closer, w, turns);
  }

  // The whole series on a rolling chain of V vectors. Turn w runs from cell
  // time w C - 1, when lane 0 has the last cell of turn w - 1, over the L + 1
  // cell times in which the lanes turn one by one (the rolling form), and then
  // to (w + 1) C - 2 with every lane inside turn w. Lane 0 reads position t,
  // cell t mod C; the last lane writes position t - L + 1.
  template <int V, bool By239Twice>
  static void RunChain(const StepRun& run) {
    constexpr int L = V * Width;
    const int c = run.Last + 1;
    const int turns = (run.Steps + L - 1) / L;
    const int idle = turns * L - run.Steps;
    int16_t* acc = run.Acc.Cell;

    Turn<V> turn;
    State<V> state;
    OwnConstants<V> own;
    Closer<By239Twice> closer{run};
    MakeTurn<V>(turn, run, 0, idle);
    for (int v = 0; v < V; v++) {
      state.X[v] = state.Y[v] = state.W2[v] = Ops::Set(0);
      own.D10[v] = Ops::Load(turn.D10 + v * Width);
      own.Multiplier[v] = Ops::Load(turn.Multiplier + v * Width);
      own.ShiftFactor[v] = Ops::Load(turn.ShiftFactor + v * Width);
    }
    for (int w = 0; w <= turns; w++) {
      if (w > 0 && w < turns) MakeTurn<V>(turn, run, w, idle);
      // The turn: lane g has the last cell of its step (of turn w - 1) at
      // cell time w C - 1 + g. Lane 0 reads cell C - 1 of turn w - 1 and then
      // cells 0 .. L - 1 of turn w; the last lane writes cells C - L .. C - 1
      // of turn w - 1 and then cell 0 of turn w. Turn 0 reads zeros, and
      // nothing comes after the last. Each cell time takes the input of the
      // next (lane 0's cell C - 1 came with the cell time before the turn).
      // A narrower chain, whose recurrences set its pace, rolls inline: the
      // copies of the state through memory at a call would cost it more.
      if constexpr (V >= 4) {
        RollOnApart<V, By239Twice>(state, own, turn, run, closer, w, turns);
      } else {
        RollOn<V, By239Twice>(state, own, turn, run, closer, w, turns);
      }
      if (w == turns) break;
      // Every lane inside turn w: lane 0 at cells L .. C - 2, no head digits;
      // the last lane writes cells 1 .. C - L - 1.
      const int cellTimes = c - L - 1;  // cell times w C + L .. (w + 1) C - 2
      const int16_t* in = w == 0 ? nullptr : acc + L;
      const bool closes = w == turns - 1;
      if (turn.AllShareShift) {
        InsideTurn<V, By239Twice, Form::SharedShift>(state, turn, in, acc, cellTimes, closer,
                                                     closes);
      } else {
        InsideTurn<V, By239Twice, Form::OwnShift>(state, turn, in, acc, cellTimes, closer, closes);
      }
    }
  }

  template <bool By239Twice>
  static void RunSeries(const StepRun& run, int vectors) {
    switch (vectors) {
      case 1:
        return RunChain<1, By239Twice>(run);
      case 2:
        return RunChain<2, By239Twice>(run);
      case 3:
        return RunChain<3, By239Twice>(run);
      case 4:
        return RunChain<4, By239Twice>(run);
      case 5:
        return RunChain<5, By239Twice>(run);
      case 6:
        return RunChain<6, By239Twice>(run);
    }
  }

  // The row's Run: the series on the chain that ChainVectors picks, or on
  // ForcedChainVectors vectors when a test sets it; refused when the register
  // is too short for the chain.
  static bool Run(const StepRun& run) {
    const int vectors = ForcedChainVectors != 0 ? ForcedChainVectors : ChainVectors(run, Width);
    if (vectors < 1 || vectors > MaxChainVectors || run.Last < vectors * Width + 1) return false;
    if (run.By239Twice) {
      RunSeries<true>(run, vectors);
    } else {
      RunSeries<false>(run, vectors);
    }
    return true;
  }
};

// The table's row of an instruction set's lanes.
template <class Ops>
constexpr PathRow RowOf(const char* name, bool (*available)()) {
  return {name, Ops::Width, available, Lanes<Ops>::Run};
}

}  // namespace
}  // namespace engine::lanes
