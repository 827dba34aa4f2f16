// Times ComputePi on each of its rows, the literal composition of the
// register operations (one pass per operation, frozen in tests/support) and a
// GMP Machin series, at N = 10, 20, 50, 100, 200, 500, 1000, 1200, 1500, 2000
// and 2158. Every round times each of them one after another, so that all see
// the same state of the machine; a ratio is the median of the ratios within
// the rounds. Then the listing of a pass, through Google Benchmark.
//
//   machin-bench            31 rounds, each contender at least 20 ms a round
//   machin-bench --long     101 rounds of at least 100 ms
//   machin-bench --n=500    only N = 500 (may be given more than once)
//   other arguments go to Google Benchmark (--benchmark_filter=...)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/digit_register.h"
#include "engine/machin.h"
#include "engine/paths.h"
#include "report/report.h"
#include "tests/support/literal_machin.h"
#include "tests/support/memory_terminal.h"
#include "tests/support/pi_decimals.h"

#if defined(MACHIN_BENCH_GMP)
#include <gmp.h>
#endif

namespace {

#if defined(MACHIN_BENCH_GMP)
// The GMP peer, what a programmer would write with mpz: pi 10^(N+10) as
// 16 arctan(1/5) - 4 arctan(1/239) in fixed point, each series summed forward
// term by term until the term is 0, then written out in decimal. Only the
// variables and the buffer are made outside the timed part.
struct GmpPeer {
  mpz_t Power, Term, Sum5, Sum239, Pi;
  std::vector<char> Digits;
  int N = 0;

  GmpPeer() { mpz_inits(Power, Term, Sum5, Sum239, Pi, nullptr); }
  ~GmpPeer() { mpz_clears(Power, Term, Sum5, Sum239, Pi, nullptr); }

  // sum := 10^(N+10) arctan(1/x), x^2 given as xx.
  void Arctan(mpz_t sum, unsigned long x, unsigned long xx) {
    mpz_ui_pow_ui(Power, 10, static_cast<unsigned long>(N + 10));
    mpz_tdiv_q_ui(Power, Power, x);
    mpz_set(sum, Power);
    for (unsigned long k = 1;; k++) {
      mpz_tdiv_q_ui(Power, Power, xx);
      mpz_tdiv_q_ui(Term, Power, 2 * k + 1);
      if (mpz_sgn(Term) == 0) break;
      if (k % 2 == 1) {
        mpz_sub(sum, sum, Term);
      } else {
        mpz_add(sum, sum, Term);
      }
    }
  }

