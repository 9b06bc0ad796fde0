// Run time of the tolerance mode against the accuracy mode on the same rows: one row of n random distinct
// values per case, the whole run (table, searches, lines) timed in the engine.
//
//   bench_tolerance [max n = 24] [threads = 0 (all cores)]
//
// Prints a Markdown table. "tolerance" uses the default tolerances (the rows are not separable, so the
// tolerance search ends at once); "ideal parts" sets the shunt, supply and analyser exact and the resistors
// at 0.0001 %, so every row is separable and the largest tolerance is searched in full.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "run/run_engine.h"
#include "support/bench_rows.h"
#include "support/memory_workbook.h"

namespace {

using namespace tarvelin;

// The best of a few runs, fewer for the long rows.
double timeRun(const reference::MemoryWorkbook& book, const RunSettings& settings, int repeats) {
  double best = 1e300;
  for (int r = 0; r < repeats; ++r) {
    LineList results;
    SilentProgress progress;
    const std::atomic<bool> cancel{false};
    const auto start = std::chrono::steady_clock::now();
    runCheck(book, settings, results, progress, cancel);
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

std::string milliseconds(double s) {
  char text[32];
  std::snprintf(text, sizeof text, s < 10 ? "%.1f ms" : "%.0f ms", s * 1000);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const int maxN = argc > 1 ? std::atoi(argv[1]) : 24;
  const int threads = argc > 2 ? std::atoi(argv[2]) : 0;
  std::printf("Threads: %s.\n\n", threads == 0 ? "all cores" : std::to_string(threads).c_str());
  std::printf("| n | accuracy | tolerance | ratio | ideal parts | ratio |\n|---|---|---|---|---|---|\n");
  for (int n = 12; n <= maxN; ++n) {
    const reference::MemoryWorkbook book = reference::MemoryWorkbook::ofNumbers({reference::benchRow(n)});
    const int repeats = n <= 20 ? 5 : 2;
    RunSettings accuracy;
    accuracy.mode = Mode::kAccuracy;
    accuracy.shuntFlag = true;
    accuracy.threads = threads;
    RunSettings tolerance = accuracy;
    tolerance.mode = Mode::kTolerance;
    RunSettings ideal = tolerance;
    ideal.tolerance.resistorTolerance = 0.000001;
    ideal.tolerance.shuntTolerance = 0;
    ideal.tolerance.supplyTolerance = 0;
    ideal.tolerance.analyserError = 0;
    const double a = timeRun(book, accuracy, repeats);
    const double t = timeRun(book, tolerance, repeats);
    const double i = timeRun(book, ideal, repeats);
    std::printf("| %d | %s | %s | %.2f | %s | %.2f |\n", n, milliseconds(a).c_str(), milliseconds(t).c_str(),
                t / a, milliseconds(i).c_str(), i / a);
    std::fflush(stdout);
  }
  return 0;
}
