// Chunked work on threads: every chunk done once, whatever threads the system grants.
#include "check/parallel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "support/refused_threads.h"

namespace tarvelin {
namespace {

// A refused thread means fewer threads: the ones that started, or the calling thread alone, do every chunk.
TEST(ParallelChunks, RefusedThreadsLeaveTheWorkToThoseStarted) {
  for (int allowed : {0, 1, 3}) {
    SCOPED_TRACE(allowed);
    RefusedThreads refused(allowed);
    std::vector<std::atomic<int>> runs(200);
    parallelChunks(
        static_cast<int64_t>(runs.size()), 8, [&](int64_t c) { runs[static_cast<size_t>(c)]++; },
        [](int64_t) {});
    for (const auto& r : runs) EXPECT_EQ(r.load(), 1);
  }
}

// One pool serves many runs: every chunk of every run once, on the threads the system granted; an exception
// from a chunk or from the poll leaves the run after the chunks under way, and the pool serves the next run.
TEST(WorkerPool, ManyRunsOnTheThreadsGrantedAndExceptionsLeaveARun) {
  for (int allowed : {0, 2, 64}) {
    SCOPED_TRACE(allowed);
    RefusedThreads refused(allowed);
    WorkerPool pool(8);
    EXPECT_EQ(pool.threads(), std::min(allowed, 7) + 1);
    for (int run = 0; run < 200; ++run) {
      const int64_t chunks = run % 7 == 0 ? 1 : 50 + run;
      std::vector<std::atomic<int>> runs(static_cast<size_t>(chunks));
      pool.run(
          chunks, [&](int64_t c) { runs[static_cast<size_t>(c)]++; }, [](int64_t) {});
      for (const auto& r : runs) ASSERT_EQ(r.load(), 1) << run;
    }
    // Helpers that went to sleep between runs (runs far apart) still join the next one.
    for (int run = 0; run < 3 && allowed > 0; ++run) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      std::mutex mutex;
      std::set<std::thread::id> ids;
      pool.run(
          100,
          [&](int64_t) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::lock_guard<std::mutex> lock(mutex);
            ids.insert(std::this_thread::get_id());
          },
          [](int64_t) {});
      EXPECT_GT(ids.size(), 1u) << run;
    }
    struct Failed {};
    std::atomic<int> after{0};
    EXPECT_THROW(pool.run(
                     1000,
                     [&](int64_t c) {
                       if (c == 10) throw Failed{};
                       if (c > 10) after++;
                     },
                     [](int64_t) {}),
                 Failed);
    EXPECT_LT(after.load(), 990);
    EXPECT_THROW(pool.run(
                     1000, [](int64_t) {}, [](int64_t) { throw RunCancelled{}; }),
                 RunCancelled);
    std::atomic<int64_t> sum{0};
    pool.run(
        100, [&](int64_t c) { sum += c; }, [](int64_t) {});
    EXPECT_EQ(sum.load(), 4950);
  }
}

}  // namespace
}  // namespace tarvelin
