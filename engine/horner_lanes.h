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
#pragma once

#include <cstdint>

namespace engine::lanes {

// The steps with divisors First, First - 2, ..., First - 2 (Steps - 1) over
// cells 0 .. Last of acc, with the numerator's digits at cells 0 and 1.
struct StepRun {
  int16_t* Acc;
  int Last;
  int16_t First;
  int Steps;
  int16_t Digit0, Digit1;
  bool By239Twice;  // ratio 239^2 as two divisions by 239; else 25
};

// The vector paths return false when the CPU lacks them or the run is too
// short for a full chain of lanes; the caller then runs the scalar path.
void RunScalar(const StepRun& run);
bool RunBaseline(const StepRun& run);  // 16-bit lanes of the baseline x86-64 set
bool RunAvx2(const StepRun& run);
bool Avx2Available();
bool RunNeon(const StepRun& run);  // 16-bit lanes of NEON; AArch64 only

// The quotient digit of x / d for 0 <= x < 10 d without a division: with
// 2^(16+s) >= 10 d^2 and M = ceil(2^(16+s) / d), the error of x M / 2^(16+s)
// against x / d is below x (M d - 2^(16+s)) / (d 2^(16+s)) < 1 / d, too small
// to reach the next integer. M fits 16 bits for every d up to 6553 with the
// smallest such s >= 1, and the shift right by s is a multiply-high by 2^(16-s).
struct Reciprocal {
  uint16_t M;
  uint16_t Shift;  // 2^(16-s)
};

inline Reciprocal ReciprocalOf(int d) {
  int s = 1;
  while ((int64_t{1} << (16 + s)) < int64_t{10} * d * d) s++;
  int64_t m = ((int64_t{1} << (16 + s)) + d - 1) / d;
  return {static_cast<uint16_t>(m), static_cast<uint16_t>(1 << (16 - s))};
}

namespace {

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
  static constexpr int Width = Ops::Width;

  template <int V>
  struct State {
    Vec Out[V];  // each lane's Acc cell of the last cell time
    Vec Rq[V];   // remainders of numerator / d
    Vec R1[V];   // remainders of the first division by the ratio
    Vec R2[V];   // of the second division by 239
  };

  template <int V>
  struct Constants {
    Vec D[V], M[V], Shift[V], Active[V], Index[V];
  };

  // Keeps the compiler from turning a multiplication by a constant into
  // shifts and adds, which cost more vector operations than the multiply.
  [[gnu::always_inline]] static inline Vec Opaque(Vec v) {
    asm("" : "+x"(v));
    return v;
  }

  [[gnu::always_inline]] static inline Vec Times10(Vec v) {
    return Ops::MulLo(v, Opaque(Ops::Set(10)));
  }

  [[gnu::always_inline]] static inline Vec DivTrunc25(Vec y, Vec& r) {
    Vec q = Ops::Add(Ops::MulHiS(y, Ops::Set(Magic25)), Ops::SignBit(y));
    r = Ops::Sub(y, Ops::MulLo(q, Opaque(Ops::Set(25))));
    return q;
  }

  [[gnu::always_inline]] static inline Vec DivTrunc239(Vec y, Vec& r) {
    Vec q = Ops::Add(Ops::Srai4(Ops::MulHiS(y, Ops::Set(Magic239))), Ops::SignBit(y));
    r = Ops::Sub(y, Ops::MulLo(q, Opaque(Ops::Set(239))));
    return q;
  }

