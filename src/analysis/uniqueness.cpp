// One linear scan over the ordered connections gives every number of the check-rows lines; the two conductor
// sets of the smallest difference are found afterwards by walking the masks and recomputing their values.
#include "analysis/uniqueness.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "analysis/connection_masks.h"
#include "analysis/running_minimum.h"
#include "check/parallel.h"

namespace tarvelin {

namespace {

struct DifferenceScan {
  double runningMinimum = kRunningMinimumStart;  // strict: the first pair with the smallest difference wins
  double minuend = 0;
  double subtrahend = 0;
  double smallest = std::numeric_limits<double>::infinity();  // the smallest difference itself
  double smallestPercent = std::numeric_limits<double>::infinity();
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
  // Values are distinct whenever the masks are asked for, so each target has exactly one mask.
  if (scan.runningMinimum < kRunningMinimumStart) {
    const std::vector<uint32_t> masks =
        findMasks(row, shuntFlag, shunt, {scan.minuend, scan.subtrahend}, poll);
    result.tightest.larger = masks[0];
    result.tightest.smaller = masks[1];
  }
  result.smallestDifference = scan.smallest;
  poll(Progress{Progress::Stage::kDiffPercent, 0, 0, upper, upper});
  result.smallestPercent = scan.smallestPercent;
  return result;
}

}  // namespace tarvelin
