// The check-rows analysis of one shunt value: extreme connections, the smallest difference and its pair.
#pragma once

#include <string>
#include <vector>

#include "check/connection_values.h"

namespace tarvelin {

// Appends the analysis lines of one shunt value (the row has at least two values). Connection values are
// those of `values`, plus `shunt` when `shuntFlag` is set.
void analyseUniqueness(const ConnectionValues& values, const std::vector<double>& row, bool shuntFlag,
                       double shunt, const std::string& separator, ResultList& results, WorkPoll& poll);

}  // namespace tarvelin