  // One cell time of every lane. The chain runs across the vectors first:
  // lane g is lane g / V of vector g % V, so lane g - 1 is the same lane of the
  // vector before, or for vector 0 the lane below in the last vector, and only
  // that one hand-over needs a shift across lanes. Lane g works on cell t - g;
  // its input is what lane g - 1 gave one cell time ago, and lane 0 takes x0
  // from memory. The vectors are done from the last so that each still sees
  // its neighbour's output of the previous cell time.
  template <int V, bool By239Twice, bool Masked, bool Head>
  [[gnu::always_inline]] static inline void CellTime(State<V>& s, const Constants<V>& k, int t,
                                                     int16_t x0, int16_t digit0, int16_t digit1) {
    const Vec in0 = Ops::ShiftInValue(s.Out[V - 1], x0);
    for (int v = V - 1; v >= 0; v--) {
      Vec in = v == 0 ? in0 : s.Out[v - 1];
      Vec x = Times10(s.Rq[v]);
      if constexpr (Head) {
        // Cells 0 and 1 carry the numerator's digits; a lane not yet started
        // (cell below 0) keeps all zeros, as its input is zero too.
        Vec at0 =
            Ops::And(Ops::Equal(k.Index[v], Ops::Set(static_cast<int16_t>(t))), Ops::Set(digit0));
        Vec at1 = Ops::And(Ops::Equal(k.Index[v], Ops::Set(static_cast<int16_t>(t - 1))),
                           Ops::Set(digit1));
        x = Ops::Add(x, Ops::Or(at0, at1));
      }
      Vec q = Ops::MulHiU(Ops::MulHiU(x, k.M[v]), k.Shift[v]);
      s.Rq[v] = Ops::Sub(x, Ops::MulLo(q, k.D[v]));
      Vec a = Ops::Sub(q, in);
      Vec y = Ops::Add(Times10(s.R1[v]), a);
      Vec result;
      if constexpr (By239Twice) {
        Vec q1 = DivTrunc239(y, s.R1[v]);
        result = DivTrunc239(Ops::Add(Times10(s.R2[v]), q1), s.R2[v]);
      } else {
        result = DivTrunc25(y, s.R1[v]);
      }
      s.Out[v] = Masked ? Ops::Select(k.Active[v], result, in) : result;
    }
  }

  // One chain of V * Width steps, the last lanes idle (passing their input on)
  // when the series has fewer steps left. Needs Last >= V * Width + 1.
  template <int V, bool By239Twice, bool Masked>
  static void RunChain(const StepRun& run, int first, int count) {
    constexpr int L = V * Width;
    alignas(64) int16_t d[L], m[L], shift[L], active[L], index[L];
    for (int slot = 0; slot < L; slot++) {
      int g = slot % Width * V + slot / Width;  // the lane of vector slot / Width
      int divisor = g < count ? first - 2 * g : 3;
      Reciprocal r = ReciprocalOf(divisor);
      d[slot] = static_cast<int16_t>(divisor);
      m[slot] = static_cast<int16_t>(r.M);
      shift[slot] = static_cast<int16_t>(r.Shift);
      active[slot] = g < count ? -1 : 0;
      index[slot] = static_cast<int16_t>(g);
    }
    Constants<V> k;
    State<V> s;
    for (int v = 0; v < V; v++) {
      k.D[v] = Ops::Load(d + v * Width);
      k.M[v] = Ops::Load(m + v * Width);
      k.Shift[v] = Ops::Load(shift + v * Width);
      k.Active[v] = Ops::Load(active + v * Width);
      k.Index[v] = Ops::Load(index + v * Width);
      s.Out[v] = s.Rq[v] = s.R1[v] = s.R2[v] = Ops::Set(0);
    }
    int16_t* acc = run.Acc;
    const int last = run.Last;
    const int16_t d0 = run.Digit0, d1 = run.Digit1;
    int t = 0;
    // Cell 1 reaches the last lane at cell time L; its output first at L - 1.
    for (; t < L - 1; t++) CellTime<V, By239Twice, Masked, true>(s, k, t, acc[t], d0, d1);
    for (; t <= L; t++) {
      CellTime<V, By239Twice, Masked, true>(s, k, t, acc[t], d0, d1);
      acc[t - L + 1] = Ops::LastLane(s.Out[V - 1]);
    }
    for (; t <= last; t++) {
      CellTime<V, By239Twice, Masked, false>(s, k, t, acc[t], d0, d1);
      acc[t - L + 1] = Ops::LastLane(s.Out[V - 1]);
    }
    // Drain: nothing more is read; cells beyond Last are never written.
    for (; t < last + L; t++) {
      CellTime<V, By239Twice, Masked, false>(s, k, t, 0, d0, d1);
      acc[t - L + 1] = Ops::LastLane(s.Out[V - 1]);
    }
  }

  template <int V, bool By239Twice>
  static bool RunSeries(const StepRun& run) {
    constexpr int L = V * Width;
    if (run.Last < L + 1) return false;
    for (int done = 0; done < run.Steps; done += L) {
      int first = run.First - 2 * done;
      int count = run.Steps - done < L ? run.Steps - done : L;
      if (count == L) {
        RunChain<V, By239Twice, false>(run, first, count);
      } else {
        RunChain<V, By239Twice, true>(run, first, count);
      }
    }
    return true;
  }

  template <int V25, int V239>
  static bool Run(const StepRun& run) {
    return run.By239Twice ? RunSeries<V239, true>(run) : RunSeries<V25, false>(run);
  }
};

}  // namespace
}  // namespace engine::lanes
