// The table of paths, and the choice of ComputePi's path from it.
#include "engine/paths.h"

namespace engine {

PathTable Paths = {&ScalarRow, &BaselineRow, &Avx2Row, &NeonRow};

namespace {

const PathRow& RowOf(EnginePath path) {
  return *Paths[static_cast<int>(path)];
}

}  // namespace

bool PathAvailable(EnginePath path) {
  return RowOf(path).Available != nullptr && RowOf(path).Available();
}

EnginePath FastestPath(PathTable& table) {
  for (int p = PathCount - 1; p > 0; p--) {
    if (table[p]->Available != nullptr && table[p]->Available()) return static_cast<EnginePath>(p);
  }
  return EnginePath::Scalar;
}

EnginePath ChosenPath() {
  return FastestPath(Paths);
}

const char* PathName(EnginePath path) {
  return RowOf(path).Name;
}

int LanesPerVector(EnginePath path) {
  return RowOf(path).Lanes;
}

}  // namespace engine
