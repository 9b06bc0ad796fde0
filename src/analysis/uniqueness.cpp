// One linear scan over the ordered connections gives every number of the check-rows lines; the two conductor
// sets of the smallest difference are found afterwards by walking the masks and recomputing their values.
#include "analysis/uniqueness.h"

#include <cstdint>
#include <limits>

#include "check/connections.h"
#include "common/number_text.h"
#include "common/texts.h"

namespace tarvelin {

namespace {

// Every running minimum starts here.
constexpr double kMinimumStart = 999999999999999.0;

struct DifferenceScan {
  double runningMinimum = kMinimumStart;  // strict: the first pair with the smallest difference wins
  double minuend = 0;
  double subtrahend = 0;
  double smallest = std::numeric_limits<double>::infinity();  // the smallest difference itself
  double smallestPercent = std::numeric_limits<double>::infinity();
};

// Finds the masks whose connection value is exactly `minuend` or `subtrahend`. Sums are recomputed as the
// enumeration computes them: 1 / R[lowest] + sum of the rest, the rest summed the same way.
class MaskSearch {
 public:
  MaskSearch(const std::vector<double>& row, bool shuntFlag, double shunt, double minuend, double subtrahend,
             int64_t total, WorkPoll& poll)
      : shuntFlag_(shuntFlag), shunt_(shunt), minuend_(minuend), subtrahend_(subtrahend), total_(total),
        poll_(poll) {
    for (double r : row) inverse_.push_back(1 / r);
  }

  void run() { visit(static_cast<int>(inverse_.size()), 0.0, 0); }
  uint32_t minuendMask() const { return minuendMask_; }
  uint32_t subtrahendMask() const { return subtrahendMask_; }

 private:
  void visit(int below, double restSum, uint32_t restMask) {
    for (int b = below - 1; b >= 0 && !done(); --b) {
      const double sum = inverse_[b] + restSum;
      const uint32_t mask = restMask | (uint32_t{1} << b);
      double value = 1 / sum;
      if (shuntFlag_) value = value + shunt_;
      if (value == minuend_ && (minuendMask_ == 0 || mask < minuendMask_)) minuendMask_ = mask;
      if (value == subtrahend_ && (subtrahendMask_ == 0 || mask < subtrahendMask_)) subtrahendMask_ = mask;
      if (++visited_ % kPollChunk == 0) poll_(Progress{Progress::Stage::kMinuend, 0, 0, visited_, total_});
      visit(b, sum, mask);
    }
  }
  // Values are distinct whenever the masks are asked for, so each is found once.
  bool done() const { return minuendMask_ != 0 && subtrahendMask_ != 0; }

  std::vector<double> inverse_;
  bool shuntFlag_;
  double shunt_;
  double minuend_;
  double subtrahend_;
  int64_t total_;
  WorkPoll& poll_;
  int64_t visited_ = 0;
  uint32_t minuendMask_ = 0;
  uint32_t subtrahendMask_ = 0;
};

DifferenceScan scanDifferences(const ConnectionValues& values, bool shuntFlag, double shunt, WorkPoll& poll) {
  DifferenceScan scan;
  const int64_t upper = values.size() - 1;
  const double s = shuntFlag ? shunt : 0.0;
  for (int64_t begin = 0; begin < upper; begin += kPollChunk) {
    poll(Progress{Progress::Stage::kDiffOhms, 0, 0, begin, upper});
    const int64_t end = begin + kPollChunk < upper ? begin + kPollChunk : upper;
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
  }
  return scan;
}

}  // namespace

void analyseUniqueness(const ConnectionValues& values, const std::vector<double>& row, bool shuntFlag,
                       double shunt, const std::string& separator, ResultList& results, WorkPoll& poll) {
  const int64_t upper = values.size() - 1;
  const double smallestValue = shuntFlag ? values[0] + shunt : values[0];
  const double largestValue = shuntFlag ? values[upper] + shunt : values[upper];
  results.append(std::string(texts::kMinMaxPrefix) + plainDecimalText(smallestValue, separator) +
                 texts::kMinMaxMiddle + plainDecimalText(largestValue, separator) + texts::kRowEnd);

  DifferenceScan scan = scanDifferences(values, shuntFlag, shunt, poll);
  if (scan.smallest == 0) {
    results.append(texts::kZeroDifference);
    return;
  }
  MaskSearch search(row, shuntFlag, shunt, scan.minuend, scan.subtrahend, values.size(), poll);
  if (scan.runningMinimum < kMinimumStart) search.run();
  results.append(std::string(texts::kMinDiffOhms) + plainDecimalText(scan.smallest, separator) + texts::kRowEnd);
  results.append(std::string(texts::kMinDiffSets) + sDec_To_Bin(search.minuendMask()) + texts::kMinDiffSetsAnd +
                 sDec_To_Bin(search.subtrahendMask()) + texts::kRowEnd);
  poll(Progress{Progress::Stage::kDiffPercent, 0, 0, upper, upper});
  results.append(std::string(texts::kMinDiffPercent) + plainDecimalText(scan.smallestPercent, separator) +
                 texts::kRowEnd);
}

}  // namespace tarvelin
