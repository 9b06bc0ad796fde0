// Masks are first met in the middle: the sums of the subsets of the high columns, sorted, are looked up for
// every subset of the low columns, which finds every mask of a target value in about 2^(n/2) steps. When each
// target is found with exactly one mask, that is the walk's answer too; otherwise (equal targets, a value of
// several masks, or sums so close that the lookups stop paying) the masks are walked.
//
// The mask walk is cut into tasks by the subsets of the highest columns, which threads take in any order;
// each mask is visited exactly once, so claiming target slots by compare-and-swap gives distinct masks.
#include "analysis/connection_masks.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>

#include "check/parallel.h"

namespace tarvelin {

namespace {

// Walks of up to 2^kTaskBits masks are one task: a few milliseconds.
constexpr int kTaskBits = 20;

// Rows shorter than this are walked at once: their walk costs less than finding the targets' sums.
constexpr size_t kMeetFrom = 12;

class MaskSearch {
 public:
  MaskSearch(const std::vector<double>& row, bool shuntFlag, double shunt, const std::vector<double>& targets)
      : shuntFlag_(shuntFlag),
        shunt_(shunt),
        targets_(targets),
        masks_(new std::atomic<uint32_t>[targets.size()]) {
    for (double r : row) inverse_.push_back(1 / r);
    for (size_t t = 0; t < targets_.size(); ++t) masks_[t].store(0, std::memory_order_relaxed);
  }

  std::vector<uint32_t> run(WorkPoll& poll) {
    const int n = static_cast<int>(inverse_.size());
    const int top = n > kTaskBits ? n - kTaskBits : 0;  // columns whose subsets make the tasks
    const int below = n - top;
    const int64_t tasks = int64_t{1} << top;
    auto visit = [this](double sum, uint32_t mask) {
      check(sum, mask);
      return !done();
    };
    parallelChunks(
        tasks, poll.threads(),
        [&](int64_t task) {
          const uint32_t restMask = static_cast<uint32_t>(task) << below;
          double restSum = 0;
          for (int b = n - 1; b >= below; --b)
            if (restMask & (uint32_t{1} << b)) restSum = inverse_[static_cast<size_t>(b)] + restSum;
          if (restMask != 0) check(restSum, restMask);
          if (!done()) detail::walkConnections(inverse_, below, restSum, restMask, visit);
        },
        [&](int64_t finished) {
          poll(Progress{Progress::Stage::kMinuend, 0, 0, finished << below, int64_t{1} << n});
        });
    std::vector<uint32_t> masks;
    for (size_t t = 0; t < targets_.size(); ++t) masks.push_back(masks_[t].load());
    return masks;
  }

 private:
  void check(double sum, uint32_t mask) {
    double value = 1 / sum;
    if (shuntFlag_) value = value + shunt_;
    for (size_t t = 0; t < targets_.size(); ++t) {
      if (value != targets_[t]) continue;
      uint32_t empty = 0;
      if (masks_[t].compare_exchange_strong(empty, mask, std::memory_order_relaxed)) {
        found_.fetch_add(1, std::memory_order_relaxed);
        return;
      }
    }
  }
  bool done() const { return found_.load(std::memory_order_relaxed) == targets_.size(); }

