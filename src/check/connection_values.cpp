// Ordered connection values by merging: adding resistor b to every subset of the higher columns maps the
// sorted sums L to merge(L, 1/R[b] + L), and adding a constant keeps L sorted. Every sum is computed exactly
// as one connection computes it alone, so the table equals the sorted enumeration bit for bit.
#include "check/connection_values.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "check/connections.h"
#include "check/parallel.h"
#include "common/failure.h"
#include "common/system_memory.h"

namespace tarvelin {

namespace {

// Kept free beside a row's table for the rest of the program and the system.
constexpr uint64_t kMemoryReserve = uint64_t{64} << 20;
// Merges at least this long run on several threads; shorter ones cost less than starting threads.
constexpr int64_t kParallelMerge = int64_t{1} << 17;
static_assert(int64_t{1} << kParallelRowValues == 2 * kParallelMerge, "rows ordered on threads start here");
// Output entries per chunk of a parallel merge or inversion: a few milliseconds of work.
constexpr int64_t kMergeChunk = int64_t{1} << 18;

// Merges the sorted sums [0, m) with [0, m) + x into [0, 2m), from the back so nothing unread is overwritten.
void mergeInPlace(double* sums, int64_t m, double x, int64_t& done, int64_t total, WorkPoll& poll) {
  int64_t i = m - 1;  // next of L
  int64_t j = m - 1;  // next of L + x
  int64_t w = 2 * m - 1;
  while (j >= 0) {
    const int64_t before = w;
    for (int64_t budget = kPollChunk; budget > 0 && j >= 0; --budget) {
      // Without branches: which list gives the next entry is as good as random.
      const double shifted = x + sums[j];
      const double left = i >= 0 ? sums[i] : shifted;
      const bool fromLeft = left > shifted;
      sums[w--] = fromLeft ? left : shifted;
      i -= fromLeft;
      j -= !fromLeft;
    }
    done += before - w;
    // All merges together write about twice the table; the caption counts table entries.
    poll(sortProgress(done / 2, total));
  }
}

// The same merge from a copy of L, cut into output chunks that threads merge independently. The first p
// entries of the output take i entries of L, found by bisection along the merge path; ties go to L first,
// as in the in-place merge.
void mergeParallel(double* sums, const double* left, int64_t m, double x, int64_t& done, int64_t total,
                   WorkPoll& poll) {
  const int64_t size = 2 * m;
  const int64_t chunks = (size + kMergeChunk - 1) / kMergeChunk;
  parallelChunks(
      chunks, poll.threads(),
      [&](int64_t c) {
        const int64_t p = c * kMergeChunk;
        const int64_t end = p + kMergeChunk < size ? p + kMergeChunk : size;
        const int64_t lo = mergeSplit(left, m, x, p);
        int64_t i = lo;
        int64_t j = p - lo;
        for (int64_t w = p; w < end; ++w) {
          if (j >= m || (i < m && left[i] <= x + left[j])) {
            sums[w] = left[i++];
          } else {
            sums[w] = x + left[j++];
          }
        }
      },
      [&](int64_t finished) { poll(sortProgress((done + finished * kMergeChunk) / 2, total)); });
  done += size;
}

}  // namespace

uint64_t ConnectionValues::bytesFor(int n) {
  return (uint64_t{1} << n) * sizeof(double);
}

void ConnectionValues::checkRowLength(size_t n) {
  if (n >= static_cast<size_t>(kOverflowRowLength)) throw FailureError(makeFailure(FailureKind::kOverflow));
}

ConnectionValues::ConnectionValues(const std::vector<double>& row, WorkPoll& poll) {
  reserve(row.size(), poll.threads());
  build(row, poll);
}

void ConnectionValues::reserve(size_t rowLength, int threads) {
  checkRowLength(rowLength);
  const int n = static_cast<int>(rowLength);
  const int64_t entries = int64_t{1} << n;
  const uint64_t bytes = bytesFor(n);
  // Tables below the reserve are asked of the system only as allocations (a failure is still the memory
  // outcome): reading the system's figures for every short row would cost more than the row itself.
  const uint64_t available = bytes + bytes / 2 >= kMemoryReserve ? availableMemoryBytes() : 0;
  if (available != 0 && bytes + kMemoryReserve > available)
    throw FailureError(makeFailure(FailureKind::kMemory));
  // Parallel merges read from a copy of the shorter list: half a table more, when that fits too.
  const bool parallel = threads > 1 && n >= kParallelRowValues &&
                        (available == 0 || bytes + bytes / 2 + kMemoryReserve <= available);
  count_ = 0;
  left_ = LargeBuffer();
  try {
    if (inverse_.size() < static_cast<size_t>(entries) || inverse_.size() > 2 * static_cast<size_t>(entries))
      inverse_ = LargeBuffer(static_cast<size_t>(entries));
    if (parallel) left_ = LargeBuffer(static_cast<size_t>(entries / 2));
  } catch (const std::bad_alloc&) {
    inverse_ = LargeBuffer();
    throw FailureError(makeFailure(FailureKind::kMemory));
  }
  count_ = entries - 1;
}

void ConnectionValues::build(const std::vector<double>& row, WorkPoll& poll) {
  const int n = static_cast<int>(row.size());
  // The reciprocal of a subnormal value does not fit; checked before any sum is taken.
  for (double r : row)
    if (!std::isfinite(1 / r)) throw FailureError(makeFailure(FailureKind::kOverflow));
  const int64_t entries = count_ + 1;
  const bool parallel = left_.size() != 0;
  double* sums = inverse_.data();
  sums[0] = 0;  // the empty set
  int64_t done = 0;
  poll(sortProgress(0, count_));
  int64_t m = 1;
  for (int b = n - 1; b >= 0; --b, m *= 2) {
    const double x = 1 / row[b];
    if (parallel && m >= kParallelMerge) {
      // Copied in chunks too: gigabytes copied in one go would keep a cancel waiting for a second.
      parallelChunks((m + kMergeChunk - 1) / kMergeChunk, poll.threads(),
                     [&](int64_t c) {
                       const int64_t begin = c * kMergeChunk;
                       std::copy(sums + begin, sums + std::min(begin + kMergeChunk, m), left_.data() + begin);
                     },
                     [&](int64_t) { poll(sortProgress(done / 2, count_)); });
      mergeParallel(sums, left_.data(), m, x, done, count_, poll);
    } else {
      mergeInPlace(sums, m, x, done, count_, poll);
    }
  }
  left_ = LargeBuffer();
  // The sums are ordered: the largest one tells whether any sum overflowed.
  if (!std::isfinite(sums[count_])) throw FailureError(makeFailure(FailureKind::kOverflow));
  reciprocalsInPlace(sums, entries, 2 * kParallelMerge, poll, [&] { poll(sortProgress(count_, count_)); });
  // So is the largest value, the reciprocal of the smallest sum (of the largest value of the row).
  if (!std::isfinite(sums[1])) throw FailureError(makeFailure(FailureKind::kOverflow));
}

void reciprocalsInPlace(double* sums, int64_t entries, int64_t parallelFrom, WorkPoll& poll,
                        const std::function<void()>& chunkDone) {
  constexpr int64_t kChunk = int64_t{1} << 18;
  parallelChunks((entries + kChunk - 1) / kChunk, entries >= parallelFrom ? poll.threads() : 1,
                 [&](int64_t c) {
                   const int64_t begin = c == 0 ? 1 : c * kChunk;
                   const int64_t end = (c + 1) * kChunk < entries ? (c + 1) * kChunk : entries;
                   for (int64_t k = begin; k < end; ++k) sums[k] = 1 / sums[k];
                 },
                 [&](int64_t) { chunkDone(); });
}

Progress sortProgress(int64_t done, int64_t total) {
  return Progress{Progress::Stage::kSortConnections, 0, 0, done < total ? done : total, total};
}

}  // namespace tarvelin