  void Prepare(int n) {
    N = n;
    Digits.assign(static_cast<size_t>(n + 16), '\0');
  }
  void Run() {
    Arctan(Sum5, 5, 25);
    Arctan(Sum239, 239, 57121);
    mpz_mul_ui(Pi, Sum5, 16);
    mpz_submul_ui(Pi, Sum239, 4);
    mpz_get_str(Digits.data(), 10, Pi);
  }
  // "3" and then the first N decimals of pi.
  bool DigitsRight() const {
    const std::string& pi = testing_support::PiDecimals();
    return Digits[0] == '3' &&
           std::memcmp(Digits.data() + 1, pi.data(), static_cast<size_t>(N)) == 0;
  }
};
GmpPeer Peer;
#endif

struct Contender {
  const char* Name;
  void (*Run)();
  bool (*Available)();
};

bool Always() {
  return true;
}
// The row of this CPU's that has the name, or null.
const engine::PathRow* ChosenRow(const char* name) {
  const engine::PathList& rows = engine::ChosenPaths();
  for (int p = 0; p < rows.Count; p++) {
    if (std::strcmp(rows.Row[p]->Name, name) == 0) return rows.Row[p];
  }
  return nullptr;
}
template <const char* Name>
bool Available() {
  return ChosenRow(Name) != nullptr;
}
void RunLiteral() {
  testing_support::LiteralComputePi();
}
// Each series on the row, or on the scalar row where the row does not take it.
template <const char* Name>
void RunRow() {
  engine::ComputePiOn({{ChosenRow(Name), &engine::ScalarRow}, 2});
}
void RunDefault() {
  engine::ComputePi();
}

constexpr int ComputePiIndex = 3;
const Contender Literal = {"literal composition", RunLiteral, Always};
constexpr char Scalar[] = "scalar", Baseline[] = "baseline x86-64", Avx2[] = "AVX2";
const Contender Contenders[] = {
    {"scalar, one fused pass a step", RunRow<Scalar>, Available<Scalar>},
    {"baseline x86-64 lanes (SSE2)", RunRow<Baseline>, Available<Baseline>},
    {"AVX2 lanes", RunRow<Avx2>, Available<Avx2>},
    {"ComputePi", RunDefault, Always},
#if defined(MACHIN_BENCH_GMP)
    {"GMP peer (mpz Machin series)", [] { Peer.Run(); }, Always},
#endif
};
constexpr int ContenderCount = sizeof Contenders / sizeof Contenders[0];
#if defined(MACHIN_BENCH_GMP)
constexpr bool HavePeer = true;
#else
constexpr bool HavePeer = false;
#endif
constexpr int PeerIndex = ContenderCount - 1;  // the last, when there is one

// Seconds a call, from as many calls as fill `minSeconds`.
double TimeCalls(const Contender& c, double minSeconds) {
  using Clock = std::chrono::steady_clock;
  long calls = 0;
  const Clock::time_point start = Clock::now();
  double elapsed = 0;
  do {
    c.Run();
    benchmark::DoNotOptimize(engine::Acc.Cell[1]);
    calls++;
    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  } while (elapsed < minSeconds);
  return elapsed / static_cast<double>(calls);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string Duration(double seconds) {
  char text[32];
  if (seconds >= 1e-3) {
    std::snprintf(text, sizeof text, "%8.3f ms", seconds * 1e3);
  } else {
    std::snprintf(text, sizeof text, "%8.2f us", seconds * 1e6);
  }
  return text;
}

// The CPU's name, family and model, from /proc/cpuinfo where there is one.
std::string CpuName() {
  std::ifstream in("/proc/cpuinfo");
  std::string name = "an unnamed CPU", family, model;
  for (std::string line; std::getline(in, line);) {
    size_t colon = line.find(':');
    if (colon == std::string::npos || colon + 2 > line.size()) continue;
    std::string value = line.substr(colon + 2);
    if (line.rfind("model name", 0) == 0) {
      name = value;
    } else if (line.rfind("cpu family", 0) == 0) {
      family = value;
    } else if (line.rfind("model", 0) == 0 && model.empty()) {
      model = value;
    } else if (line.empty() || line.rfind("processor", 0) == 0) {
      if (!model.empty()) break;
    }
  }
  if (!family.empty()) name += " (family " + family + ", model " + model + ")";
  return name;
}

// Prints the table of one N; returns ComputePi's two ratios (the second 0
// without the peer).
std::pair<double, double> CompareAt(int n, int rounds, double minSeconds) {
  engine::SetUpPass(static_cast<int16_t>(n));
#if defined(MACHIN_BENCH_GMP)
  Peer.Prepare(n);
#endif
  for (const Contender& c : Contenders) {
    if (c.Available()) c.Run();
  }
#if defined(MACHIN_BENCH_GMP)
  if (!Peer.DigitsRight()) {
    std::printf("GMP peer: wrong digits at N = %d\n", n);
    std::exit(1);
  }
#endif
  std::vector<double> literalTimes;
  std::vector<double> times[ContenderCount], overLiteral[ContenderCount], overPeer[ContenderCount];
  for (int round = 0; round < rounds; round++) {
    double literal = TimeCalls(Literal, minSeconds);
    double t[ContenderCount] = {};
    for (int i = 0; i < ContenderCount; i++) {
      if (Contenders[i].Available()) t[i] = TimeCalls(Contenders[i], minSeconds);
    }
    literalTimes.push_back(literal);
    for (int i = 0; i < ContenderCount; i++) {
      if (!Contenders[i].Available()) continue;
      times[i].push_back(t[i]);
      overLiteral[i].push_back(literal / t[i]);
      if (HavePeer) overPeer[i].push_back(t[PeerIndex] / t[i]);
    }
  }
  std::printf("\nN = %d\n  %-30s %12s %12s", n, "", "a call", "x literal");
#if defined(MACHIN_BENCH_GMP)
  std::printf(" %12s", "x GMP peer");
#endif
  std::printf("\n  %-30s %12s %12s\n", Literal.Name, Duration(Median(literalTimes)).c_str(), "1.0");
  for (int i = 0; i < ContenderCount; i++) {
    if (!Contenders[i].Available()) {
      std::printf("  %-30s %12s\n", Contenders[i].Name, "(not on this CPU)");
      continue;
    }
    std::printf("  %-30s %12s %12.1f", Contenders[i].Name, Duration(Median(times[i])).c_str(),
                Median(overLiteral[i]));
#if defined(MACHIN_BENCH_GMP)
    std::printf(" %12.2f", Median(overPeer[i]));
#endif
    std::printf("\n");
  }
  return {Median(overLiteral[ComputePiIndex]), HavePeer ? Median(overPeer[ComputePiIndex]) : 0.0};
}

// A pass's listing and time report through the console, its bytes handed
// to a sink as they would be to a pipe, to set beside the computation.
void Discard(const char*, size_t) {}
void Listing(benchmark::State& state) {
  engine::SetUpPass(static_cast<int16_t>(state.range(0)));
  engine::ComputePi();
  testing_support::UseMemoryTerminal("", 0, Discard, nullptr);
  for (auto _ : state) {
    report::PrintDigits();
    report::PrintTimeReport();
  }
}

BENCHMARK(Listing)->Arg(100)->Arg(1000)->Arg(2158)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  int rounds = 31;
  double minSeconds = 0.02;
  std::vector<int> places;
  std::vector<char*> rest;
  for (int i = 0; i < argc; i++) {
    if (std::strcmp(argv[i], "--long") == 0) {
      rounds = 101;
      minSeconds = 0.1;
    } else if (std::strncmp(argv[i], "--n=", 4) == 0) {
      places.push_back(std::atoi(argv[i] + 4));
    } else {
      rest.push_back(argv[i]);
    }
  }
  for (int n : places) {
    if (n < 1 || n > engine::MaxPlaces) {
      std::fprintf(stderr, "machin-bench: --n must be from 1 to %d (the registers' limit)\n",
                   engine::MaxPlaces);
      return 2;
    }
  }
  int restCount = static_cast<int>(rest.size());
  benchmark::Initialize(&restCount, rest.data());

  std::printf("ComputePi against the literal composition%s, on %s\n",
#if defined(MACHIN_BENCH_GMP)
              " and a GMP Machin series",
#else
              " (GMP not found at configure time: no peer)",
#endif
              CpuName().c_str());
  std::printf(
      "%d rounds; each contender at least %.0f ms a round; ratios are medians of the "
      "per-round ratios\n",
      rounds, minSeconds * 1e3);
  if (places.empty()) places = {10, 20, 50, 100, 200, 500, 1000, 1200, 1500, 2000, 2158};
  std::string summary;
  for (int n : places) {
    auto [overLiteral, overPeer] = CompareAt(n, rounds, minSeconds);
    char line[160];
    std::snprintf(line, sizeof line, "  N = %-5d %6.1fx the literal composition", n, overLiteral);
    summary += line;
    if (HavePeer) {
      std::snprintf(line, sizeof line, ", %.2fx the GMP peer (%s)", overPeer,
                    overPeer > 1 ? "faster" : "not faster");
      summary += line;
    }
    summary += "\n";
  }
  std::printf("\nComputePi, medians of the per-round ratios:\n%s\n", summary.c_str());
  std::fflush(stdout);

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
