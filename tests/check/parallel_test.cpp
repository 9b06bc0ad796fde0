// Chunked work on threads: every chunk done once, whatever threads the system grants.
#include "check/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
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

}  // namespace
}  // namespace tarvelin
