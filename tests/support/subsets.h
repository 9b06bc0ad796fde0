// Every choice of n of the given values, for tests that search a small space exhaustively.
#pragma once

#include <algorithm>
#include <vector>

namespace tarvelin::testing {

// Calls visit(row) for every n-element subset of `values`, each row in the order of `values`.
template <typename Visit>
void forEachSubset(const std::vector<double>& values, int n, Visit visit) {
  std::vector<bool> pick(values.size());
  std::fill(pick.end() - n, pick.end(), true);
  do {
    std::vector<double> row;
    for (size_t i = 0; i < values.size(); ++i)
      if (pick[i]) row.push_back(values[i]);
    visit(row);
  } while (std::next_permutation(pick.begin(), pick.end()));
}

}  // namespace tarvelin::testing
