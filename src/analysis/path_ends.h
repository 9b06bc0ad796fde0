// The bounds of every connection of a row with a tester's real path: each conductor's resistor within its
// class's tolerance and the temperature drift, in series with the conductor's path resistance, so that a
// connection's resistance lies between the parallel of its conductors' lower ends and that of their upper
// ends. The connections are ordered by their value with every part nominal and the path at its middle.
//
// For conductor i of nominal R_i and tolerance t_i (the row's, or the precise class's):
//   lower end R_i (1 - t_i)(1 - d) + a,  upper end R_i (1 + t_i)(1 + d) + b,
// with d the resistors' drift and a … b the path. A connection's conductances are summed from two tables per
// end, one of the subsets of the lower half of the columns and one of the upper half, so that the ends of
// any connection cost two look-ups, an addition and a division each, bit for bit the same wherever they are
// computed.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "analysis/conductors.h"
#include "analysis/connection_masks.h"
#include "analysis/margin_search.h"
#include "analysis/tolerance.h"
#include "check/connection_order.h"
#include "check/large_buffer.h"

namespace tarvelin {

// Whether the settings need every connection's ends: a path or a precise class on some conductor. Without
// them a connection's ends are its nominal value scaled by (1 -/+ tr)(1 -/+ d), the plain model's form.
inline bool needsEnds(const ToleranceSettings& s) {
  return s.hasPath() || (s.preciseTolerance && s.preciseConductors != 0);
}

// The row's values with the path at its middle, R_i + (a + b) / 2: the values that order the states.
std::vector<double> middleRow(const std::vector<double>& row, const ToleranceSettings& s);
// A conductor's lower and upper end with its resistor r of tolerance t: r (1 - t)(1 - d) + a and
// r (1 + t)(1 + d) + b.
double lowerEnd(double r, double t, const ToleranceSettings& s);
double upperEnd(double r, double t, const ToleranceSettings& s);
// The sums of `g` over every subset of `count` columns from `first`, indexed by the subset's bits (each
// the sum of the subset without its lowest column plus that column's, the order the tables rely on).
std::vector<double> subsetSums(const std::vector<double>& g, int first, int count);

// The ends of any connection of a row at one tolerance of the row's class (the precise conductors keep
// theirs).
class ConductorEnds {
 public:
  ConductorEnds(const std::vector<double>& row, const ToleranceSettings& s, double tr);
  // The parallel of the lower ends, and of the upper ends, of the conductors of `mask` (not 0).
  double lower(uint32_t mask) const { return 1 / lowerSum(mask); }
  double upper(uint32_t mask) const { return 1 / upperSum(mask); }
  // Their conductances: lower(mask) and upper(mask) are their reciprocals.
  double lowerSum(uint32_t mask) const { return lowerLow_[mask & lowBits_] + lowerHigh_[mask >> half_]; }
  double upperSum(uint32_t mask) const { return upperLow_[mask & lowBits_] + upperHigh_[mask >> half_]; }

 private:
  int half_ = 0;
  uint32_t lowBits_ = 0;
  std::vector<double> lowerLow_, lowerHigh_, upperLow_, upperHigh_;
};

// Throws FailureError (kOverflow) unless the readings of every shunt searched (the fixed one, when fixed) and
// every connection fit a double: the largest such shunt, in series with the largest connection's end and
// times the reading's factor of `model` (volts or LSB), must, and the others are smaller. `order`: the
// connections as the analysis reads them, whose ordering values alone are read; `ends`: whether they have a
// path's ends (needsEnds), where the nominal table is not read and a caller may pass an empty one.
void checkReadingsFit(const margins::Ends& order, const ToleranceSettings& s, const margins::Model& model,
                      bool ends);

// Every connection of `row` at `shunt` with its reading's bounds by the model `m`, in volts or in codes:
// band(mask, value, lo, hi) in the order forEachConnection walks them. With ends (needsEnds) the value is the
// connection's with the path at its middle, and the bounds come from its ends at the row's tolerance (the
// lower reading from the upper end, the upper reading from the lower end); without, both from the value. The
// bands are those the analyses compute, bit for bit.
template <typename Band>
void forEachConnectionBand(const std::vector<double>& row, const ToleranceSettings& s,
                           const margins::Model& m, double shunt, Band&& band) {
  if (needsEnds(s)) {
    const ConductorEnds conductors(row, s, s.resistorTolerance);
    forEachConnection(middleRow(row, s), [&](double value, uint32_t mask) {
      band(mask, value, margins::readingLo(m, shunt, conductors.upper(mask)),
           margins::readingHi(m, shunt, conductors.lower(mask)));
    });
  } else {
    forEachConnection(row, [&](double value, uint32_t mask) {
      band(mask, value, margins::readingLo(m, shunt, value), margins::readingHi(m, shunt, value));
    });
  }
}

// Every connection's ends in the order of the states, for the margin search (margins::Ends), filled at the
// tolerance asked for: all of them, or only those that listed pairs read. One analysis at a time uses it.
class PathEnds {
 public:
  // Orders the row's connections; throws as ConnectionOrder does. `row` must outlive the object.
  PathEnds(const std::vector<double>& row, const ToleranceSettings& s, WorkPoll& poll);

  // Takes the classes, the drift and the path ends of `s` for the fills to come. The order is the row's and
  // the path's middle alone, so one order serves analyses of the row at any precise conductors, drift or
  // tolerance; `s` must have the same (pathMin + pathMax) / 2 as the order was built with.
  void use(const ToleranceSettings& s);

  // The ends at row tolerance tr, every connection (refilled only when the last fill was another).
  margins::Ends at(double tr, WorkPoll& poll);
  // The ends at tr of the connections that pairs i of `list` read (the upper reading of i, the lower of
  // i + 1; pair 0, the ADC's open state, reads the lower of 1 alone); the other connections are left as they
  // were and must not be read.
  margins::Ends atPairs(double tr, const margins::PairList& list, WorkPoll& poll);

  int64_t size() const { return order_.size(); }
  const double* middle() const { return order_.descending(); }
  uint32_t mask(int64_t i) const { return order_.masks()[i]; }
  // The largest row tolerance below which the resistances of the closest pair in the order can still be
  // told apart, with an exact shunt, supply and analyser: no tolerance above it separates the row.
  double toleranceBound(WorkPoll& poll) const;

 private:
  const std::vector<double>& row_;
  ToleranceSettings settings_;
  ConnectionOrder order_;
  void fill(double tr, double* lower, double* upper, WorkPoll& poll) const;

  LargeBuffer lower_, upper_;
  double filled_ = std::numeric_limits<double>::quiet_NaN();  // the tolerance of a full fill; NaN: none
  // The ends at the first tolerance filled (the analysis' own), kept apart; none for long rows.
  LargeBuffer keptLower_, keptUpper_;
  double kept_ = std::numeric_limits<double>::quiet_NaN();
};

// Neighbours `pair` and `pair` + 1 (1 .. size - 1) of the order an analysis read, as it names them: the
// path's order (`path`, when the settings need ends), or the nominal table named as the threshold table lists
// its states (tableNeighbours). Throws RunCancelled from a poll.
TightestPair orderNeighbours(const std::vector<double>& row, const ConnectionValues& table,
                             const PathEnds* path, int64_t pair, WorkPoll& poll);

}  // namespace tarvelin
