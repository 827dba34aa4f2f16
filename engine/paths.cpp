// The rows this build compiles, and ComputePi's choice of them.
#include "engine/paths.h"

namespace engine {

namespace {

// In the order they are tried: the fastest first, the scalar row last.
constexpr const PathRow* Built[] = {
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

}  // namespace engine
