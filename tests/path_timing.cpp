// Not a test: times ComputePi on this CPU's rows against the scalar row
// alone, in interleaved rounds, and prints the median of the rounds'
// ratios. Built without Google Benchmark, so that it runs wherever the tests
// do; under an emulator the figure measures the emulator's translation too.
//
//   path_timing [places [rounds]]     (default: 2158 places, 5 rounds)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/machin.h"
#include "engine/paths.h"

namespace {

double Milliseconds(const engine::PathList& paths) {
  auto start = std::chrono::steady_clock::now();
  engine::ComputePiOn(paths);
  std::chrono::duration<double, std::milli> taken = std::chrono::steady_clock::now() - start;
  return taken.count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int places = argc > 1 ? std::atoi(argv[1]) : engine::MaxPlaces;
  const int rounds = std::max(argc > 2 ? std::atoi(argv[2]) : 5, 1);
  if (places < 1 || places > engine::MaxPlaces) {
    std::fprintf(stderr, "path_timing: places must be from 1 to %d\n", engine::MaxPlaces);
    return 2;
  }
  engine::SetUpPass(static_cast<int16_t>(places));
  const engine::PathList& rows = engine::ChosenPaths();
  const char* fast = rows.Row[0]->Name;  // the row that takes a long register
  std::vector<double> scalar, chosen, ratio;
  for (int round = 0; round < rounds; round++) {
    scalar.push_back(Milliseconds({{&engine::ScalarRow}, 1}));
    chosen.push_back(Milliseconds(rows));
    ratio.push_back(scalar.back() / chosen.back());
  }
  std::printf("N = %d, %d interleaved rounds, medians: scalar %.2f ms, %s %.2f ms\n", places,
              rounds, Median(scalar), fast, Median(chosen));
  std::printf("%s path: %.1f times the scalar path's speed\n", fast, Median(ratio));
  return 0;
}
