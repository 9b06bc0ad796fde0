// Long rows against the floor kernel: the whole run of one row (check rows and accuracy, defaults of each
// mode) on one thread and on all cores, median of several runs, each run in a child process of its own.
//
//   bench_long_rows [low n = 20] [high n = 28] [runs = 3] [row = random|binary] [modes = rows,accuracy]
//
// Prints a Markdown table; "÷ floor" divides the one-thread time by the floor kernel's (median of as many).
// Built with -march=native where the compiler takes it, as the floor is meant to be the best of this machine.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "check/parallel.h"
#include "floor_kernel.h"
#include "run/run_engine.h"
#include "support/bench_rows.h"
#include "support/memory_workbook.h"

namespace {

using namespace tarvelin;
using Clock = std::chrono::steady_clock;

std::vector<double> benchRowOf(int n, bool binary) {
  if (!binary) return reference::benchRow(n);
  std::vector<double> row;
  for (int b = 0; b < n; ++b) row.push_back(100.0 * std::ldexp(1.0, b));
  return row;
}

// Seconds of one run in a child process; a negative figure when the run failed.
double runOnce(const std::vector<double>& row, Mode mode, int threads) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const reference::MemoryWorkbook book = reference::MemoryWorkbook::ofNumbers({row});
    RunSettings settings;
    settings.mode = mode;
    settings.shuntFlag = mode == Mode::kAccuracy;  // as the mode options set it
    settings.threads = threads;
    reference::LineList results;
    reference::SilentProgress progress;
    const std::atomic<bool> cancel{false};
    const auto start = Clock::now();
    const RunOutcome outcome = runCheck(book, settings, results, progress, cancel);
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (outcome.kind != RunOutcome::Kind::kFinished) seconds = -1;
    const bool written = write(fds[1], &seconds, sizeof seconds) == static_cast<ssize_t>(sizeof seconds);
    _exit(written ? 0 : 1);
  }
  close(fds[1]);
  double seconds = -1;
  if (pid < 0 || read(fds[0], &seconds, sizeof seconds) != static_cast<ssize_t>(sizeof seconds)) seconds = -1;
  close(fds[0]);
  if (pid > 0) waitpid(pid, nullptr, 0);
  return seconds;
}

double median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

double medianRun(const std::vector<double>& row, Mode mode, int threads, int runs) {
  std::vector<double> times;
  for (int r = 0; r < runs; ++r) {
    const double t = runOnce(row, mode, threads);
    if (t < 0) return -1;
    times.push_back(t);
  }
  return median(times);
}

std::string seconds(double s) {
  if (s < 0) return "failed";
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", s);
  return text;
}

std::string ratio(double s, double floor) {
  if (s < 0) return "—";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f×", s / floor);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const int low = argc > 1 ? std::atoi(argv[1]) : 20;
  const int high = argc > 2 ? std::atoi(argv[2]) : 28;
  const int runs = std::max(1, argc > 3 ? std::atoi(argv[3]) : 3);
  const bool binary = argc > 4 && std::string(argv[4]) == "binary";
  const std::string modes = argc > 5 ? argv[5] : "rows,accuracy";
  const bool rows = modes.find("rows") != std::string::npos;
  const bool accuracy = modes.find("accuracy") != std::string::npos;
  std::printf("Rows: %s; median of %d runs; all cores = %d threads.\n\n",
              binary ? "binary-weighted 100 · 2^k" : "random distinct values (benchRow)", runs,
              threadCount(0));
  std::printf(
      "| n | floor kernel, 1 thread | mode | 1 thread | ÷ floor | all cores | ÷ floor |\n"
      "|---|---|---|---|---|---|---|\n");
  for (int n = low; n <= high; ++n) {
    const std::vector<double> row = benchRowOf(n, binary);
    std::vector<double> floorTimes;
    for (int r = 0; r < runs; ++r) {
      const auto start = Clock::now();
      volatile double best = bench::floorKernel(row);
      (void)best;
      floorTimes.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    const double floor = median(floorTimes);
    for (Mode mode : {Mode::kCheckRows, Mode::kAccuracy}) {
      if ((mode == Mode::kCheckRows && !rows) || (mode == Mode::kAccuracy && !accuracy)) continue;
      const double one = medianRun(row, mode, 1, runs);
      const double all = medianRun(row, mode, 0, runs);
      std::printf("| %d | %s | %s | %s | %s | %s | %s |\n", n, seconds(floor).c_str(),
                  mode == Mode::kCheckRows ? "check rows" : "accuracy", seconds(one).c_str(),
                  ratio(one, floor).c_str(), seconds(all).c_str(), ratio(all, floor).c_str());
    }
  }
  return 0;
}
