// Times the kernels of one row: building the ordered table, the check-rows analysis, one accuracy shunt step,
// and the bare floor kernel (a merge of sorted sums plus one scan) they are compared with.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "analysis/accuracy.h"
#include "analysis/uniqueness.h"
#include "check/connection_values.h"
#include "check/progress.h"
#include "floor_kernel.h"

namespace {

using namespace tarvelin;
using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

using bench::floorKernel;

}  // namespace

int main(int argc, char** argv) {
  int low = argc > 1 ? std::atoi(argv[1]) : 16;
  int high = argc > 2 ? std::atoi(argv[2]) : 24;
  std::mt19937_64 random(42);
  std::uniform_real_distribution<double> value(100, 200);
  const int threads = argc > 3 ? std::atoi(argv[3]) : 1;
  SilentProgress sink;
  std::atomic<bool> cancel{false};
  WorkPoll poll(sink, cancel, threads);
  std::printf(
      "| n | floor kernel, s | build, s | check-rows analysis, s | accuracy shunt step, s "
      "|\n|---|---|---|---|---|\n");
  for (int n = low; n <= high; ++n) {
    std::vector<double> row(n);
    for (double& r : row) r = value(random);
    auto t0 = Clock::now();
    volatile double sink0 = floorKernel(row);
    (void)sink0;
    double floorTime = seconds(t0);
    t0 = Clock::now();
    ConnectionValues table(row, poll);
    double build = seconds(t0);
    t0 = Clock::now();
    volatile double smallest = analyseUniqueness(table, row, false, 0, poll).smallestDifference;
    (void)smallest;
    double check = seconds(t0);
    t0 = Clock::now();
    volatile int ties = accuracyShuntStep(table, true, 50, poll).tieCount;
    (void)ties;
    double step = seconds(t0);
    std::printf("| %d | %.3f | %.3f | %.3f | %.3f |\n", n, floorTime, build, check, step);
  }
}
