// The rows this build compiles, and ComputePi's choice of them.
#include "engine/paths.h"

#if defined(MACHIN_AVX512_LANES)
#include <cpuid.h>
#endif

namespace engine {

namespace {

// In the order they are tried: the fastest first, the scalar row last.
constexpr const PathRow* Built[] = {
#if defined(MACHIN_AVX512_LANES)
    &Avx512Row,
#endif
#if defined(MACHIN_AVX2_LANES)
    &Avx2Row,
#endif
#if defined(MACHIN_SSE2_LANES)
    &BaselineRow,
#endif
#if defined(MACHIN_NEON_LANES)
    &NeonRow,
#endif
    &ScalarRow,
};

template <int Count>
constexpr PathList ListOf(const PathRow* const (&rows)[Count]) {
  static_assert(Count <= MaxPaths);
  PathList list = {{}, Count};
  for (int p = 0; p < Count; p++) list.Row[p] = rows[p];
  return list;
}

}  // namespace

constinit const PathList BuiltPaths = ListOf(Built);

int ForcedChainVectors = 0;

PathList AvailablePaths(const PathList& paths) {
  PathList available = {{}, 0};
  for (int p = 0; p < paths.Count; p++) {
    if (paths.Row[p]->Available()) available.Row[available.Count++] = paths.Row[p];
  }
  return available;
}

namespace {
PathList Chosen = {{}, 0};  // empty until the first call
}  // namespace

const PathList& ChosenPaths() {
  if (Chosen.Count == 0) Chosen = AvailablePaths(BuiltPaths);
  return Chosen;
}

#if defined(MACHIN_AVX512_LANES)
const CpuReport* ForcedCpuReport = nullptr;

namespace {

constexpr uint32_t OsXsave = 1u << 27;                  // of CPUID leaf 1's ECX
constexpr uint32_t Avx512FAndBw = 1u << 16 | 1u << 30;  // of leaf 7's EBX
constexpr uint64_t ZmmStates = 0xE6;                    // XMM, YMM, opmask, both halves of ZMM

CpuReport ThisCpusReport() {
  CpuReport report = {0, 0, 0};
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid_max(0, nullptr) < 7) return report;
  __cpuid_count(1, 0, eax, ebx, ecx, edx);
  report.Leaf1Ecx = ecx;
  __cpuid_count(7, 0, eax, ebx, ecx, edx);
  report.Leaf7Ebx = ebx;
  if ((report.Leaf1Ecx & OsXsave) != 0) {
    unsigned low = 0, high = 0;
    // XGETBV with ECX 0, written out: the intrinsic would need -mxsave here.
    asm volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    report.SavedStates = uint64_t{high} << 32 | low;
  }
  return report;
}

}  // namespace

bool Avx512Usable(const CpuReport& report) {
  return (report.Leaf1Ecx & OsXsave) != 0 && (report.Leaf7Ebx & Avx512FAndBw) == Avx512FAndBw &&
         (report.SavedStates & ZmmStates) == ZmmStates;
}

bool Avx512Available() {
  return Avx512Usable(ForcedCpuReport != nullptr ? *ForcedCpuReport : ThisCpusReport());
}
#endif

}  // namespace engine
