// Run time and peak memory of the check run: the engine against the step-by-step reference, one row of n
// random distinct values per case, each case in a child process of its own so that memory peaks stay apart.
//
//   bench_engine [max n = 26] [reference limit in seconds = 60] [engine threads = 0 (all cores)]
//
// Prints a Markdown table. The reference runs from n = 12 while its predicted time stays under the limit.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "reference/reference_run.h"
#include "run/run_engine.h"
#include "support/bench_rows.h"
#include "support/memory_workbook.h"

namespace {

using namespace tarvelin;

constexpr int kMinN = 12;
// Above this n the reference is not run, whatever its predicted time, and its cells keep the dash.
constexpr int kMaxReferenceN = 20;

RunSettings benchSettings(Mode mode, int threads) {
  RunSettings s;
  s.mode = mode;
  s.shuntFlag = mode == Mode::kAccuracy;  // as the mode options set it
  s.threads = threads;
  return s;
}

struct Measured {
  bool ok = false;
  bool timedOut = false;
  double seconds = 0;
  long peakKiB = 0;
  uint64_t linesHash = 0;
};

// Sent through the pipe as raw bytes, so it must hold plain values only, with no strings or
// pointers. Parent and child run the same program, so layout and hash function agree.
struct ChildReport {
  double seconds;
  uint64_t linesHash;
  int ok;
};

// Runs one case in a child process; the child is stopped after `limitSeconds` (0: no limit).
Measured measure(bool engine, int n, Mode mode, int threads, unsigned limitSeconds) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  // Output still buffered at the fork would be copied into the child as well.
  std::fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    // SIGALRM ends the child by its default action; the parent recognises this from the wait
    // status.
    if (limitSeconds > 0) alarm(limitSeconds);
    const reference::MemoryWorkbook book = reference::MemoryWorkbook::ofNumbers({reference::benchRow(n)});
    const RunSettings settings = benchSettings(mode, threads);
    reference::LineList results;
    reference::SilentProgress progress;
    const std::atomic<bool> cancel{false};
    // Building the row and the workbook is left out of the time, but the peak memory covers the
    // whole child.
    const auto start = std::chrono::steady_clock::now();
    const RunOutcome outcome = engine ? runCheck(book, settings, results, progress, cancel)
                                      : reference::referenceRun(book, settings, results, cancel);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Joined after the clock has stopped. The newline keeps line boundaries in the hash, so "ab",
    // "c" differs from "a", "bc".
    std::string all;
    for (const auto& line : results.lines()) all += line + "\n";
    ChildReport report{seconds, std::hash<std::string>{}(all), outcome.kind == RunOutcome::Kind::kFinished};
    ssize_t written = write(fds[1], &report, sizeof report);
    _exit(written == static_cast<ssize_t>(sizeof report) ? 0 : 1);
  }
  // Without this the parent would hold a write end itself, and the read below would never see the
  // end of the pipe if the child died without a report.
  close(fds[1]);
  Measured m;
  ChildReport report{};
  // Blocks until the child reports or dies. A failed fork or an incomplete report leaves got
  // false, and so ok false.
  const bool got = pid > 0 && read(fds[0], &report, sizeof report) == static_cast<ssize_t>(sizeof report);
  close(fds[0]);
  int status = 0;
  rusage usage{};
  // Reaps this child and returns its own usage, so the peaks of earlier cases do not mix in.
  if (pid > 0) wait4(pid, &status, 0, &usage);
  m.peakKiB = usage.ru_maxrss;
  m.timedOut = WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM;
  m.ok = got && report.ok;
  m.seconds = report.seconds;
  m.linesHash = report.linesHash;
  return m;
}

// Precision follows the size: 0.25 gives "250.00 ms", 2.5 gives "2.500 s" and 75 gives "75.0 s".
std::string seconds(double s) {
  char text[32];
  if (s < 1)
    std::snprintf(text, sizeof text, "%.2f ms", s * 1000);
  else
    std::snprintf(text, sizeof text, s < 10 ? "%.3f s" : "%.1f s", s);
  return text;
}

std::string mebibytes(long kib) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MiB", kib / 1024.0);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const int maxN = argc > 1 ? std::atoi(argv[1]) : 26;
  const double limit = argc > 2 ? std::atof(argv[2]) : 60;
  const int threads = argc > 3 ? std::atoi(argv[3]) : 0;

  std::printf("Engine threads: %s; reference up to n = %d while its predicted time stays under %.0f s.\n\n",
              threads == 0 ? "all cores" : std::to_string(threads).c_str(), kMaxReferenceN, limit);
  std::printf("| n | mode | engine time | engine peak memory | reference time | speed-up | same lines |\n");
  std::printf("|---|---|---|---|---|---|---|\n");
  for (Mode mode : {Mode::kCheckRows, Mode::kAccuracy}) {
    const char* modeName = mode == Mode::kCheckRows ? "check rows" : "accuracy";
    // Declared inside the mode loop, so the accuracy predictions do not start from check-rows
    // times.
    double previous = 0, last = 0;  // reference times of the two cases before
    bool referenceOn = true;
    for (int n = kMinN; n <= maxN; ++n) {
      const Measured engine = measure(true, n, mode, threads, 0);
      std::string refTime = "—", speedUp = "—", same = "—";
      if (!referenceOn && n <= kMaxReferenceN) refTime = "skipped";
      if (referenceOn && n <= kMaxReferenceN) {
        // Predicts the next time from the last growth: 2 s then 5 s give a factor of 2.5 and 12.5
        // s predicted. With fewer than two times known the factor is 3; at the first n last is 0,
        // so the prediction is 0.
        const double growth = previous > 0 ? last / previous : 3.0;
        if (last * growth > limit) {
          referenceOn = false;
          refTime = "skipped";
        } else {
          // The prediction can be too low, so the child gets twice the limit before it is stopped:
          // 120 s for a limit of 60.
          const Measured ref = measure(false, n, mode, 1, static_cast<unsigned>(limit * 2));
          if (ref.timedOut) {
            refTime = "> " + seconds(limit * 2);
            referenceOn = false;
          } else if (ref.ok) {
            refTime = seconds(ref.seconds);
            char text[32];
            std::snprintf(text, sizeof text, "%.0f×", ref.seconds / engine.seconds);
            speedUp = text;
            // Compares the hashes of all lines; an engine run that did not finish counts as a
            // difference.
            same = engine.ok && engine.linesHash == ref.linesHash ? "yes" : "NO";
            // Only finished reference runs move the two times on, and previous must take the old
            // value before last is overwritten.
            previous = last;
            last = ref.seconds;
          } else {
            refTime = "failed";
            referenceOn = false;
          }
        }
      }
      std::printf("| %d | %s | %s | %s | %s | %s | %s |\n", n, modeName,
                  engine.ok ? seconds(engine.seconds).c_str() : "failed", mebibytes(engine.peakKiB).c_str(),
                  refTime.c_str(), speedUp.c_str(), same.c_str());
    }
  }
  return 0;
}