  std::vector<double> inverse_;
  bool shuntFlag_;
  double shunt_;
  const std::vector<double>& targets_;
  std::unique_ptr<std::atomic<uint32_t>[]> masks_;
  std::atomic<size_t> found_{0};
};

// The value of a connection sum as the table and the walk compute it.
double connectionValue(double sum, bool shuntFlag, double shunt) {
  double value = 1 / sum;
  if (shuntFlag) value = value + shunt;
  return value;
}

uint64_t bitsOf(double x) {
  uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

double doubleOf(uint64_t bits) {
  double x;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

// The first of the positive doubles (0 excluded, +infinity included) whose value is at most `target` (below
// is false) or below it (below is true). The value does not rise with the sum (a reciprocal, then a
// constant added), and positive doubles are ordered as their bit patterns.
uint64_t firstSumWhere(double target, bool below, bool shuntFlag, double shunt) {
  uint64_t lo = 1, hi = bitsOf(std::numeric_limits<double>::infinity());
  while (lo < hi) {
    const uint64_t mid = lo + (hi - lo) / 2;
    const double value = connectionValue(doubleOf(mid), shuntFlag, shunt);
    if (below ? value < target : value <= target)
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo;
}

struct HighSum {
  double sum;
  uint32_t mask;
};

// Every mask of each target by the sorted sums of the high columns; nullopt when the answer is not one
// distinct mask per target, or when the lookups meet more near misses than the budget allows.
std::optional<std::vector<uint32_t>> meetInTheMiddle(const std::vector<double>& row, bool shuntFlag,
                                                     double shunt, const std::vector<double>& targets) {
  for (size_t t = 0; t < targets.size(); ++t)
    for (size_t u = 0; u < t; ++u)
      if (targets[t] == targets[u]) return std::nullopt;
  std::vector<double> inverse;
  for (double r : row) inverse.push_back(1 / r);
  const int n = static_cast<int>(inverse.size());
  const int low = n / 2;  // columns 0 .. low - 1; the high columns low .. n - 1 are added first
  // The sums of each target: a run of doubles, none when no sum gives the target.
  struct Window {
    double first, last;
    bool empty;
  };
  std::vector<Window> windows;
  for (double target : targets) {
    const uint64_t first = firstSumWhere(target, false, shuntFlag, shunt);
    const uint64_t past = firstSumWhere(target, true, shuntFlag, shunt);
    const bool empty = past <= first || connectionValue(doubleOf(first), shuntFlag, shunt) != target;
    windows.push_back({doubleOf(first), doubleOf(past - 1), empty});
  }
  // High sums in the walk's order of addition: highest column first, starting from 0.
  std::vector<HighSum> high{{0.0, 0}};
  for (int b = n - 1; b >= low; --b) {
    const size_t count = high.size();
    for (size_t i = 0; i < count; ++i)
      high.push_back({inverse[static_cast<size_t>(b)] + high[i].sum, high[i].mask | (uint32_t{1} << b)});
  }
  std::sort(high.begin(), high.end(), [](const HighSum& a, const HighSum& b) { return a.sum < b.sum; });
  std::vector<uint32_t> masks(targets.size(), 0);
  std::vector<int> found(targets.size(), 0);
  // Sums so close that many lookups miss (close or equal resistors) are walked instead.
  int64_t budget = (int64_t{1} << low) * 16 + 4096;
  for (uint32_t lowMask = 0; lowMask < (uint32_t{1} << low); ++lowMask) {
    double lowSum = 0;
    for (int b = low - 1; b >= 0; --b)
      if (lowMask & (uint32_t{1} << b)) lowSum = inverse[static_cast<size_t>(b)] + lowSum;
    for (size_t t = 0; t < targets.size(); ++t) {
      const Window& w = windows[t];
      if (w.empty) continue;
      // Adding at most 31 positive terms in order errs by far less than this slack, relative to the sum.
      const double slack = 1e-12 * (w.last + lowSum);
      const double from = w.first - lowSum - slack;
      const double to = w.last - lowSum + slack;
      auto it = std::lower_bound(high.begin(), high.end(), from,
                                 [](const HighSum& h, double x) { return h.sum < x; });
      for (; it != high.end() && it->sum <= to; ++it) {
        if (--budget < 0) return std::nullopt;
        const uint32_t mask = it->mask | lowMask;
        if (mask == 0) continue;
        double sum = it->sum;
        for (int b = low - 1; b >= 0; --b)
          if (lowMask & (uint32_t{1} << b)) sum = inverse[static_cast<size_t>(b)] + sum;
        if (connectionValue(sum, shuntFlag, shunt) != targets[t]) continue;
        if (++found[t] > 1) return std::nullopt;
        masks[t] = mask;
      }
    }
  }
  return masks;
}

}  // namespace

std::vector<uint32_t> findMasks(const std::vector<double>& row, bool shuntFlag, double shunt,
                                const std::vector<double>& targets, WorkPoll& poll) {
  if (targets.empty()) return {};
  poll(Progress{Progress::Stage::kMinuend, 0, 0, 0, int64_t{1} << row.size()});
  if (std::optional<std::vector<uint32_t>> masks = meetInTheMiddle(row, shuntFlag, shunt, targets))
    return *masks;
  return MaskSearch(row, shuntFlag, shunt, targets).run(poll);
}

}  // namespace tarvelin
