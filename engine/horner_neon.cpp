// The Horner steps in 16-bit lanes of NEON (Advanced SIMD), which every
// AArch64 CPU has: eight steps to a vector, no run-time choice.
#include "engine/paths.h"

#if defined(MACHIN_NEON_LANES)
#include <arm_neon.h>

#include "engine/horner_lanes.h"

namespace engine {
namespace lanes {
namespace {

// NEON has no 16-bit multiply-high. MulHiU is exact for every pair: the two
// widening multiplies give the full 32-bit products, and the unzip keeps
// their high halves. MulHiS serves only the even multipliers Magic25 and
// Magic239: sqdmulh(a, b / 2) is floor(2 a (b / 2) / 2^16), which for even b
// is floor(a b / 2^16) itself, and saturates only for a = b / 2 = -2^15.
static_assert(Magic25 % 2 == 0 && Magic239 % 2 == 0, "MulHiS halves its multiplier");

struct Neon {
  using Vec = int16x8_t;
  using Count = int16x8_t;  // minus the shift, in every lane: ushl shifts right by it
  static constexpr int Width = 8;
  static uint16x8_t ToU16(Vec a) { return vreinterpretq_u16_s16(a); }
  static Vec ToS16(uint16x8_t a) { return vreinterpretq_s16_u16(a); }

  static Count MakeCount(int s) { return vdupq_n_s16(static_cast<int16_t>(-s)); }
  static Vec Set(int16_t x) { return vdupq_n_s16(x); }
  static Vec Load(const int16_t* p) { return vld1q_s16(p); }
  static Vec Add(Vec a, Vec b) { return vaddq_s16(a, b); }
  static Vec Sub(Vec a, Vec b) { return vsubq_s16(a, b); }
  static Vec MulLo(Vec a, Vec b) { return vmulq_s16(a, b); }
  static Vec MulHiU(Vec a, Vec b) {
    uint32x4_t low = vmull_u16(vget_low_u16(ToU16(a)), vget_low_u16(ToU16(b)));
    uint32x4_t high = vmull_high_u16(ToU16(a), ToU16(b));
    return ToS16(vuzp2q_u16(vreinterpretq_u16_u32(low), vreinterpretq_u16_u32(high)));
  }
  static Vec MulHiS(Vec a, Vec evenB) { return vqdmulhq_s16(a, vshrq_n_s16(evenB, 1)); }
  static Vec Srai4(Vec a) { return vshrq_n_s16(a, 4); }
  static Vec ShiftRightU(Vec a, Count minusS) { return ToS16(vshlq_u16(ToU16(a), minusS)); }
  static Vec Negative(Vec a) { return ToS16(vcltzq_s16(a)); }
  static Vec Equal(Vec a, Vec b) { return ToS16(vceqq_s16(a, b)); }
  static Vec AndNot(Vec mask, Vec b) { return vbicq_s16(b, mask); }
  static Vec Select(Vec mask, Vec a, Vec b) { return vbslq_s16(ToU16(mask), a, b); }
  // Lanes move up by one; lane 0 takes x.
  static Vec ShiftInValue(Vec v, int16_t x) { return vextq_s16(vdupq_n_s16(x), v, 7); }
  static int16_t LastLane(Vec v) { return vgetq_lane_s16(v, 7); }
  static Vec Opaque(Vec v) {
    asm("" : "+w"(v));
    return v;
  }
};

bool Always() {
  return true;
}

}  // namespace
}  // namespace lanes

const PathRow NeonRow = lanes::RowOf<lanes::Neon>("NEON", lanes::Always);

}  // namespace engine

#endif  // MACHIN_NEON_LANES
