// The series search against a plain simulated annealing over the same moves (one value to a near
// neighbour in the series, 1, 2, 3 or 5 steps) and the same objective (the search's ranking: the largest
// resistor tolerance, then the margin with exact resistors), at equal time on all cores: one annealing chain
// per core, the best row of all chains. Also the peak memory of the run (ru_maxrss).
//
//   bench_suggest_annealing [seconds = 20] [n list = 7,10,14] [series = E24,E96] [exhaustive limit]
//                           [search only: 1 leaves the annealing out, for the exhaustive range] [seed = 1]
//                           [search threads = 0, one per core]
//
// The seed is the search's and shifts every annealing chain's start; medians over several seeds are fair
// figures, single runs on a loaded machine are not.
//
// Range 100 Ω … 100 kΩ, tr 1 %, ts 0.1 %, tu 0, e 1 mV, U 5 V. Prints a Markdown table.
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "check/parallel.h"
#include "check/progress.h"
#include "suggest/e_series.h"
#include "suggest/series_search.h"
#include "suggest/tolerance_evaluator.h"

namespace {

using namespace tarvelin;
using Clock = std::chrono::steady_clock;

// One figure that orders rows as the search ranks them: a tolerance above 0, else the exact margin (volts,
// below 0) scaled far below any tolerance.
double objective(const SuggestedRow& row) {
  if (row.figures().maxResistorTolerance > 0) return row.figures().maxResistorTolerance;
  return std::min(0.0, row.exactMargin) * 0.01;
}

struct Annealed {
  SuggestedRow best;
  double value = -1e300;
  int64_t steps = 0;  // rows evaluated, all chains
};

Annealed anneal(const std::vector<double>& c, int n, double seconds, const ToleranceEvaluator& evaluator,
                uint64_t seed) {
  const int m = static_cast<int>(c.size());
  std::mutex mutex;
  Annealed overall;
  const int chains = threadCount(0);
  const auto deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  parallelChunks(
      chains, chains,
      [&](int64_t chain) {
        std::atomic<bool> cancel{false};
        SilentProgress sink;
        WorkPoll poll(sink, cancel);
        uint64_t state =
            0x9e3779b97f4a7c15ULL * static_cast<uint64_t>(chain + 1) + 0xd1b54a32d192ed03ULL * (seed - 1);
        auto next = [&state] {
          state ^= state << 13;
          state ^= state >> 7;
          state ^= state << 17;
          return state;
        };
        auto unit = [&] { return static_cast<double>(next() >> 11) * 0x1.0p-53; };
        int64_t steps = 0;
        auto score = [&](const std::vector<int>& idx, SuggestedRow& row) {
          row.values.clear();
          for (int i : idx) row.values.push_back(c[i]);
          row.result = evaluator.evaluate(row.values, poll);
          row.exactMargin = row.figures().maxResistorTolerance == 0
                                ? evaluator.exactMargin(row.values, row.result, poll)
                                : 0;
          ++steps;
          return objective(row);
        };
        // A random geometric start inside the range.
        std::vector<int> current;
        const double ratio = std::pow(c.back() / c.front(), 1.0 / (n - 1));
        for (int i = 0; i < n; ++i) {
          double v = c.front() * std::pow(ratio, i) * (1 + 0.1 * (unit() - 0.5));
          int j = static_cast<int>(std::lower_bound(c.begin(), c.end(), v) - c.begin());
          current.push_back(std::clamp(j, 0, m - 1));
        }
        std::sort(current.begin(), current.end());
        for (int i = 1; i < n; ++i) current[i] = std::max(current[i], current[i - 1] + 1);
        for (int i = n - 1; i >= 0; --i) current[i] = std::min(current[i], m - n + i);
        SuggestedRow row, bestRow;
        double value = score(current, row), bestValue = value;
        bestRow = row;
        const auto start = Clock::now();
        const double t0 = 0.002, t1 = 0.00001;  // the temperature falls geometrically over the budget
        constexpr int kSteps[] = {1, 2, 3, 5};
        while (Clock::now() < deadline) {
          const double f = std::chrono::duration<double>(Clock::now() - start).count() / seconds;
          const double temperature = t0 * std::pow(t1 / t0, std::min(1.0, f));
          std::vector<int> moved = current;
          const int i = static_cast<int>(next() % n);
          const int step = kSteps[next() % 4] * (next() % 2 ? 1 : -1);
          moved[i] += step;
          if (moved[i] < 0 || moved[i] >= m) continue;
          std::sort(moved.begin(), moved.end());
          if (std::adjacent_find(moved.begin(), moved.end()) != moved.end()) continue;
          SuggestedRow candidate;
          const double v = score(moved, candidate);
          if (v >= value || unit() < std::exp((v - value) / temperature)) {
            current = moved;
            value = v;
            if (v > bestValue || (v == bestValue && ranksBefore(candidate, bestRow))) {
              bestValue = v;
              bestRow = candidate;
            }
          }
        }
        std::lock_guard<std::mutex> lock(mutex);
        overall.steps += steps;
        if (bestValue > overall.value || (bestValue == overall.value && ranksBefore(bestRow, overall.best))) {
          overall.value = bestValue;
          overall.best = bestRow;
        }
      },
      [](int64_t) {});
  return overall;
}

std::string describe(const SuggestedRow& row) {
  char text[64];
  if (row.figures().maxResistorTolerance > 0)
    std::snprintf(text, sizeof text, "%.4g %%", row.figures().maxResistorTolerance * 100);
  else
    std::snprintf(text, sizeof text, "0 %%, exact margin %.4g mV", row.exactMargin * 1000);
  std::string values;
  for (double v : row.values) values += (values.empty() ? "" : " ") + std::to_string(static_cast<int>(v));
  return std::string(text) + " | " + values;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 20;
  std::vector<int> sizes;
  std::stringstream ns(argc > 2 ? argv[2] : "7,10,14");
  for (std::string t; std::getline(ns, t, ',');) sizes.push_back(std::atoi(t.c_str()));
  std::vector<ESeries> series;
  std::stringstream names(argc > 3 ? argv[3] : "E24,E96");
  for (std::string name; std::getline(names, name, ',');)
    if (auto s = parseSeries(name)) series.push_back(*s);
  const long long limit = argc > 4 ? std::atoll(argv[4]) : -1;
  const bool searchOnly = argc > 5 && std::atoi(argv[5]) != 0;
  const uint64_t seed = argc > 6 ? std::strtoull(argv[6], nullptr, 10) : 1;
  const int threads = argc > 7 ? std::atoi(argv[7]) : 0;

  ToleranceSettings tolerance;
  ToleranceEvaluator evaluator(tolerance);
  std::printf(
      "| series | n | s | annealing | annealing row | search | search row | exhaustive | time to best, s | "
      "search time, s | annealing analyses | search: rows screened | search: rows analysed | search: rounds "
      "| "
      "peak RSS, MiB |\n"
      "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  for (ESeries s : series)
    for (int n : sizes) {
      SearchSettings settings;
      settings.candidates = seriesValues(s, 100, 100000);
      settings.conductors = n;
      settings.seconds = seconds;
      settings.count = 10;
      settings.seed = seed;
      settings.threads = threads;
      if (limit >= 0) settings.exhaustiveLimit = limit;
      std::atomic<bool> cancel{false};
      SearchResult result = searchSeries(settings, evaluator, cancel);
      Annealed annealed;
      if (!searchOnly) annealed = anneal(settings.candidates, n, seconds, evaluator, seed);
      rusage usage{};
      getrusage(RUSAGE_SELF, &usage);
      std::string a = describe(annealed.best),
                  b = (result.rows.empty() ? std::string("no row | ") : describe(result.rows.front()));
      std::printf("| %s | %d | %g | %s | %s | %s | %.1f | %.1f | %lld | %lld | %lld | %lld | %.0f |\n",
                  seriesName(s).c_str(), n, seconds, a.c_str(), b.c_str(), result.exhaustive ? "yes" : "no",
                  result.secondsToBest, result.elapsedSeconds, static_cast<long long>(annealed.steps),
                  static_cast<long long>(result.evaluations), static_cast<long long>(result.analyses),
                  static_cast<long long>(result.rounds), usage.ru_maxrss / 1024.0);
      std::fflush(stdout);
    }
}
