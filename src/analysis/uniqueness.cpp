// One linear scan over the ordered connections gives every number of the check-rows lines; the two conductor
// sets of the smallest difference are found afterwards by walking the masks and recomputing their values.
#include "analysis/uniqueness.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>

#include "analysis/running_minimum.h"
#include "check/connections.h"
#include "check/parallel.h"

namespace tarvelin {

namespace {

constexpr double kMinimumStart = kRunningMinimumStart;

struct DifferenceScan {
  double runningMinimum = kMinimumStart;  // strict: the first pair with the smallest difference wins
  double minuend = 0;
  double subtrahend = 0;
  double smallest = std::numeric_limits<double>::infinity();  // the smallest difference itself
  double smallestPercent = std::numeric_limits<double>::infinity();
};

// Finds the masks whose connection value is exactly `minuend` or `subtrahend`. Sums are recomputed as the
// enumeration computes them: 1 / R[lowest] + sum of the rest, the rest summed the same way. The walk is cut
// into tasks by the subsets of the highest columns, which threads take in any order: values are distinct
// whenever the masks are asked for, so each mask is found exactly once.
class MaskSearch {
 public:
  MaskSearch(const std::vector<double>& row, bool shuntFlag, double shunt, double minuend, double subtrahend)
      : shuntFlag_(shuntFlag), shunt_(shunt), minuend_(minuend), subtrahend_(subtrahend) {
    for (double r : row) inverse_.push_back(1 / r);
  }

  void run(WorkPoll& poll) {
    const int n = static_cast<int>(inverse_.size());
    const int top = n > kTaskBits ? n - kTaskBits : 0;  // columns whose subsets make the tasks
    const int below = n - top;
    const int64_t tasks = int64_t{1} << top;
    parallelChunks(
        tasks, poll.threads(),
        [&](int64_t task) {
          const uint32_t restMask = static_cast<uint32_t>(task) << below;
          double restSum = 0;
          for (int b = n - 1; b >= below; --b)
            if (restMask & (uint32_t{1} << b)) restSum = inverse_[b] + restSum;
          if (restMask != 0) check(restSum, restMask);
          visit(below, restSum, restMask);
        },
        [&](int64_t done) {
          poll(Progress{Progress::Stage::kMinuend, 0, 0, done << below, int64_t{1} << n});
        });
  }
  uint32_t minuendMask() const { return minuendMask_; }
  uint32_t subtrahendMask() const { return subtrahendMask_; }

 private:
  // Walks of up to 2^kTaskBits masks are one task: a few milliseconds.
  static constexpr int kTaskBits = 20;

  void check(double sum, uint32_t mask) {
    double value = 1 / sum;
    if (shuntFlag_) value = value + shunt_;
    if (value == minuend_) minuendMask_.store(mask, std::memory_order_relaxed);
    if (value == subtrahend_) subtrahendMask_.store(mask, std::memory_order_relaxed);
  }
  bool done() const {
    return minuendMask_.load(std::memory_order_relaxed) != 0 &&
           subtrahendMask_.load(std::memory_order_relaxed) != 0;
  }
  void visit(int below, double restSum, uint32_t restMask) {
    for (int b = below - 1; b >= 0 && !done(); --b) {
      const double sum = inverse_[b] + restSum;
      const uint32_t mask = restMask | (uint32_t{1} << b);
      check(sum, mask);
      visit(b, sum, mask);
    }
  }

  std::vector<double> inverse_;
  bool shuntFlag_;
  double shunt_;
  double minuend_;
  double subtrahend_;
  std::atomic<uint32_t> minuendMask_{0};
  std::atomic<uint32_t> subtrahendMask_{0};
};

// Neighbour pairs per chunk of the scan: a few milliseconds of work.
constexpr int64_t kScanChunk = int64_t{1} << 18;

DifferenceScan scanRange(const ConnectionValues& values, bool shuntFlag, double shunt, int64_t begin,
                         int64_t end) {
  DifferenceScan scan;
  const double s = shuntFlag ? shunt : 0.0;
  double previous = shuntFlag ? values[begin] + s : values[begin];
  for (int64_t k = begin; k < end; ++k) {
    const double next = shuntFlag ? values[k + 1] + s : values[k + 1];
    const double difference = next - previous;
    if (scan.runningMinimum > difference) {
      scan.runningMinimum = difference;
      scan.minuend = next;
      scan.subtrahend = previous;
    }
    if (difference < scan.smallest) scan.smallest = difference;
    const double percent = difference / next * 100;
    if (percent < scan.smallestPercent) scan.smallestPercent = percent;
    previous = next;
  }
  return scan;
}

// The scan of all neighbour pairs, chunk by chunk; chunks combine in order, a later pair replacing an earlier
// one only with a strictly smaller difference, exactly as one running minimum over all pairs.
DifferenceScan scanDifferences(const ConnectionValues& values, bool shuntFlag, double shunt, WorkPoll& poll) {
  const int64_t upper = values.size() - 1;
  const std::vector<DifferenceScan> parts = chunkParts<DifferenceScan>(
      0, upper, kScanChunk, poll.threads(),
      [&](int64_t begin, int64_t end) { return scanRange(values, shuntFlag, shunt, begin, end); },
      [&](int64_t done) {
        poll(Progress{Progress::Stage::kDiffOhms, 0, 0, std::min(done * kScanChunk, upper), upper});
      });
  DifferenceScan scan;
  for (const DifferenceScan& part : parts) {
    if (scan.runningMinimum > part.runningMinimum) {
      scan.runningMinimum = part.runningMinimum;
      scan.minuend = part.minuend;
      scan.subtrahend = part.subtrahend;
    }
    scan.smallest = std::min(scan.smallest, part.smallest);
    scan.smallestPercent = std::min(scan.smallestPercent, part.smallestPercent);
  }
  return scan;
}

}  // namespace

UniquenessResult analyseUniqueness(const ConnectionValues& values, const std::vector<double>& row,
                                   bool shuntFlag, double shunt, WorkPoll& poll) {
  UniquenessResult result;
  const int64_t upper = values.size() - 1;
  result.smallestValue = shuntFlag ? values[0] + shunt : values[0];
  result.largestValue = shuntFlag ? values[upper] + shunt : values[upper];
  DifferenceScan scan = scanDifferences(values, shuntFlag, shunt, poll);
  if (scan.smallest == 0) {
    result.equalConnections = true;
    return result;
  }
  MaskSearch search(row, shuntFlag, shunt, scan.minuend, scan.subtrahend);
  if (scan.runningMinimum < kMinimumStart) search.run(poll);
  result.smallestDifference = scan.smallest;
  result.minuendMask = search.minuendMask();
  result.subtrahendMask = search.subtrahendMask();
  poll(Progress{Progress::Stage::kDiffPercent, 0, 0, upper, upper});
  result.smallestPercent = scan.smallestPercent;
  return result;
}

}  // namespace tarvelin
