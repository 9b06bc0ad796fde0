// Long rows against the floor kernel: the whole run of one row (check rows, accuracy and tolerance, defaults
// of each mode) on one thread and on all cores, median of several runs, each run in a child process of its
// own.
//
//   bench_long_rows [low n = 20] [high n = 28] [runs = 3] [row = random|binary|e24|e12|e6]
//                   [modes = rows,accuracy,tolerance]
//
// Rows: random distinct values (benchRow), binary weights 100 · 2^k, or standard values drawn with repeats
// (e24: E24 over 100 Ω … 91 kΩ; e12: E12 over 100 Ω … 82 kΩ; e6: E6 over 100 Ω … 6.8 kΩ), whose repeated
// values give equal connections; the share of equal neighbours in the table is printed with each row.
//
// Prints a Markdown table; "÷ floor" divides a time by the floor kernel's (median of as many, each run in a
// child process as well). The user CPU time of the one-thread runs is shown beside the wall time: on a shared
// machine the kernel's first touch of a fresh table (system time) varies from run to run far more than the
// work itself. Built with -march=native where the compiler takes it, as the floor is meant to be the best of
// this machine.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "check/connection_values.h"
#include "check/parallel.h"
#include "floor_kernel.h"
#include "run/run_engine.h"
#include "support/bench_rows.h"
#include "support/memory_workbook.h"

namespace {

using namespace tarvelin;
using Clock = std::chrono::steady_clock;

enum class RowKind { kRandom, kBinary, kE24, kE12, kE6 };

// Standard values 1 … 8.2 of a series, times 100, 1000, … (`decades` of them), drawn with repeats; the same n
// gives the same row.
std::vector<double> standardRow(int n, const std::vector<double>& series, int decades) {
  std::mt19937_64 rng(0x5e12u + static_cast<unsigned>(n));
  std::vector<double> row;
  for (int b = 0; b < n; ++b) {
    const double base = series[rng() % series.size()];
    row.push_back(std::round(base * 100 * std::pow(10.0, static_cast<double>(rng() % decades))));
  }
  return row;
}

std::vector<double> benchRowOf(int n, RowKind kind) {
  std::vector<double> row;
  switch (kind) {
    case RowKind::kRandom:
      return reference::benchRow(n);
    case RowKind::kBinary:
      for (int b = 0; b < n; ++b) row.push_back(100.0 * std::ldexp(1.0, b));
      return row;
    case RowKind::kE24:
      return standardRow(n, {1.0, 1.1, 1.2, 1.3, 1.5, 1.6, 1.8, 2.0, 2.2, 2.4, 2.7, 3.0,
                             3.3, 3.6, 3.9, 4.3, 4.7, 5.1, 5.6, 6.2, 6.8, 7.5, 8.2, 9.1},
                         3);
    case RowKind::kE12:
      return standardRow(n, {1.0, 1.2, 1.5, 1.8, 2.2, 2.7, 3.3, 3.9, 4.7, 5.6, 6.8, 8.2}, 3);
    case RowKind::kE6:
      return standardRow(n, {1.0, 1.5, 2.2, 3.3, 4.7, 6.8}, 2);
  }
  return row;
}

// The share of neighbours in the ordered table whose values are equal.
double equalShare(const std::vector<double>& row) {
  reference::SilentProgress progress;
  const std::atomic<bool> cancel{false};
  WorkPoll poll(progress, cancel, 1);
  const ConnectionValues values(row, poll);
  int64_t equal = 0;
  for (int64_t t = 1; t < values.size(); ++t) equal += values[t] == values[t - 1];
  return static_cast<double>(equal) / static_cast<double>(values.size() - 1);
}

const char* rowKindName(RowKind kind) {
  switch (kind) {
    case RowKind::kRandom:
      return "random distinct values (benchRow)";
    case RowKind::kBinary:
      return "binary-weighted 100 · 2^k";
    case RowKind::kE24:
      return "E24 values with repeats";
    case RowKind::kE12:
      return "E12 values with repeats";
    case RowKind::kE6:
      return "E6 values with repeats";
  }
  return "";
}

struct Timing {
  double wall = -1;  // negative when the run failed
  double user = 0;
};

// One run of `work` (returning false on a failure) in a child process: its wall time and user CPU time.
template <typename Work>
Timing inChild(Work&& work) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const auto start = Clock::now();
    const bool ok = work();
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!ok) seconds = -1;
    const bool written = write(fds[1], &seconds, sizeof seconds) == static_cast<ssize_t>(sizeof seconds);
    _exit(written ? 0 : 1);
  }
  close(fds[1]);
  Timing timing;
  if (pid < 0 || read(fds[0], &timing.wall, sizeof timing.wall) != static_cast<ssize_t>(sizeof timing.wall))
    timing.wall = -1;
  close(fds[0]);
  rusage usage{};
  if (pid > 0) wait4(pid, nullptr, 0, &usage);
  timing.user =
      static_cast<double>(usage.ru_utime.tv_sec) + static_cast<double>(usage.ru_utime.tv_usec) * 1e-6;
  return timing;
}

