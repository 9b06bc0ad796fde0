// How far the complete enumeration of the series search reaches: for each series and n, the search forced
// to enumerate every row (branch and bound, whatever C(m, n)) with a budget, and whether it finished in it.
//
//   bench_suggest_exhaustive [budget seconds = 60] [series = E12,E24,E48,E96] [first n = 3] [last n = 8]
//
// Range 100 Ω … 100 kΩ, tr 1 %, ts 0.1 %, tu 0, e 1 mV, U 5 V, all cores. Per series, n rises until an
// enumeration does not finish within the budget. Prints a Markdown table: the time, the rows screened (each
// row's bound) and analysed in full, C(m, n), and whether the enumeration finishes within the share of the
// default budget that the search gives it (SearchSettings::enumerationShare of 10 s).
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "suggest/e_series.h"
#include "suggest/series_search.h"
#include "suggest/tolerance_evaluator.h"

namespace {

using namespace tarvelin;

double combinations(int m, int n) {
  double c = 1;
  for (int k = 1; k <= n; ++k) c = c * (m - n + k) / k;
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  const double budget = argc > 1 ? std::atof(argv[1]) : 60;
  const std::string names = argc > 2 ? argv[2] : "E12,E24,E48,E96";
  const int firstN = argc > 3 ? std::atoi(argv[3]) : 3;
  const int lastN = argc > 4 ? std::atoi(argv[4]) : 8;
  ToleranceSettings tolerance;  // tr 1 %, ts 0.1 %, tu 0, e 1 mV, U 5 V
  const ToleranceEvaluator evaluator(tolerance);
  const double share = SearchSettings{}.enumerationShare * SearchSettings{}.seconds;
  std::printf(
      "| series | n | C(m, n) | enumerated in | rows screened | rows analysed | best tolerance | proven by "
      "default (within %g s) |\n",
      share);
  std::printf("|---|---|---|---|---|---|---|---|\n");
  std::stringstream list(names);
  std::string name;
  while (std::getline(list, name, ',')) {
    const std::optional<ESeries> series = parseSeries(name);
    if (!series) {
      std::fprintf(stderr, "unknown series %s\n", name.c_str());
      return 2;
    }
    SearchSettings settings;
    settings.candidates = seriesValues(*series, 100, 100000);
    settings.rangeLow = 100;
    settings.rangeHigh = 100000;
    settings.count = 10;
    settings.seconds = budget;
    settings.enumerationShare = 1;
    const int m = static_cast<int>(settings.candidates.size());
    for (int n = firstN; n <= lastN && n <= m; ++n) {
      settings.conductors = n;
      const std::atomic<bool> cancel{false};
      const auto start = std::chrono::steady_clock::now();
      const SearchResult result = searchSeries(settings, evaluator, cancel);
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      const double c = combinations(m, n);
      char best[32] = "–";
      if (!result.rows.empty())
        std::snprintf(best, sizeof best, "%.3f %%", result.rows.front().figures().maxResistorTolerance * 100);
      std::printf(
          "| %s | %d | %.4g | %s | %lld | %lld | %s | %s |\n", name.c_str(), n, c,
          result.exhaustive ? (std::to_string(seconds).substr(0, 6) + " s").c_str() : "not within the budget",
          static_cast<long long>(result.evaluations), static_cast<long long>(result.analyses), best,
          result.exhaustive && seconds <= share ? "yes" : "no");
      std::fflush(stdout);
      if (!result.exhaustive) break;
    }
  }
  return 0;
}
