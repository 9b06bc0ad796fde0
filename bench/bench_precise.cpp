// Run time of the search of the fewest precise conductors at n = 12 (and the n given), on all cores and on
// one thread.
//
//   bench_precise [max n = 12] [threads = 0 (all cores)]
//
// Prints two Markdown tables.
// "Rows": the whole tolerance run (the search, then the row's figures at its choice) of rows of nearly
// binary weights (162, 324, 649, … ohms: the tightest kind of row a tester uses) at 1 % with a precise
// class of 0.1 %, in volts and in 16-bit codes (E = 2 LSB), as the checker's --precise-tolerance 0.1 runs
// them.
// "Worst case": the search alone on the same row of 12 with a bound that rules nothing out, its every try
// a full analysis of the row with that mask precise, and a row that suits only from k precise conductors
// on: every mask of fewer is tried, so the time is that of sum C(12, j), j < k, analyses plus the level
// of k.
#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/precise_conductors.h"
#include "check/parallel.h"
#include "run/line_list.h"
#include "run/run_engine.h"
#include "support/memory_workbook.h"

namespace {

using namespace tarvelin;

std::vector<double> nearlyBinaryRow(int n) {
  std::vector<double> row;
  double r = 162;
  for (int i = 0; i < n; ++i, r *= 2) row.push_back(std::round(r * (1 + 0.003 * (i % 3))));
  return row;
}

template <typename Work>
double bestOf(int repeats, Work work) {
  double best = 1e300;
  for (int r = 0; r < repeats; ++r) {
    const auto start = std::chrono::steady_clock::now();
    work();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

std::string seconds(double s) {
  char text[32];
  std::snprintf(text, sizeof text, s < 1 ? "%.1f ms" : "%.2f s", s < 1 ? s * 1000 : s);
  return text;
}

// The real analysis of every try, the row suiting only from `fewest` precise conductors on.
class AtLeast : public PreciseEvaluator {
 public:
  AtLeast(const PreciseEvaluator& analysis, int fewest) : analysis_(analysis), fewest_(fewest) {}
  PreciseTrial trial(uint32_t mask, WorkPoll& poll) const override {
    tries_.fetch_add(1, std::memory_order_relaxed);
    PreciseTrial t = analysis_.trial(mask, poll);
    t.suitable = std::popcount(mask) >= fewest_;
    return t;
  }
  int64_t tries() const { return tries_.load(); }

 private:
  const PreciseEvaluator& analysis_;
  int fewest_;
  mutable std::atomic<int64_t> tries_{0};
};

}  // namespace

int main(int argc, char** argv) {
  const int maxN = argc > 1 ? std::atoi(argv[1]) : 12;
  const int threads = argc > 2 ? std::atoi(argv[2]) : 0;
  std::printf("Threads: %s (%d).\n\n", threads == 0 ? "all cores" : std::to_string(threads).c_str(),
              threadCount(threads));

  std::printf("| n | volts | 16-bit codes |\n|---|---|---|\n");
  for (int n = 8; n <= maxN; ++n) {
    const reference::MemoryWorkbook book = reference::MemoryWorkbook::ofNumbers({nearlyBinaryRow(n)});
    RunSettings settings;
    settings.mode = Mode::kTolerance;
    settings.threads = threads;
    settings.tolerance.preciseTolerance = 0.001;
    auto run = [&](const RunSettings& s) {
      return bestOf(3, [&] {
        LineList lines;
        SilentProgress progress;
        const std::atomic<bool> cancel{false};
        runCheck(book, s, lines, progress, cancel);
      });
    };
    RunSettings codes = settings;
    codes.adc = AdcSettings{};
    codes.adc->bits = 16;
    codes.adc->error = 2;
    std::printf("| %d | %s | %s |\n", n, seconds(run(settings)).c_str(), seconds(run(codes)).c_str());
    std::fflush(stdout);
  }

  const std::vector<double> row = nearlyBinaryRow(12);
  ToleranceSettings tolerance;
  tolerance.preciseTolerance = 0.001;
  ToleranceSettings exact;  // a bound of exact parts: it rules out no mask of distinct connections
  exact.resistorTolerance = exact.shuntTolerance = 0;
  exact.preciseTolerance = 0;
  const PreciseBound none = preciseBoundOf(row, exact, false);
  SilentProgress sink;
  const std::atomic<bool> cancel{false};
  WorkPoll buildPoll(sink, cancel);
  const ConnectionValues values(row, buildPoll);
  const AnalysisPreciseEvaluator analysis(values, row, tolerance, std::nullopt);
  AdcSettings adc;
  adc.bits = 16;
  adc.error = 2;
  const AnalysisPreciseEvaluator codes(values, row, tolerance, adc);
  std::printf(
      "\n| k (n = 12) | masks tried | volts, all cores | volts, one thread | 16-bit codes, all cores |\n"
      "|---|---|---|---|---|\n");
  for (int k = 1; k <= 6; ++k) {
    int64_t tries = 0;
    auto search = [&](int t, const PreciseEvaluator& model) {
      return bestOf(3, [&] {
        const AtLeast evaluator(model, k);
        WorkPoll poll(sink, cancel, threadCount(t));
        findPreciseConductors(row, none, evaluator, poll);
        tries = evaluator.tries();
      });
    };
    const double all = search(threads, analysis);
    const double one = search(1, analysis);
    const double inCodes = search(threads, codes);
    std::printf("| %d | %lld | %s | %s | %s |\n", k, static_cast<long long>(tries), seconds(all).c_str(),
                seconds(one).c_str(), seconds(inCodes).c_str());
    std::fflush(stdout);
  }
  return 0;
}