Timing runOnce(const std::vector<double>& row, Mode mode, int threads) {
  return inChild([&] {
    const reference::MemoryWorkbook book = reference::MemoryWorkbook::ofNumbers({row});
    RunSettings settings;
    settings.mode = mode;
    settings.shuntFlag = mode == Mode::kAccuracy;  // as the mode options set it
    settings.threads = threads;
    reference::LineList results;
    reference::SilentProgress progress;
    const std::atomic<bool> cancel{false};
    return runCheck(book, settings, results, progress, cancel).kind == RunOutcome::Kind::kFinished;
  });
}

Timing floorOnce(const std::vector<double>& row) {
  return inChild([&] {
    volatile double best = bench::floorKernel(row);
    (void)best;
    return true;
  });
}

double median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Medians of the wall and of the user time over `runs` runs.
template <typename Once>
Timing medianOf(int runs, Once&& once) {
  std::vector<double> walls, users;
  for (int r = 0; r < runs; ++r) {
    const Timing t = once();
    if (t.wall < 0) return {};
    walls.push_back(t.wall);
    users.push_back(t.user);
  }
  return Timing{median(walls), median(users)};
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
  const std::string kindName = argc > 4 ? argv[4] : "random";
  const RowKind kind = kindName == "binary" ? RowKind::kBinary
                       : kindName == "e24"  ? RowKind::kE24
                       : kindName == "e12"  ? RowKind::kE12
                       : kindName == "e6"   ? RowKind::kE6
                                            : RowKind::kRandom;
  const std::string modes = argc > 5 ? argv[5] : "rows,accuracy,tolerance";
  auto asked = [&](Mode mode) {
    const char* name = mode == Mode::kCheckRows ? "rows" : mode == Mode::kAccuracy ? "accuracy" : "tolerance";
    return modes.find(name) != std::string::npos;
  };
  std::printf("Rows: %s; median of %d runs; all cores = %d threads.\n\n", rowKindName(kind), runs,
              threadCount(0));
  std::printf(
      "| n | floor kernel, 1 thread (user) | mode | 1 thread (user) | ÷ floor (user) | all cores | ÷ floor "
      "|\n"
      "|---|---|---|---|---|---|---|\n");
  for (int n = low; n <= high; ++n) {
    const std::vector<double> row = benchRowOf(n, kind);
    if (kind == RowKind::kE24 || kind == RowKind::kE12 || kind == RowKind::kE6) {
      std::printf("<!-- n = %d:", n);
      for (double r : row) std::printf(" %g", r);
      std::printf("; equal neighbours %.1f %% -->\n", 100 * equalShare(row));
    }
    const Timing floor = medianOf(runs, [&] { return floorOnce(row); });
    for (Mode mode : {Mode::kCheckRows, Mode::kAccuracy, Mode::kTolerance}) {
      if (!asked(mode)) continue;
      const Timing one = medianOf(runs, [&] { return runOnce(row, mode, 1); });
      const Timing all = medianOf(runs, [&] { return runOnce(row, mode, 0); });
      std::printf("| %d | %s (%s) | %s | %s (%s) | %s (%s) | %s | %s |\n", n, seconds(floor.wall).c_str(),
                  seconds(floor.user).c_str(),
                  mode == Mode::kCheckRows  ? "check rows"
                  : mode == Mode::kAccuracy ? "accuracy"
                                            : "tolerance",
                  seconds(one.wall).c_str(), seconds(one.user).c_str(), ratio(one.wall, floor.wall).c_str(),
                  ratio(one.user, floor.user).c_str(), seconds(all.wall).c_str(),
                  ratio(all.wall, floor.wall).c_str());
    }
  }
  return 0;
}
