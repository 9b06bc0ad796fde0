// The ADC code analysis against the tolerance analysis on the same row (ordered table built once, each
// analysis timed alone, best of three), and the yield of a row of 16 values.
//
//   bench_adc [n = 20] [threads = 0 (all cores)] [testers = 10000]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "analysis/adc_codes.h"
#include "analysis/tolerance.h"
#include "analysis/yield.h"
#include "check/parallel.h"
#include "support/bench_rows.h"

namespace {

using namespace tarvelin;

// Returns the shortest of the timed runs in seconds, as other load on the machine can only
// lengthen a run. The start value of 1e300 lies above any real time, so the first run replaces it.
template <typename Work>
double best(Work&& work, int repeats = 3) {
  double fastest = 1e300;
  for (int r = 0; r < repeats; ++r) {
    const auto start = std::chrono::steady_clock::now();
    work();
    fastest =
        std::min(fastest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return fastest;
}

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 20;
  const int threads = threadCount(argc > 2 ? std::atoi(argv[2]) : 0);
  const int64_t testers = argc > 3 ? std::atoll(argv[3]) : 10000;
  SilentProgress silent;
  // The flag is const and stays false, so no analysis here is ever cancelled.
  const std::atomic<bool> cancel{false};
  WorkPoll poll(silent, cancel, threads);
  std::printf("Threads: %d.\n\n| case | tolerance | ADC | ratio |\n|---|---|---|---|\n", threads);
  const std::vector<double> row = reference::benchRow(n);
  // Built outside best(), so its cost is in neither time of the table.
  const ConnectionValues values(row, poll);
  struct Case {
    const char* name;
    ToleranceSettings tolerance;
    AdcSettings adc;
  };
  ToleranceSettings ideal;
  ideal.resistorTolerance = 1e-6;
  ideal.shuntTolerance = 0;
  ideal.analyserError = 0;
  AdcSettings bits24;
  bits24.bits = 24;
  AdcSettings wide;
  wide.bits = 32;
  wide.error = 0.5;
  // Both analyses of a case get the same tolerance settings, so their ratio compares like with
  // like.
  const Case cases[] = {{"defaults, 24 bits", ToleranceSettings{}, bits24},
                        {"ideal parts, 32 bits", ideal, wide}};
  for (const Case& c : cases) {
    const double tolerance = best([&] { analyseTolerance(values, row, c.tolerance, poll); });
    AdcResult result;
    const double adc = best([&] { result = analyseAdc(values, row, c.tolerance, c.adc, poll); });
    // A ratio above 1 means the ADC analysis is the slower one: 30 ms against 20 ms prints 1.50.
    std::printf("| n = %d, %s | %.0f ms | %.0f ms | %.2f |\n", n, c.name, tolerance * 1000, adc * 1000,
                adc / tolerance);
  }
  const std::vector<double> yieldRow = reference::benchRow(16);
  AdcSettings adc;
  adc.bits = 24;
  YieldResult y;
  // The yield is timed in a single run, not as a best of three. It gets the row itself, not a
  // ConnectionValues, so whatever it prepares from the row counts in the time.
  const double seconds = best(
      [&] {
        y = analyseYield(yieldRow, ToleranceSettings{}, adc, 10000, YieldSettings{testers, {}, 1}, poll);
      },
      1);
  std::printf("\nYield, n = 16, %lld testers: %.2f s (%.2f %% good)\n", static_cast<long long>(testers),
              seconds, y.percent);
}
