// Times ComputePi on each of its paths against the literal composition of the
// register operations (one pass per operation), at N = 100, 1000 and 2158,
// and prints each path's speed-up over the literal one from the medians.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>

#include "engine/digit_register.h"
#include "report/report.h"
#include "tests/support/literal_machin.h"
#include "tests/support/memory_terminal.h"

namespace {

using engine::EnginePath;

void SetPlaces(int n) {
  engine::Sizes.N = static_cast<int16_t>(n);
  engine::DeriveSizes(static_cast<int16_t>(n + 2));
}

void Literal(benchmark::State& state) {
  SetPlaces(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    testing_support::LiteralComputePi();
    benchmark::DoNotOptimize(engine::Acc.Cell[1]);
  }
}

template <EnginePath Path>
void Fast(benchmark::State& state) {
  if (!engine::PathAvailable(Path)) {
    state.SkipWithError("this CPU lacks the path");
    return;
  }
  SetPlaces(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    engine::ComputePiOn(Path);
    benchmark::DoNotOptimize(engine::Acc.Cell[1]);
  }
}

void Default(benchmark::State& state) {
  SetPlaces(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    engine::ComputePi();
    benchmark::DoNotOptimize(engine::Acc.Cell[1]);
  }
}

// A pass's listing and time report through the console, its bytes handed
// to a sink as they would be to a pipe, to set beside the computation.
void Discard(const char*, size_t) {}
void Listing(benchmark::State& state) {
  SetPlaces(static_cast<int>(state.range(0)));
  engine::ComputePi();
  testing_support::UseMemoryTerminal("", 0, Discard, nullptr);
  for (auto _ : state) {
    report::PrintDigits();
    report::PrintTimeReport();
  }
}

void Places(benchmark::internal::Benchmark* b) {
  b->Arg(100)->Arg(1000)->Arg(2158)->Unit(benchmark::kMicrosecond);
  b->Repetitions(7)->ReportAggregatesOnly(true);
}

BENCHMARK(Literal)->Apply(Places);
BENCHMARK(Fast<EnginePath::Scalar>)->Name("Scalar")->Apply(Places);
BENCHMARK(Fast<EnginePath::Baseline>)->Name("Baseline")->Apply(Places);
BENCHMARK(Fast<EnginePath::Avx2>)->Name("Avx2")->Apply(Places);
BENCHMARK(Default)->Name("ComputePi")->Apply(Places);
BENCHMARK(Listing)->Apply(Places);

// Collects the medians, to print the ratios after the table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.aggregate_name != "median" || run.error_occurred) continue;
      std::string name = run.run_name.function_name;
      medians_[{name, run.run_name.args}] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nSpeed-up over the literal composition (medians):\n");
    for (const auto& [key, time] : medians_) {
      if (key.first == "Literal" || key.first == "Listing") continue;
      auto literal = medians_.find({"Literal", key.second});
      if (literal == medians_.end()) continue;
      std::printf("  %-10s N = %-5s %7.1fx\n", key.first.c_str(), key.second.c_str(),
                  literal->second / time);
    }
  }

 private:
  std::map<std::pair<std::string, std::string>, double> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
}
