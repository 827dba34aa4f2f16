// The Horner steps in 16-bit lanes of AVX2: sixteen steps to a vector. This
// file alone is compiled for AVX2, where the build can (MACHIN_AVX2_LANES);
// its row is chosen only where the CPU has it.
#include "engine/paths.h"

#if defined(MACHIN_AVX2_LANES)
#include <immintrin.h>

#include "engine/horner_lanes.h"

namespace engine {
namespace lanes {
namespace {

struct Avx2 {
  using Vec = __m256i;
  using Count = __m128i;
  static constexpr int Width = 16;
  static Count MakeCount(int s) { return _mm_cvtsi32_si128(s); }
  static Vec Set(int16_t x) { return _mm256_set1_epi16(x); }
  static Vec Load(const int16_t* p) { return _mm256_load_si256(reinterpret_cast<const Vec*>(p)); }
  static Vec Add(Vec a, Vec b) { return _mm256_add_epi16(a, b); }
  static Vec Sub(Vec a, Vec b) { return _mm256_sub_epi16(a, b); }
  static Vec MulLo(Vec a, Vec b) { return _mm256_mullo_epi16(a, b); }
  static Vec MulHiU(Vec a, Vec b) { return _mm256_mulhi_epu16(a, b); }
  static Vec MulHiS(Vec a, Vec b) { return _mm256_mulhi_epi16(a, b); }
  static Vec Srai4(Vec a) { return _mm256_srai_epi16(a, 4); }
  static Vec ShiftRightU(Vec a, Count s) { return _mm256_srl_epi16(a, s); }
  // The sign spread across the lane: no register is held for a zero to compare with.
  static Vec Negative(Vec a) { return _mm256_srai_epi16(a, 15); }
  static Vec Equal(Vec a, Vec b) { return _mm256_cmpeq_epi16(a, b); }
  static Vec AndNot(Vec mask, Vec b) { return _mm256_andnot_si256(mask, b); }
  static Vec Select(Vec mask, Vec a, Vec b) { return _mm256_blendv_epi8(b, a, mask); }
  // Lanes move up by one across both halves; lane 0 takes lane 15 of prev:
  // the permute puts prev's high half under v's low half and v's low half
  // under its high half, and alignr takes the top lane of each below the other.
  static Vec ShiftIn(Vec v, Vec prev) {
    return _mm256_alignr_epi8(v, _mm256_permute2x128_si256(v, prev, 0x03), 14);
  }
  static Vec ShiftInValue(Vec v, int16_t x) { return ShiftIn(v, _mm256_set1_epi16(x)); }
  static int16_t LastLane(Vec v) { return static_cast<int16_t>(_mm256_extract_epi16(v, 15)); }
  static Vec Opaque(Vec v) {
    asm("" : "+x"(v));
    return v;
  }
};

bool Avx2Available() {
  return __builtin_cpu_supports("avx2");
}

}  // namespace
}  // namespace lanes

const PathRow Avx2Row = lanes::RowOf<lanes::Avx2>("AVX2", lanes::Avx2Available);

}  // namespace engine

#endif  // MACHIN_AVX2_LANES
