// The floor kernel the long-row benchmarks compare with: the least any exact method must do for one row.
#pragma once

#include <cstdint>
#include <vector>

#include "check/large_buffer.h"

namespace tarvelin::bench {

// Merges the sorted reciprocal sums n times in place from the back on one thread, without branches (as the
// table build does), then scans the result once for the smallest difference of neighbouring values.
inline double floorKernel(const std::vector<double>& row) {
  const int64_t size = int64_t{1} << row.size();
  LargeBuffer sums(static_cast<size_t>(size));
  sums[0] = 0;
  int64_t m = 1;
  for (size_t r = row.size(); r-- > 0; m *= 2) {
    const double x = 1 / row[r];
    for (int64_t i = m - 1, j = m - 1, w = 2 * m - 1; j >= 0;) {
      const double shifted = x + sums[j];
      const double left = i >= 0 ? sums[i] : shifted;
      const bool fromLeft = left > shifted;
      sums[w--] = fromLeft ? left : shifted;
      i -= fromLeft;
      j -= !fromLeft;
    }
  }
  // One reciprocal per connection: each value is computed once and kept for the next pair.
  double best = 1e300;
  double previous = 1 / sums[1];
  for (int64_t k = 1; k + 1 < size; ++k) {
    const double next = 1 / sums[k + 1];
    const double d = previous - next;
    if (d < best) best = d;
    previous = next;
  }
  return best;
}

}  // namespace tarvelin::bench
