// In the page's module ComputePi runs the SSE2 lanes on WebAssembly's
// SIMD128. A module whose lanes were left out (their file compiled off its
// instruction set) would still compute every digit right, on the scalar row,
// many times slower: the bit identity of the rows cannot see it, this does.
#include <gtest/gtest.h>

#include "engine/paths.h"

TEST(WebEngine, ComputePiTriesTheSse2LanesFirst) {
#if defined(MACHIN_SSE2_LANES)
  const engine::PathList& chosen = engine::ChosenPaths();
  ASSERT_EQ(chosen.Count, 2);
  EXPECT_EQ(chosen.Row[0], &engine::BaselineRow) << chosen.Row[0]->Name;
  EXPECT_EQ(chosen.Row[1], &engine::ScalarRow) << chosen.Row[1]->Name;
#else
  FAIL() << "the module was built without the SSE2 lanes";
#endif
}
