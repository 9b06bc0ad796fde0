// The check-rows analysis of one shunt value: extreme connections, the smallest difference and its pair.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/conductors.h"
#include "check/connection_values.h"

namespace tarvelin {

// What the check-rows lines of one shunt value show.
struct UniquenessResult {
  double smallestValue = 0;  // the smallest and largest connection values
  double largestValue = 0;
  bool equalConnections = false;  // two connections share a value: nothing below is set
  double smallestDifference = 0;  // ohms, between neighbours in ascending order
  TightestPair tightest;          // the conductors of the larger and the smaller value of that pair
  double smallestPercent = 0;     // the smallest difference relative to the larger value, in %
};

// The analysis of one shunt value (the row has at least two values). Connection values are those of
// `values`, plus `shunt` when `shuntFlag` is set.
UniquenessResult analyseUniqueness(const ConnectionValues& values, const std::vector<double>& row,
                                   bool shuntFlag, double shunt, WorkPoll& poll);

}  // namespace tarvelin
