// The Horner steps in 16-bit lanes of the baseline x86-64 instruction set
// (SSE2), which every x86-64 CPU has: eight steps to a vector. WebAssembly's
// SIMD128 builds them too, through its SSE2 header.
#include "engine/paths.h"

#if defined(MACHIN_SSE2_LANES)
#include <emmintrin.h>

#include "engine/horner_lanes.h"

namespace engine {
namespace lanes {
namespace {

struct Sse2 {
  using Vec = __m128i;
  using Count = __m128i;
  static constexpr int Width = 8;
  static Count MakeCount(int s) { return _mm_cvtsi32_si128(s); }
  static Vec Set(int16_t x) { return _mm_set1_epi16(x); }
  static Vec Load(const int16_t* p) { return _mm_load_si128(reinterpret_cast<const Vec*>(p)); }
  static Vec Add(Vec a, Vec b) { return _mm_add_epi16(a, b); }
  static Vec Sub(Vec a, Vec b) { return _mm_sub_epi16(a, b); }
  static Vec MulLo(Vec a, Vec b) { return _mm_mullo_epi16(a, b); }
  static Vec MulHiU(Vec a, Vec b) { return _mm_mulhi_epu16(a, b); }
  static Vec MulHiS(Vec a, Vec b) { return _mm_mulhi_epi16(a, b); }
  static Vec Srai4(Vec a) { return _mm_srai_epi16(a, 4); }
  static Vec ShiftRightU(Vec a, Count s) { return _mm_srl_epi16(a, s); }
  static Vec Negative(Vec a) { return _mm_cmpgt_epi16(_mm_setzero_si128(), a); }
  static Vec Equal(Vec a, Vec b) { return _mm_cmpeq_epi16(a, b); }
  static Vec AndNot(Vec mask, Vec b) { return _mm_andnot_si128(mask, b); }
  static Vec Select(Vec mask, Vec a, Vec b) {
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
  }
  // Lanes move up by one; lane 0 takes x.
  static Vec ShiftInValue(Vec v, int16_t x) {
    return _mm_or_si128(_mm_slli_si128(v, 2), _mm_cvtsi32_si128(static_cast<uint16_t>(x)));
  }
  static int16_t LastLane(Vec v) { return static_cast<int16_t>(_mm_extract_epi16(v, 7)); }
  static Vec Opaque(Vec v) {
#if defined(__wasm__)
#if defined(MACHIN_WASM_VECTOR_ASM)
    asm("" : "+r"(v));  // WebAssembly has no x registers; its SSE2 header works on SIMD128
#endif                  // else the compiler cannot take a vector in an asm (the web build's check)
#else
    asm("" : "+x"(v));
#endif
    return v;
  }
};

bool Always() {
  return true;
}

}  // namespace
}  // namespace lanes

const PathRow BaselineRow = lanes::RowOf<lanes::Sse2>("baseline x86-64", lanes::Always);

}  // namespace engine

#endif  // MACHIN_SSE2_LANES
