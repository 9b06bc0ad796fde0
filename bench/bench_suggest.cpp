// The series search against the two rows a designer would otherwise take: the binary-weighted row rounded to
// the series, and the best of many random rows of the series and range. One case per series and n.
//
//   bench_suggest [seconds = 10] [random rows = 100000] [first n = 4] [last n = 10] [series = E24,E96]
//
// Range 100 Ω … 100 kΩ, tr 1 %, ts 0.1 %, tu 0, e 1 mV, U 5 V, all cores. Prints a Markdown table.
#include <atomic>
#include <chrono>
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

std::string percent(double fraction) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", fraction * 100);
  return text;
}

// The best tolerance of `count` random rows (n distinct candidates each, a fixed seed), on all cores; rows
// bounded below the best so far are not analysed, which changes no maximum.
double bestRandom(const std::vector<double>& candidates, int n, int count,
                  const ToleranceEvaluator& evaluator) {
  std::atomic<bool> cancel{false};
  std::mutex mutex;
  double best = 0;
  constexpr int kChunk = 256;
  const int64_t chunks = (count + kChunk - 1) / kChunk;
  parallelChunks(
      chunks, threadCount(0),
      [&](int64_t chunk) {
        SilentProgress sink;
        WorkPoll poll(sink, cancel);
        uint64_t state = 0x5eed0000ULL + static_cast<uint64_t>(chunk) * 0x9e3779b97f4a7c15ULL;
        auto next = [&state] {
          state ^= state << 13;
          state ^= state >> 7;
          state ^= state << 17;
          return state;
        };
        for (int r = 0; r < kChunk && chunk * kChunk + r < count; ++r) {
          std::vector<int> picked;
          while (static_cast<int>(picked.size()) < n) {
            int i = static_cast<int>(next() % candidates.size());
            if (std::find(picked.begin(), picked.end(), i) == picked.end()) picked.push_back(i);
          }
          std::sort(picked.begin(), picked.end());
          std::vector<double> row;
          for (int i : picked) row.push_back(candidates[i]);
          double bar;
          {
            std::lock_guard<std::mutex> lock(mutex);
            bar = best;
          }
          if (evaluator.bound(row, poll) * (1 + 1e-6) < bar) continue;
          double tolerance = rankedFigures(evaluator.evaluate(row, poll)).maxResistorTolerance;
          std::lock_guard<std::mutex> lock(mutex);
          best = std::max(best, tolerance);
        }
      },
      [](int64_t) {});
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10;
  const int randomRows = argc > 2 ? std::atoi(argv[2]) : 100000;
  const int firstN = argc > 3 ? std::atoi(argv[3]) : 4;
  const int lastN = argc > 4 ? std::atoi(argv[4]) : 10;
  std::vector<ESeries> series;
  std::stringstream names(argc > 5 ? argv[5] : "E24,E96");
  for (std::string name; std::getline(names, name, ',');)
    if (auto s = parseSeries(name)) series.push_back(*s);

  ToleranceSettings tolerance;
  tolerance.resistorTolerance = 0.01;
  tolerance.shuntTolerance = 0.001;
  tolerance.supplyTolerance = 0;
  tolerance.analyserError = 0.001;
  tolerance.supplyVoltage = 5;
  ToleranceEvaluator evaluator(tolerance);

  std::printf(
      "| series | n | binary-weighted, %% | best of %d random, %% | search, %% | time to best, s | rows "
      "screened | rows analysed | suggested row |\n|---|---|---|---|---|---|---|---|---|\n",
      randomRows);
  for (ESeries s : series) {
    for (int n = firstN; n <= lastN; ++n) {
      SearchSettings settings;
      settings.candidates = seriesValues(s, 100, 100000);
      settings.conductors = n;
      settings.seconds = seconds;
      settings.count = 1;
      std::atomic<bool> cancel{false};
      SilentProgress sink;
      WorkPoll poll(sink, cancel);
      const double binary = rankedFigures(evaluator.evaluate(binaryWeightedRow(settings.candidates, n), poll))
                                .maxResistorTolerance;
      const double random = bestRandom(settings.candidates, n, randomRows, evaluator);
      SearchResult result = searchSeries(settings, evaluator, cancel);
      std::string row;
      for (double v : result.rows.front().values) row += (row.empty() ? "" : " ") + std::to_string(int(v));
      std::printf("| %s | %d | %s | %s | %s | %.2f | %lld | %lld | %s |\n", seriesName(s).c_str(), n,
                  percent(binary).c_str(), percent(random).c_str(),
                  percent(result.rows.front().figures().maxResistorTolerance).c_str(), result.secondsToBest,
                  static_cast<long long>(result.evaluations), static_cast<long long>(result.analyses),
                  row.c_str());
      std::fflush(stdout);
    }
  }
}
