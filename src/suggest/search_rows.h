// The vocabulary of the series search's parts: rows as indices into the candidates, what is known of a row,
// the figure rows are ranked by, and the search's own random numbers.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "suggest/series_search.h"

namespace tarvelin::search {

using Clock = std::chrono::steady_clock;
using Indices = std::vector<int>;  // ascending indices into the candidates

// Thrown when the time budget is spent, between chunks of a round or from inside an evaluation; the round
// is then dropped whole.
struct BudgetSpent {};

// A bound below `bar` by this relative margin excludes a row: the analysis finds its tolerance by a search
// of finite precision, so a bound equal to the figure must never exclude it.
inline constexpr double kBoundSlack = 1e-6;
inline bool excluded(double bound, double bar) {
  return bound * (1 + kBoundSlack) < bar;
}
// The same for figures of either sign (the local search's objective).
inline bool below(double bound, double bar) {
  return bound + kBoundSlack * std::abs(bound) < bar;
}

// splitmix64: small, fast, and the same sequence on every platform and standard library.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  int below(int limit) { return static_cast<int>(next() % static_cast<uint64_t>(limit)); }
  double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

 private:
  uint64_t state_;
};

// C(m, n), saturated: cap + 1 for any count above `cap` (cap itself when cap is the largest count, which
// stands for no limit).
inline int64_t combinations(int m, int n, int64_t cap) {
  if (n < 0 || n > m) return 0;
  n = std::min(n, m - n);
  double c = 1;
  for (int i = 1; i <= n; ++i) {
    c = c * (m - n + i) / i;
    if (c > static_cast<double>(cap)) return cap < std::numeric_limits<int64_t>::max() ? cap + 1 : cap;
  }
  return static_cast<int64_t>(std::llround(c));
}

// The index of the candidate nearest to `value` on the logarithmic scale.
inline int nearestIndex(const std::vector<double>& candidates, double value) {
  auto it = std::lower_bound(candidates.begin(), candidates.end(), value);
  if (it == candidates.begin()) return 0;
  if (it == candidates.end()) return static_cast<int>(candidates.size()) - 1;
  int upper = static_cast<int>(it - candidates.begin());
  return std::log(*it / value) < std::log(value / candidates[upper - 1]) ? upper : upper - 1;
}

// Makes the indices distinct and ascending with the fewest moves: collisions are pushed upwards, and the
// top is pushed back down when it runs past the last candidate.
inline Indices distinctIndices(Indices indices, int m) {
  std::sort(indices.begin(), indices.end());
  const int n = static_cast<int>(indices.size());
  for (int i = 0; i < n; ++i) indices[i] = std::clamp(indices[i], 0, m - 1);
  for (int i = 1; i < n; ++i) indices[i] = std::max(indices[i], indices[i - 1] + 1);
  for (int i = n - 1; i >= 0; --i) indices[i] = std::min(indices[i], m - n + i);
  return indices;
}

// A geometric ladder from `start` with ratio `ratio`, rounded to the candidates.
inline Indices ladder(const std::vector<double>& candidates, int n, double start, double ratio) {
  Indices indices;
  for (int i = 0; i < n; ++i) indices.push_back(nearestIndex(candidates, start * std::pow(ratio, i)));
  return distinctIndices(indices, static_cast<int>(candidates.size()));
}

inline std::vector<double> valuesOf(const std::vector<double>& candidates, const Indices& indices) {
  std::vector<double> values;
  values.reserve(indices.size());
  for (int i : indices) values.push_back(candidates[i]);
  return values;
}

struct Entry {
  bool evaluated = false;  // result known; otherwise only the screen
  RowScreen screen;
  RowResult result;
  double exactMargin = 0;
};

struct IndicesHash {
  size_t operator()(const Indices& row) const {
    uint64_t h = 0x84222325cbf29ce4ULL;
    for (int i : row) h = (h ^ static_cast<uint64_t>(i)) * 0x100000001b3ULL;
    return static_cast<size_t>(h ^ (h >> 29));
  }
};

// The figure the local search ranks rows by: the resistor tolerance, or for rows of none their margin with
// exact resistors (below 0) scaled far below any tolerance, so that both regimes order as
// ranksBefore. Known for evaluated rows and for rows whose screen gives the margin exactly.
inline bool known(const Entry& entry) {
  return entry.evaluated || (entry.screen.toleranceBound == 0 && entry.screen.marginExact);
}
inline double objectiveOf(double tolerance, double exactMargin) {
  return tolerance > 0 ? tolerance : std::min(0.0, exactMargin) * 0.01;
}
inline double objective(const Entry& entry) {
  if (entry.evaluated)
    return objectiveOf(rankedFigures(entry.result).maxResistorTolerance, entry.exactMargin);
  if (known(entry)) return objectiveOf(0, entry.screen.marginBound);
  return -std::numeric_limits<double>::infinity();
}
// An upper bound of the objective from the screen.
inline double objectiveBound(const Entry& entry) {
  if (known(entry)) return objective(entry);
  const RowScreen& s = entry.screen;
  return s.toleranceBound > 0 ? s.toleranceBound : objectiveOf(0, s.marginBound);
}

}  // namespace tarvelin::search
