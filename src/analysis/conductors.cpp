// Conductor numbers of connection masks, and a pair of neighbours named in the threshold table's order.
#include "analysis/conductors.h"

#include <algorithm>
#include <atomic>

#include "analysis/connection_masks.h"
#include "check/parallel.h"

namespace tarvelin {

std::vector<int> conductorNumbers(uint32_t mask) {
  std::vector<int> numbers;
  // Going up from bit 0 gives ascending numbers without a sort; mask 0 gives none.
  for (int b = 0; b < 32; ++b)
    if (mask & (uint32_t{1} << b)) numbers.push_back(b + 1);
  return numbers;
}

std::string conductorNumbersText(uint32_t mask) {
  std::string text;
  for (int number : conductorNumbers(mask)) {
    // The text is empty only before the first number, so no blank leads or trails.
    if (!text.empty()) text += ' ';
    text += std::to_string(number);
  }
  return text;
}

namespace {

// Walks of up to 2^kTaskBits masks are one task: a few milliseconds.
constexpr int kTaskBits = 20;

// The place of descending()[at] among the values equal to it (0 for the first) and how many there are.
struct EqualRun {
  double value;
  int64_t rank;
  int64_t count;
};

EqualRun equalRun(const ConnectionValues& values, int64_t at) {
  const double* d = values.descending();
  const double value = d[at];
  int64_t first = at, last = at;
  while (first > 1 && d[first - 1] == value) --first;
  while (last < values.size() && d[last + 1] == value) ++last;
  return EqualRun{value, at - first, last - first + 1};
}

}  // namespace

TightestPair tableNeighbours(const std::vector<double>& row, const ConnectionValues& values, int64_t pair,
                             WorkPoll& poll) {
  const EqualRun larger = equalRun(values, pair);
  const EqualRun smaller = equalRun(values, pair + 1);
  if (larger.count == 1 && smaller.count == 1) {
    // Values of one mask each: the quick search finds them.
    const std::vector<uint32_t> masks = findMasks(row, false, 0, {larger.value, smaller.value}, poll);
    return TightestPair{masks[0], masks[1]};
  }
  // Every mask of the two values, walked (values computed as the table computes them) in tasks by the subsets
  // of the highest columns on the threads, until all are met; then ranked.
  const bool same = larger.value == smaller.value;
  const size_t wanted = static_cast<size_t>(larger.count + (same ? 0 : smaller.count));
  std::vector<double> inverse;
  for (double r : row) inverse.push_back(1 / r);
  const int n = static_cast<int>(row.size());
  const int top = n > kTaskBits ? n - kTaskBits : 0;
  const int below = n - top;
  const int64_t tasks = int64_t{1} << top;
  std::vector<std::vector<uint32_t>> foundLarger(static_cast<size_t>(tasks)),
      foundSmaller(foundLarger.size());
  std::atomic<size_t> found{0};
  parallelChunks(
      tasks, poll.threads(),
      [&](int64_t task) {
        if (found.load(std::memory_order_relaxed) >= wanted) return;
        std::vector<uint32_t>& ofLarger = foundLarger[static_cast<size_t>(task)];
        std::vector<uint32_t>& ofSmaller = foundSmaller[static_cast<size_t>(task)];
        auto visit = [&](double sum, uint32_t mask) {
          const double value = 1 / sum;
          if (value == larger.value || value == smaller.value) {
            (value == larger.value ? ofLarger : ofSmaller).push_back(mask);
            return found.fetch_add(1, std::memory_order_relaxed) + 1 < wanted;
          }
          return true;
        };
        const uint32_t restMask = static_cast<uint32_t>(task) << below;
        double restSum = 0;
        for (int b = n - 1; b >= below; --b)
          if (restMask & (uint32_t{1} << b)) restSum = inverse[static_cast<size_t>(b)] + restSum;
        if (restMask != 0 && !visit(restSum, restMask)) return;
        detail::walkConnections(inverse, below, restSum, restMask, visit);
      },
      [&](int64_t finished) {
        poll(Progress{Progress::Stage::kMinuend, 0, 0, finished << below, tasks << below});
      });
  std::vector<uint32_t> ofLarger, ofSmaller;
  for (size_t t = 0; t < foundLarger.size(); ++t) {
    ofLarger.insert(ofLarger.end(), foundLarger[t].begin(), foundLarger[t].end());
    ofSmaller.insert(ofSmaller.end(), foundSmaller[t].begin(), foundSmaller[t].end());
  }
  std::sort(ofLarger.begin(), ofLarger.end());
  std::sort(ofSmaller.begin(), ofSmaller.end());
  const std::vector<uint32_t>& lower = same ? ofLarger : ofSmaller;
  const int64_t lowerRank = same ? larger.rank + 1 : smaller.rank;
  auto at = [](const std::vector<uint32_t>& masks, int64_t rank) {
    return rank < static_cast<int64_t>(masks.size()) ? masks[static_cast<size_t>(rank)] : 0u;
  };
  return TightestPair{at(ofLarger, larger.rank), at(lower, lowerRank)};
}

}  // namespace tarvelin
