// Serving the front end between chunks of work: progress reports and the cancel flag.
#pragma once

#include <atomic>
#include <cstdint>

#include "check/progress.h"

namespace tarvelin {

// Thrown out of the kernels when a poll finds the cancel flag set; the run engine turns it into its outcome.
struct RunCancelled {};

// Elements of work between two polls: small enough for a poll every few milliseconds on any machine.
inline constexpr int64_t kPollChunk = int64_t{1} << 16;

class WorkPoll {
 public:
  WorkPoll(ProgressSink& sink, const std::atomic<bool>& cancel, int threads = 1)
      : sink_(sink), cancel_(cancel), threads_(threads < 1 ? 1 : threads) {}
  // Reports progress, then throws RunCancelled when the flag is set.
  void operator()(const Progress& progress) {
    sink_.report(progress);
    check();
  }
  void check() const {
    if (cancel_.load(std::memory_order_relaxed)) throw RunCancelled{};
  }
  ProgressSink& sink() { return sink_; }
  // Threads the kernels may use for large tables.
  int threads() const { return threads_; }

 private:
  ProgressSink& sink_;
  const std::atomic<bool>& cancel_;
  int threads_;
};

}  // namespace tarvelin
