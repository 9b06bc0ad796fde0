// The yield against the scan it cannot beat by much: one thread reading every state of the row once per
// tester (U Rs / (Rs + 1/S) from the row's sums of reciprocals, and a compare), K times. Each case is timed
// on one thread and on `threads`, best of `runs`; the cost per tester and the ratio to the scan are printed
// as a Markdown table.
//
//   bench_yield [n = 16] [testers = 10000] [threads = 0 (all cores)] [runs = 3]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "analysis/adc_codes.h"
#include "analysis/tolerance.h"
#include "analysis/yield.h"
#include "check/connection_values.h"
#include "check/parallel.h"
#include "suggest/e_series.h"
#include "support/bench_rows.h"

namespace {

using namespace tarvelin;

template <typename Work>
double best(int runs, Work&& work) {
  double fastest = 1e300;
  for (int r = 0; r < runs; ++r) {
    const auto start = std::chrono::steady_clock::now();
    work();
    fastest =
        std::min(fastest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return fastest;
}

// The scan: the row's 2^n sums of reciprocals in mask order, each turned into its reading and compared with
// a threshold, `passes` times on this thread. Returns the count below, so that nothing is left out.
int64_t scan(const std::vector<double>& row, double shunt, int64_t passes) {
  const size_t states = size_t{1} << row.size();
  std::vector<double> sums(states);
  for (size_t mask = 1; mask < states; ++mask) {
    const size_t low = mask & (~mask + 1);
    sums[mask] = sums[mask ^ low] + 1 / row[static_cast<size_t>(__builtin_ctzll(low))];
  }
  const double u = 5;
  int64_t below = 0;
  for (int64_t pass = 0; pass < passes; ++pass) {
    const double threshold = 2.5 + 1e-9 * static_cast<double>(pass);
    for (size_t mask = 1; mask < states; ++mask) below += u * shunt / (shunt + 1 / sums[mask]) < threshold;
  }
  return below;
}

struct Case {
  const char* name;
  std::vector<double> row;
  ToleranceSettings tolerance;
  std::optional<AdcSettings> adc;
  YieldDistribution distribution = YieldDistribution::kUniform;
};

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 16;
  const int64_t testers = argc > 2 ? std::atoll(argv[2]) : 10000;
  const int threads = threadCount(argc > 3 ? std::atoi(argv[3]) : 0);
  const int runs = argc > 4 ? std::max(1, std::atoi(argv[4])) : 3;
  SilentProgress silent;
  const std::atomic<bool> cancel{false};
  WorkPoll one(silent, cancel, 1);
  WorkPoll all(silent, cancel, threads);

  // A row of standard values: the first n of E12 from 100 Ω.
  const double e12[] = {1.0, 1.2, 1.5, 1.8, 2.2, 2.7, 3.3, 3.9, 4.7, 5.6, 6.8, 8.2};
  std::vector<double> standard;
  for (int k = 0; static_cast<int>(standard.size()) < n; ++k) {
    double decade = 100;
    for (int d = 0; d < k / 12; ++d) decade *= 10;
    standard.push_back(e12[k % 12] * decade);
  }
  std::vector<double> binary;
  for (int k = 0; k < n; ++k) binary.push_back(100.0 * static_cast<double>(int64_t{1} << k));
  std::vector<Case> cases;
  ToleranceSettings precise;
  precise.resistorTolerance = 1e-6;
  precise.shuntTolerance = 0;
  precise.analyserError = 1e-6;
  cases.push_back(Case{"volts, binary weights, 0.0001 % parts (suitable)", binary, precise, std::nullopt});
  cases.push_back(Case{"volts, defaults", reference::benchRow(n), ToleranceSettings{}, std::nullopt});
  ToleranceSettings wide;
  wide.resistorTolerance = 0.05;
  cases.push_back(Case{"volts, 5 % parts (misreads)", standard, wide, std::nullopt});
  AdcSettings bits24;
  bits24.bits = 24;
  cases.push_back(Case{"ADC 24 bits, defaults", reference::benchRow(n), ToleranceSettings{}, bits24});
  ToleranceSettings tight;
  tight.resistorTolerance = 0.005;
  tight.shuntTolerance = 0.002;
  AdcSettings bits10;
  bits10.bits = 10;
  bits10.standardShunts = seriesValues(ESeries::kE24, 1e-6, 1e12);
  cases.push_back(Case{"ADC 10 bits, 0.5 % / 0.2 %, E24 shunt, normal (unsuitable)", standard, tight, bits10,
                       YieldDistribution::kNormal});
  AdcSettings banded = bits10;
  banded.firmwareBands = true;
  cases.push_back(
      Case{"the same, with the firmware's bands", standard, tight, banded, YieldDistribution::kNormal});
  // The tester's path drawn per tester: 0 … 0.2 Ω per conductor, 100 ppm/K from -40 to 85 °C.
  ToleranceSettings path = tight;
  path.pathMax = 0.2;
  path.tempco = 100;
  path.shuntTempco = 25;
  path.temperatureMin = -40;
  path.temperatureMax = 85;
  cases.push_back(
      Case{"the same, with a path and a drift", standard, path, bits10, YieldDistribution::kNormal});

  std::printf("n = %d, K = %lld testers, %d threads, best of %d.\n\n", n, static_cast<long long>(testers),
              threads, runs);
  const double scanSeconds = best(runs, [&] {
    volatile int64_t sink = scan(standard, 1000, testers);
    (void)sink;
  });
  std::printf("Scan of the 2^%d sums %lld times on one thread: %.2f s (%.2f ns a state).\n\n", n,
              static_cast<long long>(testers), scanSeconds,
              scanSeconds * 1e9 / static_cast<double>(testers) / static_cast<double>(int64_t{1} << n));
  std::printf("| case | yield | 1 thread | µs a tester | %d threads | µs a tester | ÷ scan |\n", threads);
  std::printf("|---|---|---|---|---|---|---|\n");
  for (const Case& c : cases) {
    const ConnectionValues values(c.row, one);
    double shunt = 0;
    if (c.adc)
      shunt = analyseAdc(values, c.row, c.tolerance, *c.adc, all).shunt;
    else
      shunt = analyseTolerance(values, c.row, c.tolerance, all).shunt;
    const YieldSettings settings{testers, c.distribution, 1};
    YieldResult result;
    const double single =
        best(runs, [&] { result = analyseYield(c.row, c.tolerance, c.adc, shunt, settings, one); });
    const double many =
        best(runs, [&] { result = analyseYield(c.row, c.tolerance, c.adc, shunt, settings, all); });
    const double perTester = 1e6 / static_cast<double>(testers);
    std::printf("| %s | %.4g %% | %.2f s | %.0f | %.2f s | %.1f | %.2f |\n", c.name, result.percent, single,
                single * perTester, many, many * perTester, many / scanSeconds);
  }
}
