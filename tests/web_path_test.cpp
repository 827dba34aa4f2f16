// In the page's module ComputePi runs the SSE2 lanes on WebAssembly's
// SIMD128. A module whose lanes were left out (their file compiled off its
// instruction set) would still compute every digit right, on the scalar path,
// many times slower: the bit identity of the paths cannot see it, this does.
#include <gtest/gtest.h>

#include "engine/machin.h"
#include "engine/paths.h"

TEST(WebEngine, ComputePiTakesThePathTheModuleIsBuiltFor) {
  constexpr engine::EnginePath built = engine::EnginePath::MACHIN_WEB_PATH;
  EXPECT_TRUE(engine::PathAvailable(built)) << engine::PathName(built);
  EXPECT_EQ(engine::ChosenPath(), built) << engine::PathName(engine::ChosenPath());
  engine::DeriveSizes(engine::MaxLastIndex);
  const engine::ChainWidths widths = engine::ChosenWidths(built);
  EXPECT_GE(widths.Series5, 1);
  EXPECT_GE(widths.Series239, 1);
}
