// The parallel connections of one row as one ordered table, built without sorting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "check/large_buffer.h"
#include "check/progress.h"
#include "check/work_poll.h"

namespace tarvelin {

// The connection values of a row of n values (2^n - 1 of them, without shunt) in ascending order. Each value
// is 1 / sum over the connection's resistors of 1 / R[b], summed highest column first, exactly as a
// connection is computed one by one; equal values may stand in any order among themselves.
class ConnectionValues {
 public:
  ConnectionValues() = default;
  // Reserves and builds the table: reserve(row.size(), poll.threads()), then build(row, poll).
  ConnectionValues(const std::vector<double>& row, WorkPoll& poll);

  // Reserves the table of a row of n values for `threads` threads, reusing the memory of an earlier row when
  // it is large enough; throws FailureError (kOverflow for 32 or more values, kMemory when the table does not
  // fit the memory the system can give). Nothing is computed yet.
  void reserve(size_t n, int threads);
  // Orders the connections of `row`, of the n values reserved; throws RunCancelled from a poll. A reciprocal,
  // a sum or a connection value that does not fit a double is kOverflow, so every value of a table is finite
  // and above 0.
  void build(const std::vector<double>& row, WorkPoll& poll);

  int64_t size() const { return count_; }  // 2^n - 1
  // The t-th smallest connection value, t = 0 .. size() - 1.
  double operator[](int64_t t) const { return inverse_[count_ - t]; }
  // The values in descending order: value t stands at descending()[size() - t], indices 1 .. size().
  const double* descending() const { return inverse_.data(); }

  // Throws FailureError kOverflow for a row of kOverflowRowLength or more values, whose connections the
  // signed 32-bit index cannot number; reserve() checks this first.
  static void checkRowLength(size_t n);

  // Bytes the table of a row of n values needs.
  static uint64_t bytesFor(int n);

 private:
  int64_t count_ = 0;
  LargeBuffer inverse_;  // [0] unused; [i] = 1 / (i-th smallest sum); descending values
  LargeBuffer left_;     // the copy a parallel merge reads from; empty when the merges run in place
};

// Rows of this many values or more are ordered on several threads; shorter rows keep one thread busy for
// less time than starting threads would cost, so the run engine runs several of them at once instead.
inline constexpr int kParallelRowValues = 18;

// The first index of L among the first p entries of the merge of L and L + x, by bisection along the merge
// path; ties go to L first, as in the merge in place.
inline int64_t mergeSplit(const double* left, int64_t m, double x, int64_t p) {
  int64_t lo = p > m ? p - m : 0;
  int64_t hi = p < m ? p : m;
  while (lo < hi) {
    const int64_t mid = lo + (hi - lo) / 2;
    if (left[mid] <= x + left[p - mid - 1])
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

// The progress of sorting a row's connections: `done` of `total` entries merged.
Progress sortProgress(int64_t done, int64_t total);

// The values of connections from their conductance sums, in place: sums[1 .. entries) each replaced by its
// reciprocal, in chunks of 2^18 on the poll's threads once there are `parallelFrom` entries, `chunkDone`
// called after each chunk.
void reciprocalsInPlace(double* sums, int64_t entries, int64_t parallelFrom, WorkPoll& poll,
                        const std::function<void()>& chunkDone);

}  // namespace tarvelin
