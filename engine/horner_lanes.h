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
// DivideBy), so the series needs no set-up pass.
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
//                                        register (see Times10 and CellTime)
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

// The chain for a series on vectors of `width` lanes: as many vectors as
// serve it best, or 0 when the register is too short for one. A chain of V
// vectors takes V turns C vector cell times (the turns of C cells), each at
// a cost that falls with V while the vectors keep the CPU busy (one vector
// waits on its own latency; more than three no longer fit the registers),
// and turns + 1 times the cost of the lanes turning, which grows with V.
// The costs, in units of 10 ps, were measured on AVX2 (AMD Zen 3); the
// other paths take them as they are.
inline int ChainVectors(const StepRun& run, int width) {
  struct Costs {
    int64_t VectorCell[MaxChainVectors + 1], Turn[MaxChainVectors + 1];
  };
  static constexpr Costs By25 = {{0, 429, 200, 159, 158, 144, 143},
                                 {0, 7100, 17000, 32800, 43000, 59900, 78000}};
  static constexpr Costs By239Twice = {{0, 662, 355, 262, 240, 235, 247},
                                       {0, 9200, 16400, 36100, 52300, 104400, 127900}};
  const Costs& costs = run.By239Twice ? By239Twice : By25;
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
  // In the rolling form, each lane's own constants, changed lane by lane as it turns.
  template <int V>
  struct Own {
    Vec D10[V], M[V], Shift[V];
  };

  // The constants of one turn of the chain (L steps), lane by lane.
  template <int V>
  struct Turn {
    static constexpr int L = V * Width;
    alignas(64) int16_t D10[L];  // 10 d
    // The lane's own multiplier, and 2^(16-s) for its own shift s: the high
    // half of v 2^(16-s) is v >> s, so a multiply-high shifts each lane by
    // its own count, which no 16-bit shift of SSE2 or AVX2 can do.
    alignas(64) int16_t M[L], Shift[L];
    alignas(64) int16_t Uniform[L];    // the multiplier for the vector's shift S
    alignas(64) int16_t Q0[L], X1[L];  // the step's digit of cell 0, dividend of cell 1
    alignas(64) int16_t Index[L];      // g
    Count S[V];                        // the shift that vector v's lanes share, in the uniform form
    bool AllUniform;
  };

  // The constant goes through Ops::Opaque so that the compiler cannot turn
  // the multiplication into shifts and adds, which cost more vector
  // operations than the multiply.
  [[gnu::always_inline]] static inline Vec Times10(Vec v) {
    return Ops::MulLo(v, Ops::Opaque(Ops::Set(10)));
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

  enum class Form { Uniform, PerLane, Rolling };

  // One cell time of every lane; returns the last lane's output. Lane g
  // works on cell t - g of its step; its input is what lane g - 1 gave one
  // cell time ago, and lane 0 takes x0 from memory (x0Next is its input of
  // the next cell time). The vectors are done from the last, so that vector
  // v + 1 already holds the start of its next dividend, 10 R1 + the term's
  // digit, when vector v's output comes out to be subtracted from it: only
  // the dividends are carried from one cell time to the next, never the
  // outputs, which keeps the live state of six vectors within the sixteen
  // registers. In the Rolling form, lane `rel` has its step's last cell now
  // and starts the next step's cell 0 at the next cell time, with that step's
  // constants, its digit of cell 0 in Y and its dividend of cell 1 in X.
  template <int V, bool By239Twice, Form F>
  [[gnu::always_inline]] static inline int16_t CellTime(State<V>& s, Own<V>& own, const Turn<V>& k,
                                                        int16_t x0Next, int rel) {
    // The last vector's output, set first.
    Vec last{};
    // Unrolled in every form: left to itself, GCC keeps this loop in the
    // rolling form of the By239Twice chains (one vector turns in it), and
    // their state then goes through memory at every vector, about three
    // times the cost of a cell time inside a turn.
#pragma GCC unroll 8
    for (int v = V - 1; v >= 0; v--) {
      const Vec y1 = s.Y[v];
      // The quotients go through Ops::Opaque: left to itself, the compiler
      // spreads a quotient's two terms into the sums that use it, which
      // works some of them out twice (four more vector operations a cell
      // time for six vectors, about 5% of the time).
      const Vec q1 = Ops::Opaque(By239Twice ? DivTrunc239(y1) : DivTrunc25(y1));
      const Vec w1 =
          Ops::Sub(Times10(y1), Ops::MulLo(q1, Ops::Opaque(Ops::Set(By239Twice ? 2390 : 250))));
      Vec out = q1, w2;
      if constexpr (By239Twice) {
        const Vec y2 = Ops::Add(s.W2[v], q1);
        out = Ops::Opaque(DivTrunc239(y2));
        w2 = Ops::Sub(Times10(y2), Ops::MulLo(out, Ops::Opaque(Ops::Set(2390))));
      }
      // The term's quotient digit of the next cell, one cell ahead.
      const Vec x = s.X[v];
      Vec q;
      if constexpr (F == Form::Uniform) {
        q = Ops::ShiftRightU(Ops::MulHiU(x, Ops::Load(k.Uniform + v * Width)), k.S[v]);
      } else if constexpr (F == Form::PerLane) {
        q = Ops::MulHiU(Ops::MulHiU(x, Ops::Load(k.M + v * Width)), Ops::Load(k.Shift + v * Width));
      } else {
        q = Ops::MulHiU(Ops::MulHiU(x, own.M[v]), own.Shift[v]);
      }
      const Vec d10 = F == Form::Rolling ? own.D10[v] : Ops::Load(k.D10 + v * Width);
      Vec xn = Ops::Sub(Times10(x), Ops::MulLo(q, d10));
      Vec pn = Ops::Add(w1, q);
      // Lane rel = slot V + v is in vector rel mod V: the others keep their constants.
      if (F == Form::Rolling && v == rel % V) {
        const Vec turning =
            Ops::Equal(Ops::Load(k.Index + v * Width), Ops::Set(static_cast<int16_t>(rel)));
        xn = Ops::Select(turning, Ops::Load(k.X1 + v * Width), xn);
        pn = Ops::Select(turning, Ops::Load(k.Q0 + v * Width), pn);
        if constexpr (By239Twice) w2 = Ops::AndNot(turning, w2);
        own.D10[v] = Ops::Select(turning, Ops::Load(k.D10 + v * Width), own.D10[v]);
        own.M[v] = Ops::Select(turning, Ops::Load(k.M + v * Width), own.M[v]);
        own.Shift[v] = Ops::Select(turning, Ops::Load(k.Shift + v * Width), own.Shift[v]);
      }
      s.X[v] = xn;
      if constexpr (By239Twice) s.W2[v] = w2;
      s.Y[v] = pn;
      if (v == V - 1) {
        last = out;
      } else {
        s.Y[v + 1] = Ops::Sub(s.Y[v + 1], out);
      }
    }
    s.Y[0] = Ops::Sub(s.Y[0], Ops::ShiftInValue(last, x0Next));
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

  // n cell times with every lane inside its step, lane 0 reading in (zeros
  // when in is null; in[n] is the input of the cell time after) and the last
  // lane writing cells 1 .. n, or handing them to the closing steps when it
  // does the series' last step. The state is copied in and out so that the
  // loop keeps it in registers.
  template <int V, bool By239Twice, Form F, bool Closes>
  static void Inside(State<V>& state, const Turn<V>& k, const int16_t* in, int16_t* acc, int n,
                     Closer<By239Twice>& closer) {
    State<V> s = state;
    Own<V> unused;
    for (int i = 0; i < n; i++) {
      const int16_t out =
          CellTime<V, By239Twice, F>(s, unused, k, in == nullptr ? int16_t{0} : in[i + 1], 0);
      if constexpr (Closes) {
        closer.Emit(1 + i, out);
      } else {
        acc[1 + i] = out;
      }
    }
    state = s;
  }

  template <int V, bool By239Twice, Form F>
  static void InsideTurn(State<V>& s, const Turn<V>& k, const int16_t* in, int16_t* acc, int n,
                         Closer<By239Twice>& closer, bool closes) {
    if (in == nullptr && closes) {
      Inside<V, By239Twice, F, true>(s, k, nullptr, acc, n, closer);
    } else if (in == nullptr) {
      Inside<V, By239Twice, F, false>(s, k, nullptr, acc, n, closer);
    } else if (closes) {
      Inside<V, By239Twice, F, true>(s, k, in, acc, n, closer);
    } else {
      Inside<V, By239Twice, F, false>(s, k, in, acc, n, closer);
    }
  }

  // The constants of turn w: lane g does step w L + g - idle, a step before
  // the first (idle, at the start of turn 0 only) with no numerator, so that
  // it passes the zeros it reads on unchanged.
  template <int V>
  static void MakeTurn(Turn<V>& k, const StepRun& run, int w, int idle) {
    constexpr int L = V * Width;
    auto divisor = [&](int step) { return step < 0 ? 3 : run.First - 2 * step; };
    const int digit0 = run.Numerator.Digit[0];
    const int digit1 = run.Numerator.Count > 1 ? run.Numerator.Digit[1] : 0;
    k.AllUniform = true;
    for (int v = 0; v < V; v++) {
      // The vector's smallest divisor is in its last slot, the step furthest on.
      const int s = FloorLog2(divisor(w * L + LaneOf(v, Width - 1, V) - idle));
      k.S[v] = Ops::MakeCount(s);
      for (int slot = 0; slot < Width; slot++) {
        const int at = v * Width + slot;
        const int step = w * L + LaneOf(v, slot, V) - idle;
        const int d = divisor(step);
        const int own = FloorLog2(d);
        const bool idleLane = step < 0;  // its X stays 0: no multiplier needed
        k.D10[at] = static_cast<int16_t>(10 * d);
        k.M[at] = idleLane ? int16_t{0} : static_cast<int16_t>(MultiplierFor(d, own));
        k.Shift[at] = static_cast<int16_t>(1 << (16 - own));
        k.Uniform[at] = idleLane ? int16_t{0} : static_cast<int16_t>(MultiplierFor(d, s));
        if (!idleLane && Divisors.MinShift[d / 2] > s) k.AllUniform = false;
        // Cell 0's quotient digit and cell 1's dividend: digit0 (3 or 4) is
        // below 2 d, so the digit is 0 or 1.
        const int q0 = digit0 >= d ? 1 : 0;
        k.Q0[at] = idleLane ? int16_t{0} : static_cast<int16_t>(q0);
        k.X1[at] = idleLane ? int16_t{0} : static_cast<int16_t>(10 * (digit0 - q0 * d) + digit1);
        k.Index[at] = static_cast<int16_t>(LaneOf(v, slot, V));
      }
    }
  }

  // The L + 1 cell times of turn w in which the lanes turn one by one (see
  // RunChain), with the state copied in and out as in Inside.
  template <int V, bool By239Twice>
  [[gnu::always_inline]] static inline void RollOn(State<V>& state, Own<V>& ownState,
                                                   const Turn<V>& k, const StepRun& run,
                                                   Closer<By239Twice>& closer, int w, int turns) {
    constexpr int L = V * Width;
    const int c = run.Last + 1;
    int16_t* acc = run.Acc.Cell;
    const bool reads = w > 0 && w < turns;
    State<V> s = state;
    Own<V> own = ownState;
    for (int rel = 0; rel <= L; rel++) {
      const int16_t x0Next = reads ? acc[rel] : int16_t{0};
      const int16_t out = CellTime<V, By239Twice, Form::Rolling>(s, own, k, x0Next, rel);
      if (rel < L) {
        if (w == turns) {
          closer.Emit(c - L + rel, out);
        } else if (w > 0) {
          acc[c - L + rel] = out;
        }
      } else if (w == turns - 1) {
        closer.Emit(0, out);
      } else if (w < turns) {
        acc[0] = out;
      }
    }
    state = s;
    ownState = own;
  }

  // RollOn as a function of its own, for the chains of four vectors and more:
  // there the rolling form's 30 state vectors cannot stay in registers, and
  // compiled into RunChain, the registers GCC gives them cost the steady loops
  // that follow (about 2.5% of the time at N = 2158). For the narrower chains,
  // whose recurrences set their pace, the copies through memory at the call
  // would cost more than that.
  template <int V, bool By239Twice>
  [[gnu::noinline]] static void RollOnApart(State<V>& state, Own<V>& ownState, const Turn<V>& k,
                                            const StepRun& run, Closer<By239Twice>& closer, int w,
                                            int turns) {
    RollOn<V, By239Twice>(state, ownState, k, run, closer, w, turns);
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

    Turn<V> k;
    State<V> s;
    Own<V> own;
    Closer<By239Twice> closer{run};
    MakeTurn<V>(k, run, 0, idle);
    for (int v = 0; v < V; v++) {
      s.X[v] = s.Y[v] = s.W2[v] = Ops::Set(0);
      own.D10[v] = Ops::Load(k.D10 + v * Width);
      own.M[v] = Ops::Load(k.M + v * Width);
      own.Shift[v] = Ops::Load(k.Shift + v * Width);
    }
    for (int w = 0; w <= turns; w++) {
      if (w > 0 && w < turns) MakeTurn<V>(k, run, w, idle);
      // The turn: lane rel has the last cell of its step (of turn w - 1) at
      // cell time w C - 1 + rel. Lane 0 reads cell C - 1 of turn w - 1 and then
      // cells 0 .. L - 1 of turn w; the last lane writes cells C - L .. C - 1
      // of turn w - 1 and then cell 0 of turn w. Turn 0 reads zeros, and
      // nothing comes after the last. Each cell time takes the input of the
      // next (lane 0's cell C - 1 came with the cell time before the turn).
      if constexpr (V >= 4) {
        RollOnApart<V, By239Twice>(s, own, k, run, closer, w, turns);
      } else {
        RollOn<V, By239Twice>(s, own, k, run, closer, w, turns);
      }
      if (w == turns) break;
      // Every lane inside turn w: lane 0 at cells L .. C - 2, no head digits;
      // the last lane writes cells 1 .. C - L - 1.
      const int n = c - L - 1;  // cell times w C + L .. (w + 1) C - 2
      const int16_t* in = w == 0 ? nullptr : acc + L;
      if (k.AllUniform) {
        InsideTurn<V, By239Twice, Form::Uniform>(s, k, in, acc, n, closer, w == turns - 1);
      } else {
        InsideTurn<V, By239Twice, Form::PerLane>(s, k, in, acc, n, closer, w == turns - 1);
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
