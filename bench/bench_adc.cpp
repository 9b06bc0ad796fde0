// The ADC code analysis against the tolerance analysis on the same row (ordered table built once, each
// analysis timed alone, best of three), and the yield of a row of 16 values.
//
//   bench_adc [n = 20] [threads = 0 (all cores)] [testers = 10000]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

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
  const std::atomic<bool> cancel{false};
  WorkPoll poll(silent, cancel, threads);
  std::printf("Threads: %d.\n\n| case | tolerance | ADC | ratio |\n|---|---|---|---|\n", threads);
  const std::vector<double> row = reference::benchRow(n);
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
  const Case cases[] = {{"defaults, 24 bits", ToleranceSettings{}, bits24},
                        {"ideal parts, 32 bits", ideal, wide}};
  auto run = [&](const std::string& name, const std::vector<double>& r, const ConnectionValues& v,
                 const Case& c) {
    const double tolerance = best([&] { analyseTolerance(v, r, c.tolerance, poll); });
    AdcResult result;
    const double adc = best([&] { result = analyseAdc(v, r, c.tolerance, c.adc, poll); });
    std::printf("| %s | %.1f ms | %.1f ms | %.2f |\n", name.c_str(), tolerance * 1000, adc * 1000,
                adc / tolerance);
  };
  for (const Case& c : cases) run("n = " + std::to_string(n) + ", " + c.name, row, values, c);
  // Well-separated rows at high resolution: binary-weighted values 100 * 2^k, where every margin is many LSB
  // at the set tolerances and the largest tolerance and the fewest bits lie where margins are about 1 LSB.
  ToleranceSettings precise;
  precise.resistorTolerance = precise.shuntTolerance = 1e-5;
  ToleranceSettings finest;
  finest.resistorTolerance = 1e-6;
  finest.shuntTolerance = 0;
  AdcSettings half;
  half.error = 0.5;
  for (int count : {14, 16}) {
    std::vector<double> weighted;
    for (int k = 0; k < count; ++k) weighted.push_back(100.0 * static_cast<double>(1 << k));
    const ConnectionValues weightedValues(weighted, poll);
    for (int bits : {12, 16, 24}) {
      Case c{"", count == 14 ? precise : finest, count == 14 ? AdcSettings{} : half};
      c.adc.bits = bits;
      run("100·2^k, n = " + std::to_string(count) +
              (count == 14 ? ", 0.001 % parts, " : ", 0.0001 %, E 0.5, ") + std::to_string(bits) + " bits",
          weighted, weightedValues, c);
    }
  }
  const std::vector<double> yieldRow = reference::benchRow(16);
  AdcSettings adc;
  adc.bits = 24;
  YieldResult y;
  const double seconds = best(
      [&] {
        y = analyseYield(yieldRow, ToleranceSettings{}, adc, 10000, YieldSettings{testers, {}, 1}, poll);
      },
      1);
  std::printf("\nYield, n = 16, %lld testers: %.2f s (%.2f %% good)\n", static_cast<long long>(testers),
              seconds, y.percent);
}
