// The bands of a row's connections computed on demand from its ordered connection values: a long row keeps
// 8 bytes per connection (the values the tolerance analysis orders) instead of a band record each, and the
// conductors of a band are found by walking the connections only when a band is named.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "analysis/margin_search.h"
#include "analysis/tolerance.h"
#include "check/connection_values.h"

namespace tarvelin {

class RowReadings {
 public:
  // Orders the connections of `row` (2 to 31 values) at `shunt` with the tolerances of `settings`; throws
  // FailureError (kOverflow, kMemory) as ConnectionValues does.
  RowReadings(const std::vector<double>& row, const ToleranceSettings& settings, double shunt);

  // Bands in ascending reading, i = 0 .. size() - 1: band i is the connection of the i-th largest value.
  int64_t size() const { return values_.size(); }
  double resistance(int64_t i) const { return values_.descending()[i + 1]; }
  double lo(int64_t i) const { return margins::readingLo(model_, shunt_, resistance(i)); }
  double hi(int64_t i) const { return margins::readingHi(model_, shunt_, resistance(i)); }
  double reading(int64_t i) const { return voltage_ * shunt_ / (shunt_ + resistance(i)); }
  // The conductor masks of bands `indices`, by one walk over the connections for those not asked before.
  std::vector<uint32_t> masks(const std::vector<int64_t>& indices) const;
  uint32_t mask(int64_t i) const { return masks({i})[0]; }
  // The value of a connection computed as the ordered table computes it; the band of the last connection
  // of that value (-1 when the row has none), the first with `first`.
  double valueOf(uint32_t mask) const;
  int64_t bandOf(uint32_t mask, bool first = false) const;
  // Names band i by `mask`, as an analysis named it among equal values.
  void name(int64_t i, uint32_t mask);

 private:
  std::vector<double> row_;
  ConnectionValues values_;
  margins::Model model_;
  double shunt_;
  double voltage_;
  mutable std::mutex mutex_;
  mutable std::map<int64_t, uint32_t> known_;  // masks found so far, a few thousand at most
};

}  // namespace tarvelin
