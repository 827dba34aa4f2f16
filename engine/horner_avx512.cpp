// The Horner steps in 16-bit lanes of AVX-512BW: thirty-two steps to a
// vector. This file alone is compiled for AVX-512F and AVX-512BW, where the
// build can (MACHIN_AVX512_LANES); its row is chosen only where the CPU has
// them and the system saves the registers (engine/paths.cpp, compiled for
// every x86-64, asks).
#include "engine/paths.h"

#if defined(MACHIN_AVX512_LANES)
// GCC 12.2's AVX-512 intrinsics make the unused input of an unmasked form
// "undefined" by a variable set from itself, which its own warnings then
// take for a read of an uninitialised value: not a fault of this file's.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#include "engine/horner_lanes.h"

namespace engine {
namespace lanes {
namespace {

struct Avx512 {
  using Vec = __m512i;
  using Count = __m128i;
  static constexpr int Width = 32;
  static Count MakeCount(int s) { return _mm_cvtsi32_si128(s); }
  static Vec Set(int16_t x) { return _mm512_set1_epi16(x); }
  static Vec Load(const int16_t* p) { return _mm512_load_si512(p); }
  static Vec Add(Vec a, Vec b) { return _mm512_add_epi16(a, b); }
  static Vec Sub(Vec a, Vec b) { return _mm512_sub_epi16(a, b); }
  static Vec MulLo(Vec a, Vec b) { return _mm512_mullo_epi16(a, b); }
  static Vec MulHiU(Vec a, Vec b) { return _mm512_mulhi_epu16(a, b); }
  static Vec MulHiS(Vec a, Vec b) { return _mm512_mulhi_epi16(a, b); }
  static Vec Srai4(Vec a) { return _mm512_srai_epi16(a, 4); }
  static Vec ShiftRightU(Vec a, Count s) { return _mm512_srl_epi16(a, s); }
  static Vec Negative(Vec a) { return _mm512_srai_epi16(a, 15); }
  // The lanes take masks as vectors, all ones or zeros a lane, as AVX2's do:
  // the compare's mask register is spread into one, and a select is a
  // bitwise one (ternary-logic table 0xCA: the mask's bit picks a's, else b's).
  static Vec Equal(Vec a, Vec b) { return _mm512_movm_epi16(_mm512_cmpeq_epi16_mask(a, b)); }
  static Vec AndNot(Vec mask, Vec b) { return _mm512_andnot_si512(mask, b); }
  static Vec Select(Vec mask, Vec a, Vec b) { return _mm512_ternarylogic_epi32(mask, a, b, 0xCA); }
  // Lanes move up by one and lane 0 takes x, in one two-source permute:
  // lane j takes lane j - 1 of v, lane 0 takes lane 0 (index 32) of x's
  // vector. (The AVX2 lanes' way, a shuffle across the quarters and an
  // alignr, made the short registers' chains slower here.)
  static Vec ShiftInValue(Vec v, int16_t x) {
    const Vec up = _mm512_set_epi16(30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15,
                                    14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 32);
    const Vec in = _mm512_castsi128_si512(_mm_cvtsi32_si128(static_cast<uint16_t>(x)));
    return _mm512_permutex2var_epi16(v, up, in);
  }
  static int16_t LastLane(Vec v) {
    return static_cast<int16_t>(_mm_extract_epi16(_mm512_extracti32x4_epi32(v, 3), 7));
  }
  static Vec Opaque(Vec v) {
    asm("" : "+v"(v));
    return v;
  }
};

}  // namespace
}  // namespace lanes

const PathRow Avx512Row = lanes::RowOf<lanes::Avx512>("AVX-512", Avx512Available);

}  // namespace engine

#endif  // MACHIN_AVX512_LANES
