// Ordered connections with their masks: adding the value of column b to every subset of the higher columns
// maps the sorted sums L to merge(L, 1/R[b] + L), the masks riding along with their sums.
#include "check/connection_order.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <new>

#include "check/connection_values.h"
#include "check/parallel.h"
#include "common/failure.h"
#include "common/system_memory.h"

namespace tarvelin {

namespace {

// Kept free beside the tables for the rest of the program and the system, as for the ordered table.
constexpr uint64_t kMemoryReserve = uint64_t{64} << 20;
// The reciprocals of the sums run on several threads from this many entries on.
constexpr int64_t kParallelInvert = int64_t{1} << 19;
// Merges of lists of at least kCopiedMerge entries read from a copy of the list (half a table more), so that
// their output can be cut into chunks: of kMergeChunk entries, on several threads from kParallelMerge on.
constexpr int64_t kCopiedMerge = int64_t{1} << 10;
constexpr int64_t kParallelMerge = int64_t{1} << 16;
constexpr int64_t kMergeChunk = int64_t{1} << 16;

// Merges the sorted sums [0, m) with [0, m) + x (their masks with `bit`) into [0, 2m), from the back.
void mergeWithMasks(double* sums, uint32_t* masks, int64_t m, double x, uint32_t bit, int64_t& done,
                    int64_t total, WorkPoll& poll) {
  int64_t i = m - 1;
  int64_t j = m - 1;
  int64_t w = 2 * m - 1;
  while (j >= 0) {
    const int64_t before = w;
    for (int64_t budget = kPollChunk; budget > 0 && j >= 0; --budget) {
      const double shifted = x + sums[j];
      const double left = i >= 0 ? sums[i] : shifted;
      const bool fromLeft = left > shifted;
      const uint32_t mask = fromLeft ? masks[i] : masks[j] | bit;
      sums[w] = fromLeft ? left : shifted;
      masks[w--] = mask;
      i -= fromLeft;
      j -= !fromLeft;
    }
    done += before - w;
    poll(sortProgress(done / 2, total));
  }
}

// The merge of L with L + x, read from a copy of L ending in +infinity (so an exhausted list is never
// taken), cut into output chunks that threads merge independently. Each chunk is merged as kCursors pieces
// at once: a merge waits on every comparison before its next load, and independent pieces keep the core
// busy meanwhile.
constexpr int kCursors = 4;

void mergeFromCopy(double* sums, uint32_t* masks, const double* left, const uint32_t* leftMasks, int64_t m,
                   double x, uint32_t bit, int64_t& done, int64_t total, WorkPoll& poll) {
  const int64_t size = 2 * m;
  const int64_t chunks = (size + kMergeChunk - 1) / kMergeChunk;
  parallelChunks(
      chunks, size >= 2 * kParallelMerge ? poll.threads() : 1,
      [&](int64_t c) {
        const int64_t begin = c * kMergeChunk;
        const int64_t end = std::min(begin + kMergeChunk, size);
        const int64_t piece = (end - begin + kCursors - 1) / kCursors;
        int64_t i[kCursors], j[kCursors], w[kCursors], stop[kCursors];
        for (int k = 0; k < kCursors; ++k) {
          w[k] = std::min(begin + piece * k, end);
          stop[k] = std::min(w[k] + piece, end);
          i[k] = mergeSplit(left, m, x, w[k]);
          j[k] = w[k] - i[k];
        }
        auto step = [&](int k) {
          const double a = left[i[k]];
          const double b = x + left[j[k]];
          const bool fromLeft = a <= b;
          sums[w[k]] = fromLeft ? a : b;
          masks[w[k]] = fromLeft ? leftMasks[i[k]] : leftMasks[j[k]] | bit;
          ++w[k];
          i[k] += fromLeft;
          j[k] += !fromLeft;
        };
        // Every piece but the last has `piece` entries; the last may have fewer.
        for (int64_t together = stop[kCursors - 1] - w[kCursors - 1]; together > 0; --together)
          for (int k = 0; k < kCursors; ++k) step(k);
        for (int k = 0; k < kCursors; ++k)
          while (w[k] < stop[k]) step(k);
      },
      [&](int64_t finished) { poll(sortProgress((done + finished * kMergeChunk) / 2, total)); });
  done += size;
}

}  // namespace

uint64_t ConnectionOrder::bytesFor(int n) {
  // The values and masks, and the copy of the shorter list the long merges read from.
  const uint64_t entry = sizeof(double) + sizeof(uint32_t);
  return (uint64_t{1} << n) * entry + (uint64_t{1} << n) / 2 * entry;
}

ConnectionOrder::ConnectionOrder(const std::vector<double>& row, WorkPoll& poll) {
  ConnectionValues::checkRowLength(row.size());
  const int n = static_cast<int>(row.size());
  for (double r : row)
    if (!std::isfinite(1 / r)) throw FailureError(makeFailure(FailureKind::kOverflow));
  const int64_t entries = int64_t{1} << n;
  const uint64_t bytes = bytesFor(n);
  const uint64_t available = bytes + bytes / 2 >= kMemoryReserve ? availableMemoryBytes() : 0;
  if (available != 0 && bytes + kMemoryReserve > available)
    throw FailureError(makeFailure(FailureKind::kMemory));
  const bool copied = entries >= 2 * kCopiedMerge;
  LargeBuffer left;
  std::unique_ptr<uint32_t[]> leftMasks;
  try {
    values_ = LargeBuffer(static_cast<size_t>(entries));
    // One entry before the first, so that the merge's read of the exhausted list stays inside.
    masks_.reset(new uint32_t[static_cast<size_t>(entries) + 1]);
    if (copied) {
      left = LargeBuffer(static_cast<size_t>(entries / 2) + 1);
      leftMasks.reset(new uint32_t[static_cast<size_t>(entries / 2) + 1]);
    }
  } catch (const std::bad_alloc&) {
    values_ = LargeBuffer();
    masks_.reset();
    throw FailureError(makeFailure(FailureKind::kMemory));
  }
  count_ = entries - 1;
  double* sums = values_.data();
  uint32_t* masks = masks_.get() + 1;
  masks[-1] = 0;
  sums[0] = 0;
  masks[0] = 0;
  int64_t done = 0;
  poll(sortProgress(0, count_));
  int64_t m = 1;
  for (int b = n - 1; b >= 0; --b, m *= 2) {
    const double x = 1 / row[static_cast<size_t>(b)];
    const uint32_t bit = uint32_t{1} << b;
    if (copied && m >= kCopiedMerge) {
      std::copy(sums, sums + m, left.data());
      std::copy(masks, masks + m, leftMasks.get());
      left[static_cast<size_t>(m)] = std::numeric_limits<double>::infinity();
      leftMasks[static_cast<size_t>(m)] = 0;
      mergeFromCopy(sums, masks, left.data(), leftMasks.get(), m, x, bit, done, count_, poll);
    } else {
      mergeWithMasks(sums, masks, m, x, bit, done, count_, poll);
    }
  }
  if (!std::isfinite(sums[count_])) throw FailureError(makeFailure(FailureKind::kOverflow));
  reciprocalsInPlace(sums, entries, kParallelInvert, poll, [&] { poll(sortProgress(count_, count_)); });
  if (!std::isfinite(sums[1])) throw FailureError(makeFailure(FailureKind::kOverflow));
}

}  // namespace tarvelin
