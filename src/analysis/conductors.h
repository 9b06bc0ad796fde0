// Connections named by their conductors: the numbers of a connection mask, and the pair of connections an
// analysis found tightest.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "check/connection_values.h"

namespace tarvelin {

// The conductors of a connection mask (bit b: the resistor of column b + 1), numbered from 1, ascending:
// mask 13 gives 1, 3, 4.
std::vector<int> conductorNumbers(uint32_t mask);

// The same numbers blank-separated, as the threshold table and the chart name a connection: "1 3 4".
std::string conductorNumbersText(uint32_t mask);

// The two connections of a row that lie closest: the pair of the smallest difference of values (check of
// rows) or of the smallest margin between readings (tolerance mode, in volts or in ADC codes), as conductor
// masks; the ADC names the first pair of states it does not tell apart so too. The lines and the JSON name
// the larger first.
struct TightestPair {
  // The connection of the larger value, which reads lower; with the ADC, 0 is the open state (it reads
  // lowest).
  uint32_t larger = 0;
  uint32_t smaller = 0;  // the connection of the smaller value, which reads higher
};

// Sorts bands of a row (anything with a `resistance` and a `mask`) as the threshold table lists the states:
// by descending value, which is ascending reading, and equal values by ascending mask.
template <typename Iterator>
void sortAsListed(Iterator begin, Iterator end) {
  std::sort(begin, end, [](const auto& x, const auto& y) {
    return x.resistance != y.resistance ? x.resistance > y.resistance : x.mask < y.mask;
  });
}

// Neighbours `pair` and `pair` + 1 of the ordered table (descending: values.descending()[pair] >= [pair + 1])
// named as the threshold table lists its states, by descending value and equal values by ascending mask: the
// two masks at those places of that list, so the pair is two neighbours of the table, the first listed first
// (of equal values, the lower mask). Throws RunCancelled from a poll.
TightestPair tableNeighbours(const std::vector<double>& row, const ConnectionValues& values, int64_t pair,
                             WorkPoll& poll);

}  // namespace tarvelin
