// Chunked work on several threads. Chunks are fixed by size, never by the number of threads, and partial
// results are combined in chunk order, so results do not depend on how many threads ran.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "check/work_poll.h"

namespace tarvelin {

// Worker threads for `requested` (0 = one per core).
inline int threadCount(int requested) {
  if (requested > 0) return requested;
  unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : static_cast<int>(std::min(cores, 64u));
}

// Starts a thread running `body`; throws (std::system_error, std::bad_alloc) when the system refuses one.
// Every worker thread of the program is started here, so a refusal can be tried in tests.
std::thread startThread(std::function<void()> body);

// Starts up to `count` threads running `body` and returns those that started: a refused thread means fewer
// threads, never an abort.
std::vector<std::thread> startThreads(int count, const std::function<void()>& body);

// Runs body(chunk) for chunk = 0 .. chunks - 1. The calling thread works too and calls between its chunks
// poll(done chunks), which may throw (a cancel); the other threads then stop after their current chunk and
// the exception leaves this function. Each chunk should take a few milliseconds at most.
template <typename Body, typename Poll>
void parallelChunks(int64_t chunks, int threads, Body&& body, Poll&& poll) {
  threads = static_cast<int>(std::min<int64_t>(threads, chunks));
  if (threads <= 1) {
    for (int64_t c = 0; c < chunks; ++c) {
      poll(c);
      body(c);
    }
    return;
  }
  std::atomic<int64_t> next{0};
  std::atomic<int64_t> finished{0};
  std::atomic<bool> stop{false};
  std::exception_ptr workerError;
  std::atomic<bool> workerFailed{false};
  auto work = [&] {
    try {
      for (int64_t c; !stop.load(std::memory_order_relaxed) && (c = next.fetch_add(1)) < chunks;) {
        body(c);
        finished.fetch_add(1, std::memory_order_relaxed);
      }
    } catch (...) {
      if (!workerFailed.exchange(true)) workerError = std::current_exception();
      stop.store(true);
    }
  };
  // Chunks are handed out one by one, so the threads that did start (or this one alone) do all of them.
  std::vector<std::thread> workers = startThreads(threads - 1, work);
  std::exception_ptr ownError;
  try {
    for (int64_t c; !stop.load(std::memory_order_relaxed) && (c = next.fetch_add(1)) < chunks;) {
      poll(finished.load(std::memory_order_relaxed));
      body(c);
      finished.fetch_add(1, std::memory_order_relaxed);
    }
    // Keep serving progress and cancel while the others finish their last chunks.
    while (finished.load() < chunks && !stop.load()) {
      poll(finished.load(std::memory_order_relaxed));
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  } catch (...) {
    ownError = std::current_exception();
    stop.store(true);
  }
  for (auto& w : workers) w.join();
  if (ownError) std::rethrow_exception(ownError);
  if (workerError) std::rethrow_exception(workerError);
}

// Threads kept for many runs of chunked work, such as the rounds of a search: a run hands its chunks to
// threads already waiting instead of starting new ones. The pool is driven from the thread that made it.
// Runs that follow one another within a fraction of a millisecond (the rounds of short rows) find the
// helpers still looking for work: a helper waits a moment before it sleeps, and a run wakes only sleepers.
class WorkerPool {
 public:
  // Up to `threads` - 1 helpers beside the calling thread; a helper the system refuses means one fewer.
  explicit WorkerPool(int threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // The threads a run works on: the helpers started and the calling thread.
  int threads() const { return static_cast<int>(helpers_.size()) + 1; }

  // As parallelChunks: body(chunk) for every chunk, on the helpers and the calling thread, which calls
  // poll(done chunks) between its chunks and while it waits for the last ones; an exception from either
  // stops the run after the chunks under way and leaves this function.
  void run(int64_t chunks, const std::function<void(int64_t)>& body,
           const std::function<void(int64_t)>& poll);

 private:
  struct Job;
  void serve();
  // Waits for a job of a generation other than `seen`; false once the pool ends.
  bool awaitJob(uint64_t& seen);

  std::vector<std::thread> helpers_;
  std::mutex mutex_;
  std::condition_variable wake_;  // a new job, or the end
  std::condition_variable idle_;  // the last helper left its job
  std::atomic<Job*> job_{nullptr};
  std::atomic<uint64_t> generation_{0};  // raised under the mutex, so that a sleeper misses no job
  std::atomic<int> busy_{0};             // helpers that may be inside the current job
  int sleeping_ = 0;                     // helpers waiting on wake_, under the mutex
  std::atomic<bool> ending_{false};
};

// Cuts [first, last) into chunks of `chunk` entries, computes range(begin, end) of each on the threads and
// returns the results in chunk order, for the caller to combine in that order. poll(done chunks) as above.
template <typename Part, typename Range, typename Poll>
std::vector<Part> chunkParts(int64_t first, int64_t last, int64_t chunk, int threads, Range&& range,
                             Poll&& poll) {
  const int64_t chunks = last > first ? (last - first + chunk - 1) / chunk : 0;
  std::vector<Part> parts(static_cast<size_t>(chunks));
  parallelChunks(
      chunks, threads,
      [&](int64_t c) {
        const int64_t begin = first + c * chunk;
        parts[static_cast<size_t>(c)] = range(begin, std::min(begin + chunk, last));
      },
      poll);
  return parts;
}

}  // namespace tarvelin
