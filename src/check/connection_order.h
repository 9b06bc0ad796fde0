// The parallel connections of one row in descending value together with their conductor masks, built by
// the same merges as the ordered table (connection_values.h): the order a tester's path reads its states in,
// where every connection's bounds are computed again from its conductors.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "check/large_buffer.h"
#include "check/work_poll.h"

namespace tarvelin {

class ConnectionOrder {
 public:
  // Orders the 2^n - 1 connections of `row` (n values, each above 0): 1 / sum over the connection's values
  // of 1 / R[b], summed highest column first, exactly as forEachConnection and the ordered table compute a
  // connection. Throws FailureError (kOverflow for 32 or more values or a value whose reciprocal or sum does
  // not fit; kMemory when the tables do not fit the memory the system can give) and RunCancelled from a
  // poll.
  ConnectionOrder(const std::vector<double>& row, WorkPoll& poll);

  int64_t size() const { return count_; }
  // The values in descending order, indices 1 .. size() (as ConnectionValues::descending()).
  const double* descending() const { return values_.data(); }
  // The conductor mask of each of them (bit b: the value of column b + 1), same indices.
  const uint32_t* masks() const { return masks_.get() + 1; }

  // Bytes the order of a row of n values needs while it is built (18 a connection).
  static uint64_t bytesFor(int n);

 private:
  int64_t count_ = 0;
  LargeBuffer values_;
  std::unique_ptr<uint32_t[]> masks_;  // [0] before the first entry
};

}  // namespace tarvelin
