// The conductor masks of given connection values, found by walking the masks and recomputing their sums in
// the order the ordered table computes them, so no second table of masks is ever kept.
#pragma once

#include <cstdint>
#include <vector>

#include "check/work_poll.h"

namespace tarvelin {

// Masks whose connection value (1 / sum of 1 / R[b], plus `shunt` when `shuntFlag`) equals each target
// exactly. Each mask is given to at most one target; equal targets get distinct masks. A target no mask
// has keeps mask 0. The walk stops once every target has its mask. Polls `poll` between its tasks.
std::vector<uint32_t> findMasks(const std::vector<double>& row, bool shuntFlag, double shunt,
                                const std::vector<double>& targets, WorkPoll& poll);

// Calls visit(value, mask) for every connection of the row (value = 1 / sum, without shunt), on one thread,
// in walk order; values are computed exactly as the ordered table computes them.
template <typename Visit>
void forEachConnection(const std::vector<double>& row, Visit&& visit);

namespace detail {
template <typename Visit>
void walkConnections(const std::vector<double>& inverse, int below, double restSum, uint32_t restMask,
                     Visit& visit) {
  for (int b = below - 1; b >= 0; --b) {
    const double sum = inverse[static_cast<size_t>(b)] + restSum;
    const uint32_t mask = restMask | (uint32_t{1} << b);
    if (!visit(sum, mask)) return;
    walkConnections(inverse, b, sum, mask, visit);
  }
}
}  // namespace detail

template <typename Visit>
void forEachConnection(const std::vector<double>& row, Visit&& visit) {
  std::vector<double> inverse;
  for (double r : row) inverse.push_back(1 / r);
  auto each = [&](double sum, uint32_t mask) {
    visit(1 / sum, mask);
    return true;
  };
  detail::walkConnections(inverse, static_cast<int>(inverse.size()), 0.0, 0, each);
}

}  // namespace tarvelin
