// Ordered connections with their masks: adding the value of column b to every subset of the higher columns
// maps the sorted sums L to merge(L, 1/R[b] + L), the masks riding along with their sums.
#include "check/connection_order.h"

#include <cmath>
#include <new>

#include "check/connection_values.h"
#include "check/parallel.h"
#include "common/failure.h"
#include "common/system_memory.h"

namespace tarvelin {

namespace {

// Kept free beside the tables for the rest of the program and the system, as for the ordered table.
constexpr uint64_t kMemoryReserve = uint64_t{64} << 20;
constexpr int64_t kInvertChunk = int64_t{1} << 18;

Progress orderProgress(int64_t done, int64_t total) {
  return Progress{Progress::Stage::kSortConnections, 0, 0, done < total ? done : total, total};
}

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
      const uint32_t leftMask = masks[i >= 0 ? i : 0];
      const uint32_t mask = fromLeft ? leftMask : masks[j] | bit;
      sums[w] = fromLeft ? left : shifted;
      masks[w--] = mask;
      i -= fromLeft;
      j -= !fromLeft;
    }
    done += before - w;
    poll(orderProgress(done / 2, total));
  }
}

}  // namespace

uint64_t ConnectionOrder::bytesFor(int n) {
  return (uint64_t{1} << n) * (sizeof(double) + sizeof(uint32_t));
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
  try {
    values_ = LargeBuffer(static_cast<size_t>(entries));
    masks_.resize(static_cast<size_t>(entries));
  } catch (const std::bad_alloc&) {
    values_ = LargeBuffer();
    masks_ = {};
    throw FailureError(makeFailure(FailureKind::kMemory));
  }
  count_ = entries - 1;
  double* sums = values_.data();
  uint32_t* masks = masks_.data();
  sums[0] = 0;
  masks[0] = 0;
  int64_t done = 0;
  poll(orderProgress(0, count_));
  int64_t m = 1;
  for (int b = n - 1; b >= 0; --b, m *= 2)
    mergeWithMasks(sums, masks, m, 1 / row[static_cast<size_t>(b)], uint32_t{1} << b, done, count_, poll);
  if (!std::isfinite(sums[count_])) throw FailureError(makeFailure(FailureKind::kOverflow));
  parallelChunks((entries + kInvertChunk - 1) / kInvertChunk,
                 entries >= 2 * kInvertChunk ? poll.threads() : 1,
                 [&](int64_t c) {
                   const int64_t begin = c == 0 ? 1 : c * kInvertChunk;
                   const int64_t end = (c + 1) * kInvertChunk < entries ? (c + 1) * kInvertChunk : entries;
                   for (int64_t k = begin; k < end; ++k) sums[k] = 1 / sums[k];
                 },
                 [&](int64_t) { poll(orderProgress(count_, count_)); });
  if (!std::isfinite(sums[1])) throw FailureError(makeFailure(FailureKind::kOverflow));
}

}  // namespace tarvelin
