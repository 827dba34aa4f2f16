// Times ComputePi, each of its rows that the CPU has, the literal composition
// of the register operations (one pass per operation, frozen in tests/support)
// and a GMP Machin series, at N = 10, 20, 50, 100, 200, 500, 1000, 1200, 1500,
// 2000 and 2158. Every round times each of them one after another, so that all see
// the same state of the machine; a ratio is the median of the ratios within
// the rounds. Then the listing of a pass, through Google Benchmark.
//
//   machin-bench            31 rounds, each contender at least 20 ms a round
//   machin-bench --long     101 rounds of at least 100 ms
//   machin-bench --n=500    only N = 500 (may be given more than once)
//   machin-bench --chain-costs
//                           instead, the figures of engine/chain_costs.h
//                           fitted to this CPU's timings of its lanes
//   other arguments go to Google Benchmark (--benchmark_filter=...)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/chain_costs.h"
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

constexpr int Avx2Index = 2, ComputePiIndex = 4;
const Contender Literal = {"literal composition", RunLiteral, Always};
constexpr char Scalar[] = "scalar", Baseline[] = "baseline x86-64", Avx2[] = "AVX2",
               Avx512[] = "AVX-512";
const Contender Contenders[] = {
    {"scalar, one fused pass a step", RunRow<Scalar>, Available<Scalar>},
    {"baseline x86-64 lanes (SSE2)", RunRow<Baseline>, Available<Baseline>},
    {"AVX2 lanes", RunRow<Avx2>, Available<Avx2>},
    {"AVX-512 lanes (AVX-512BW)", RunRow<Avx512>, Available<Avx512>},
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
template <class Work>
double TimeCalls(Work work, double minSeconds) {
  using Clock = std::chrono::steady_clock;
  long calls = 0;
  const Clock::time_point start = Clock::now();
  double elapsed = 0;
  do {
    work();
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

// ComputePi's speed over the others', each the median of the per-round
// ratios; 0 where the CPU has no AVX2 row or the build no peer.
struct Ratios {
  double OverLiteral, OverPeer, OverAvx2;
};

// Prints the table of one N; returns ComputePi's ratios.
Ratios CompareAt(int n, int rounds, double minSeconds) {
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
  std::vector<double> times[ContenderCount], overLiteral[ContenderCount], overPeer[ContenderCount],
      overAvx2[ContenderCount];
  const bool haveAvx2 = Contenders[Avx2Index].Available();
  for (int round = 0; round < rounds; round++) {
    double literal = TimeCalls(Literal.Run, minSeconds);
    double t[ContenderCount] = {};
    for (int i = 0; i < ContenderCount; i++) {
      if (Contenders[i].Available()) t[i] = TimeCalls(Contenders[i].Run, minSeconds);
    }
    literalTimes.push_back(literal);
    for (int i = 0; i < ContenderCount; i++) {
      if (!Contenders[i].Available()) continue;
      times[i].push_back(t[i]);
      overLiteral[i].push_back(literal / t[i]);
      if (HavePeer) overPeer[i].push_back(t[PeerIndex] / t[i]);
      if (haveAvx2) overAvx2[i].push_back(t[Avx2Index] / t[i]);
    }
  }
  std::printf("\nN = %d\n  %-30s %12s %12s", n, "", "a call", "x literal");
#if defined(MACHIN_BENCH_GMP)
  std::printf(" %12s", "x GMP peer");
#endif
  if (haveAvx2) std::printf(" %12s", "x AVX2");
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
    if (haveAvx2) std::printf(" %12.2f", Median(overAvx2[i]));
    std::printf("\n");
  }
  return {Median(overLiteral[ComputePiIndex]), HavePeer ? Median(overPeer[ComputePiIndex]) : 0.0,
          haveAvx2 ? Median(overAvx2[ComputePiIndex]) : 0.0};
}

// --chain-costs: each series on each lane row of this CPU, timed on every
// chain width at register lengths across the range, and the two figures of
// the chain's cost model (engine/chain_costs.h) for each width fitted to
// them by least squares: a series takes VectorCell V turns C + Turn
// (turns + 1), in units of 10 ps, weighing each timing's relative error.
constexpr int FitRounds = 31;
constexpr double FitSeconds = 0.001;
constexpr int FitLengths[] = {100,  200,  300,  400,  600,  800, 1000,
                              1200, 1400, 1600, 1800, 2000, 2160};
constexpr int FitLengthCount = sizeof FitLengths / sizeof FitLengths[0];

engine::StepRun SeriesAt(int last, bool by239Twice) {
  engine::DeriveSizes(static_cast<int16_t>(last));
  return by239Twice ? engine::Series239() : engine::Series5();
}

// Seconds for the series on each width that the register takes (else 0).
// Each round times every width one after another; a width's share of the
// round's sum is taken as the median over the rounds, and the sum as the
// fastest round's, so that the CPU's drift from one round to the next moves
// neither the widths' ratios nor, much, their scale.
struct WidthTimes {
  double Seconds[engine::MaxChainVectors + 1];
};

WidthTimes TimeWidths(const engine::PathRow& row, const engine::StepRun& run) {
  std::vector<double> shares[engine::MaxChainVectors + 1], sums;
  for (int round = 0; round < FitRounds; round++) {
    double t[engine::MaxChainVectors + 1] = {}, sum = 0;
    for (int v = 1; v <= engine::MaxChainVectors && run.Last >= v * row.Lanes + 1; v++) {
      engine::ForcedChainVectors = v;
      t[v] = TimeCalls([&] { row.Run(run); }, FitSeconds);
      engine::ForcedChainVectors = 0;
      sum += t[v];
    }
    for (int v = 1; v <= engine::MaxChainVectors && t[v] != 0; v++) shares[v].push_back(t[v] / sum);
    sums.push_back(sum);
  }
  WidthTimes times = {};
  const double fastest = *std::min_element(sums.begin(), sums.end());
  for (int v = 1; v <= engine::MaxChainVectors && !shares[v].empty(); v++) {
    times.Seconds[v] = Median(shares[v]) * fastest;
  }
  return times;
}

// The figures of one width: the least-squares a, b of t = a x + b y with
// x = V turns C, y = turns + 1; returns the worst misfit.
double FitWidth(const engine::PathRow& row, bool by239Twice,
                const WidthTimes (&times)[FitLengthCount], int v,
                engine::lanes::ChainCosts& costs) {
  double xx = 0, xy = 0, yy = 0, xt = 0, yt = 0;
  double x[FitLengthCount], y[FitLengthCount];
  for (int k = 0; k < FitLengthCount; k++) {
    const double t = times[k].Seconds[v] / 1e-11;
    if (t == 0) continue;
    const engine::StepRun run = SeriesAt(FitLengths[k], by239Twice);
    const double turns = (run.Steps + v * row.Lanes - 1) / (v * row.Lanes);
    x[k] = v * turns * (run.Last + 1), y[k] = turns + 1;
    const double w = 1 / (t * t);  // relative errors: the short registers count as the long
    xx += w * x[k] * x[k], xy += w * x[k] * y[k], yy += w * y[k] * y[k];
    xt += w * x[k] * t, yt += w * y[k] * t;
  }
  const double det = xx * yy - xy * xy;
  const double a = (xt * yy - yt * xy) / det, b = (yt * xx - xt * xy) / det;
  costs.VectorCell[v] = static_cast<int64_t>(std::lround(a));
  costs.Turn[v] = static_cast<int64_t>(std::lround(b));
  double worst = 0;
  for (int k = 0; k < FitLengthCount; k++) {
    const double t = times[k].Seconds[v] / 1e-11;
    if (t != 0) worst = std::max(worst, std::abs(a * x[k] + b * y[k] - t) / t);
  }
  return worst;
}

// How much longer than the fastest width the chains that the fitted figures
// and the engine's own pick take, at lengths other than the fitted ones:
// the mean and the worst over them.
void CheckChoices(const engine::PathRow& row, bool by239Twice,
                  const engine::lanes::ChainCosts& fitted) {
  double fittedSum = 0, fittedWorst = 0, ownSum = 0, ownWorst = 0;
  int lengths = 0;
  int last = 85;  // 85 + 30 k is never one of FitLengths
  for (; last <= engine::MaxLastIndex; last += 30) {
    const engine::StepRun run = SeriesAt(last, by239Twice);
    const int own = engine::lanes::ChainVectors(run, row.Lanes);
    if (own == 0) continue;  // left to a narrower row
    lengths++;
    const WidthTimes times = TimeWidths(row, run);
    double fastest = times.Seconds[1];
    for (int v = 2; v <= engine::MaxChainVectors && times.Seconds[v] != 0; v++) {
      fastest = std::min(fastest, times.Seconds[v]);
    }
    const double fittedLoss =
        times.Seconds[engine::lanes::ChainVectorsBy(fitted, run, row.Lanes)] / fastest - 1;
    const double ownLoss = times.Seconds[own] / fastest - 1;
    fittedSum += fittedLoss, ownSum += ownLoss;
    fittedWorst = std::max(fittedWorst, fittedLoss), ownWorst = std::max(ownWorst, ownLoss);
  }
  std::printf(
      "  at %d other lengths from 85 to %d, the chain picked takes longer than the fastest:\n"
      "    by these figures %.1f%% on average, at worst %.1f%%; by the engine's %.1f%%, %.1f%%\n",
      lengths, last - 30, 100 * fittedSum / lengths, 100 * fittedWorst, 100 * ownSum / lengths,
      100 * ownWorst);
}

std::string FigureLine(const int64_t (&values)[engine::MaxChainVectors + 1]) {
  std::string line = "{0";
  for (int v = 1; v <= engine::MaxChainVectors; v++) line += ", " + std::to_string(values[v]);
  return line + "}";
}

void FitChainCosts() {
  const engine::PathList& rows = engine::ChosenPaths();
  for (int p = 0; p < rows.Count; p++) {
    const engine::PathRow& row = *rows.Row[p];
    if (row.Lanes == 1) continue;
    for (bool by239Twice : {false, true}) {
      WidthTimes times[FitLengthCount];
      for (int k = 0; k < FitLengthCount; k++) {
        times[k] = TimeWidths(row, SeriesAt(FitLengths[k], by239Twice));
      }
      engine::lanes::ChainCosts fitted = {};
      std::string misfits;
      for (int v = 1; v <= engine::MaxChainVectors; v++) {
        char text[16];
        std::snprintf(text, sizeof text, " %.0f%%",
                      100 * FitWidth(row, by239Twice, times, v, fitted));
        misfits += text;
      }
      std::printf("%s lanes, ratio %s:\n  VectorCell %s\n  Turn       %s\n  worst misfit:%s\n",
                  row.Name, by239Twice ? "239^2" : "25", FigureLine(fitted.VectorCell).c_str(),
                  FigureLine(fitted.Turn).c_str(), misfits.c_str());
      CheckChoices(row, by239Twice, fitted);
    }
  }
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
    if (std::strcmp(argv[i], "--chain-costs") == 0) {
      std::printf("The chain's cost figures, fitted on %s\n", CpuName().c_str());
      FitChainCosts();
      return 0;
    }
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
    const Ratios ratios = CompareAt(n, rounds, minSeconds);
    char line[160];
    std::snprintf(line, sizeof line, "  N = %-5d %6.1fx the literal composition", n,
                  ratios.OverLiteral);
    summary += line;
    if (HavePeer) {
      std::snprintf(line, sizeof line, ", %.2fx the GMP peer (%s)", ratios.OverPeer,
                    ratios.OverPeer > 1 ? "faster" : "not faster");
      summary += line;
    }
    if (ratios.OverAvx2 != 0) {
      std::snprintf(line, sizeof line, ", %.2fx the AVX2 lanes", ratios.OverAvx2);
      summary += line;
    }
    summary += "\n";
  }
  std::printf("\nComputePi, medians of the per-round ratios:\n%s\n", summary.c_str());
  std::fflush(stdout);

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
