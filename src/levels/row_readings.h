// The bands of a row's connections computed on demand from its ordered connection values: a long row keeps
// 8 bytes per connection (the values the tolerance analysis orders) instead of a band record each, and the
// conductors of a band are found by walking the connections only when a band is named.
//
// With a tester's path or a precise class (needsEnds, path_ends.h) a band's bounds are those of its
// conductors' ends: the row keeps its connections in the analysis' order of the path's middle with their
// masks (12 bytes per connection) and computes a band's ends from its mask on demand, two look-ups and a
// division each, bit for bit as connectionBands and adcCodes compute them. A drift alone keeps the nominal
// values' scale form.
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "analysis/adc_codes.h"
#include "analysis/margin_search.h"
#include "analysis/path_ends.h"
#include "analysis/tolerance.h"
#include "check/connection_order.h"
#include "check/connection_values.h"

namespace tarvelin {

class RowReadings {
 public:
  // Orders the connections of `row` (2 to 31 values) at `shunt` with the tolerances of `settings`; throws
  // FailureError (kOverflow, kMemory) as ConnectionValues does, RunCancelled once `cancel` is set. Readings
  // in volts.
  RowReadings(const std::vector<double>& row, const ToleranceSettings& settings, double shunt,
              const std::atomic<bool>* cancel = nullptr);
  // The same in the continuous codes of the ADC of `adc` (adc_codes.h), the open state first: band 0 is
  // "nothing connected" (mask 0, nominal 0, -E … E), band i > 0 the connection of the i-th largest value.
  RowReadings(const std::vector<double>& row, const ToleranceSettings& settings, const AdcSettings& adc,
              double shunt, const std::atomic<bool>* cancel = nullptr);

  // Bands in ascending reading, i = 0 .. size() - 1: band i is the connection of the i-th largest value
  // (of the i-th, after the open state); with a path, the value with the path at its middle.
  int64_t size() const { return count_ + (openState_ ? 1 : 0); }
  bool openState() const { return openState_; }
  double resistance(int64_t i) const {
    return openState_ ? (i == 0 ? kOpen : descending_[i]) : descending_[i + 1];
  }
  double lo(int64_t i) const {
    return margins::readingLo(model_, shunt_, ends_ ? upperEnd(i) : resistance(i));
  }
  double hi(int64_t i) const {
    return margins::readingHi(model_, shunt_, ends_ ? lowerEnd(i) : resistance(i));
  }
  // The smallest lower and the largest upper bound of all bands: those of the first and the last band
  // without a path's ends, where both bounds ascend with the bands.
  double lowest() const { return lowest_; }
  double highest() const { return highest_; }
  // Whether both bounds ascend with the bands, as they do without a path's ends; with them a band of
  // precise conductors, or one whose path weighs more than its middle says, may reach past its neighbours.
  bool boundsAscend() const { return !ends_; }
  // Where they may not: the first band whose upper bound is at least `from`, and the last whose lower bound
  // is at most `to` (size() and -1 for none), by the bounds of blocks of bands; every band that reaches into
  // [from, to] lies between them.
  int64_t firstReaching(double from) const;
  int64_t lastReaching(double to) const;
  // The nominal reading: exact parts, no error.
  double reading(int64_t i) const { return margins::readingLo(nominal_, shunt_, resistance(i)); }
  // The conductor masks of bands `indices`, by one walk over the connections for those not asked before.
  std::vector<uint32_t> masks(const std::vector<int64_t>& indices) const;
  uint32_t mask(int64_t i) const { return masks({i})[0]; }
  // The value of a connection computed as the ordered table computes it (infinity for the open state's
  // mask 0); the band of the last connection of that value (-1 when the row has none), the first with
  // `first`.
  double valueOf(uint32_t mask) const;
  int64_t bandOf(uint32_t mask, bool first = false) const;
  // Names band i by `mask`, as an analysis named it among equal values. With a path's ends every band
  // has its mask already, in the analysis' own order, and keeps it.
  void name(int64_t i, uint32_t mask);

 private:
  static constexpr double kOpen = std::numeric_limits<double>::infinity();

  RowReadings(const std::vector<double>& row, const ToleranceSettings& settings, const margins::Model& bounds,
              const margins::Model& nominal, double shunt, bool openState, const std::atomic<bool>* cancel);

  // The index of band i in the ordered connections (1 .. count_), and the ends of its connection; the open
  // state's are infinite.
  int64_t entry(int64_t i) const { return openState_ ? i : i + 1; }
  double lowerEnd(int64_t i) const;
  double upperEnd(int64_t i) const;
  // The band of `mask` among the connections of ordering value `value`; -1 when none.
  int64_t bandWithin(double value, uint32_t mask) const;

  std::vector<double> row_;
  std::vector<double> ordering_;  // the values that order the connections: the row, or its path's middle
  ConnectionValues values_;
  std::unique_ptr<ConnectionOrder> order_;  // with a path's ends: the connections and their masks
  std::unique_ptr<ConductorEnds> ends_;
  const double* descending_ = nullptr;
  int64_t count_ = 0;
  double lowest_ = 0, highest_ = 0;
  // With a path's ends, per block of kBlock bands: the largest upper bound of the blocks up to it, and the
  // smallest lower bound of the blocks from it on (both ascend with the blocks).
  static constexpr int64_t kBlock = 64;
  std::vector<double> highestUpTo_, lowestFrom_;
  margins::Model model_;
  margins::Model nominal_;
  double shunt_;
  bool openState_;
  mutable std::mutex mutex_;
  mutable std::map<int64_t, uint32_t> known_;  // masks found so far, a few thousand at most
};

}  // namespace tarvelin
