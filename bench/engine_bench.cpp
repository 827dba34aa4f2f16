// Times ComputePi for a pass of N places.
#include <benchmark/benchmark.h>

#include "engine/digit_register.h"

namespace {

void BM_ComputePi(benchmark::State& state) {
  engine::DeriveSizes(static_cast<int16_t>(state.range(0) + 2));
  for (auto _ : state) {
    engine::ComputePi();
    benchmark::DoNotOptimize(engine::Acc.Cell[1]);
  }
}
BENCHMARK(BM_ComputePi)->Arg(100)->Arg(1000)->Arg(2158)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
