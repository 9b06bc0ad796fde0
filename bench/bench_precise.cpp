// Run time of the search of the fewest precise conductors at n = 12 (and the n given), on all cores and on
// one thread.
//
//   bench_precise [max n = 12] [threads = 0 (all cores)]
//
// Prints three Markdown tables.
// "Rows": whole tolerance runs (the search, then the row's figures at its choice), as the checker runs them,
// of binary-weighted rows (100, 200, 400, … ohms: the tightest kind of row a tester uses) with an exact
// shunt and supply, a precise class of 0.001 % and resistors of 0.05 %, 0.5 % and 5 %, which need from one
// to most of their conductors precise: in volts (e = 1 µV), in 24-bit codes (E = 2 LSB), and in volts with a
// path of 0 … 1 mΩ and a drift of 0.01 ppm/K (−40 … 85 °C). The conductors chosen are the volts run's.
// "Nearly binary rows": the rows 162, 324, 649, … ohms at the checker's defaults (1 %, precise 0.1 %), in
// volts and in 16-bit codes with E = 2 LSB: they do not suit even with every conductor precise, found after
// two tries.
// "Worst case": the search alone on the nearly binary row of 12 with a bound that rules nothing out, its
// every try the run's evaluator (the verdict of the row's analysis with that mask precise, the orders of the
// states shared by the tries), and a row that suits only from k precise conductors on: every mask of fewer
// is tried, so the time is that of sum C(12, j), j < k, verdicts plus the level of k. "whole analyses" tries
// each mask by the whole analysis of the row, each building its own order, as the search once did.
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

// Each try the whole analysis of the row with its mask precise, on the row's ordered table.
class WholeAnalyses : public PreciseEvaluator {
 public:
  WholeAnalyses(const ConnectionValues& values, const std::vector<double>& row, const ToleranceSettings& s)
      : values_(values), row_(row), settings_(s) {}
  PreciseTrial trial(uint32_t mask, WorkPoll& poll) const override {
    ToleranceSettings s = settings_;
    s.preciseConductors = mask;
    const ToleranceResult r = analyseTolerance(values_, row_, s, poll);
    return PreciseTrial{r.suitable, r.minMargin};
  }

 private:
  const ConnectionValues& values_;
  const std::vector<double>& row_;
  ToleranceSettings settings_;
};

// The precise line of a run's lines, its conductors only.
std::string preciseConductorsOf(const std::vector<std::string>& lines) {
  const std::string needed = "нужны для проводников: ";
  for (const std::string& line : lines) {
    if (const size_t at = line.find(needed); at != std::string::npos)
      return line.substr(at + needed.size(), line.size() - at - needed.size() - 1);
    if (line.find("Точные резисторы не нужны") == 0) return "none";
    if (line.find("Ряд не подходит даже") == 0) return "not even all";
  }
  return "?";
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

  auto run = [&](const reference::MemoryWorkbook& book, const RunSettings& s, std::vector<std::string>* out) {
    return bestOf(3, [&] {
      LineList lines;
      SilentProgress progress;
      const std::atomic<bool> cancel{false};
      runCheck(book, s, lines, progress, cancel);
      if (out) *out = lines.lines();
    });
  };

  std::printf(
      "| n | resistors | precise conductors | volts | 24-bit codes | volts, path + drift |\n"
      "|---|---|---|---|---|---|\n");
  for (int n = 8; n <= maxN; ++n) {
    std::vector<double> binary;
    for (int i = 0; i < n; ++i) binary.push_back(100 * std::ldexp(1.0, i));
    const reference::MemoryWorkbook book = reference::MemoryWorkbook::ofNumbers({binary});
    for (const double percent : {0.05, 0.5, 5.0}) {
      RunSettings settings;
      settings.mode = Mode::kTolerance;
      settings.threads = threads;
      settings.decimalSeparator = ",";
      settings.tolerance.resistorTolerance = percent / 100;
      settings.tolerance.preciseTolerance = 0.001 / 100;
      settings.tolerance.shuntTolerance = 0;
      settings.tolerance.supplyTolerance = 0;
      settings.tolerance.analyserError = 1e-6;
      RunSettings codes = settings;
      codes.adc = AdcSettings{};
      codes.adc->bits = 24;
      codes.adc->error = 2;
      RunSettings path = settings;
      path.tolerance.pathMax = 0.001;
      path.tolerance.tempco = 0.01;
      path.tolerance.temperatureMin = -40;
      path.tolerance.temperatureMax = 85;
      std::vector<std::string> lines;
      const double volts = run(book, settings, &lines);
      std::printf("| %d | %g %% | %s | %s | %s | %s |\n", n, percent, preciseConductorsOf(lines).c_str(),
                  seconds(volts).c_str(), seconds(run(book, codes, nullptr)).c_str(),
                  seconds(run(book, path, nullptr)).c_str());
      std::fflush(stdout);
    }
  }

  std::printf("\n| n | volts | 16-bit codes |\n|---|---|---|\n");
  for (int n = 8; n <= maxN; ++n) {
    const reference::MemoryWorkbook book = reference::MemoryWorkbook::ofNumbers({nearlyBinaryRow(n)});
    RunSettings settings;
    settings.mode = Mode::kTolerance;
    settings.threads = threads;
    settings.tolerance.preciseTolerance = 0.001;
    RunSettings codes = settings;
    codes.adc = AdcSettings{};
    codes.adc->bits = 16;
    codes.adc->error = 2;
    std::printf("| %d | %s | %s |\n", n, seconds(run(book, settings, nullptr)).c_str(),
                seconds(run(book, codes, nullptr)).c_str());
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
  const WholeAnalyses whole(values, row, tolerance);
  std::printf(
      "\n| k (n = 12) | masks tried | volts, all cores | volts, one thread | 16-bit codes, all cores | whole "
      "analyses: volts, all cores | one thread |\n"
      "|---|---|---|---|---|---|---|\n");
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
    const double wholeAll = search(threads, whole);
    const double wholeOne = search(1, whole);
    std::printf("| %d | %lld | %s | %s | %s | %s | %s |\n", k, static_cast<long long>(tries),
                seconds(all).c_str(), seconds(one).c_str(), seconds(inCodes).c_str(),
                seconds(wholeAll).c_str(), seconds(wholeOne).c_str());
    std::fflush(stdout);
  }
  return 0;
}
