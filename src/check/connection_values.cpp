// Ordered connection values by merging: adding resistor b to every subset of the higher columns maps the sorted
// sums L to merge(L, 1/R[b] + L), and adding a constant keeps L sorted.
#include "check/connection_values.h"

#include <new>

#include "check/connections.h"
#include "common/failure.h"

namespace tarvelin {

namespace {

// Kept free beside a row's table for the rest of the program and the system.
constexpr uint64_t kMemoryReserve = uint64_t{64} << 20;

// Merges the sorted sums [0, m) with [0, m) + x into [0, 2m), from the back so nothing unread is overwritten.
// Reports every kPollChunk written entries.
void mergeShifted(double* sums, int64_t m, double x, int64_t& done, int64_t total, WorkPoll& poll) {
  int64_t i = m - 1;  // next of L
  int64_t j = m - 1;  // next of L + x
  int64_t w = 2 * m - 1;
  while (j >= 0) {
    const int64_t before = w;
    for (int64_t budget = kPollChunk; budget > 0 && j >= 0; --budget) {
      double shifted = x + sums[j];
      if (i >= 0 && sums[i] > shifted) {
        sums[w--] = sums[i--];
      } else {
        sums[w--] = shifted;
        --j;
      }
    }
    done += before - w;
    // All merges together write about twice the table; the caption counts table entries.
    poll(Progress{Progress::Stage::kSortConnections, 0, 0, done / 2 < total ? done / 2 : total, total});
  }
}

}  // namespace

uint64_t ConnectionValues::bytesFor(int n) { return (uint64_t{1} << n) * sizeof(double); }

ConnectionValues::ConnectionValues(const std::vector<double>& row, WorkPoll& poll) {
  const int n = static_cast<int>(row.size());
  if (n >= kOverflowRowLength) throw FailureError(makeFailure(FailureKind::kOverflow, 2));
  const uint64_t bytes = bytesFor(n);
  const uint64_t available = availableMemoryBytes();
  if (available != 0 && bytes + kMemoryReserve > available) throw FailureError(makeFailure(FailureKind::kMemory, 2));
  const int64_t entries = int64_t{1} << n;
  try {
    inverse_.resize(static_cast<size_t>(entries));
  } catch (const std::bad_alloc&) {
    throw FailureError(makeFailure(FailureKind::kMemory, 2));
  }
  count_ = entries - 1;
  double* sums = inverse_.data();
  sums[0] = 0;  // the empty set
  int64_t done = 0;
  poll(Progress{Progress::Stage::kSortConnections, 0, 0, 0, count_});
  int64_t m = 1;
  for (int b = n - 1; b >= 0; --b, m *= 2) mergeShifted(sums, m, 1 / row[b], done, count_, poll);
  for (int64_t i = 1; i < entries; i += kPollChunk) {
    const int64_t end = i + kPollChunk < entries ? i + kPollChunk : entries;
    for (int64_t k = i; k < end; ++k) sums[k] = 1 / sums[k];
    poll(Progress{Progress::Stage::kSortConnections, 0, 0, count_, count_});
  }
  poll(Progress{Progress::Stage::kSortConnections, 0, 0, count_, count_});
}

}  // namespace tarvelin
