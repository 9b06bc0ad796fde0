// Accuracy mode: the shunts of a sweep pass computed together in one pass over the ordered connections, each
// pair's product only where a bound from the pair's difference cannot rule it out; passes and refinements.
#include "analysis/accuracy.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "check/parallel.h"
#include "common/number_text.h"

namespace tarvelin {

namespace {

// Only whether more than one product equals the minimum is ever read, so ties are counted to two; a shunt
// whose step is already (0, two ties) cannot change any more (no product is below 0) and is not computed on.
constexpr int kTieCountCap = 2;

// Neighbours per chunk of a shunt step: a few milliseconds of work.
constexpr int64_t kStepChunk = int64_t{1} << 18;
// Neighbours per chunk of a pass: a pass computes up to kPassGroup shunts of each pair it cannot rule out, so
// a chunk of crowded values (every pair computed) still takes a few milliseconds.
constexpr int64_t kPassChunk = kStepChunk / 8;

// Step products are computed per block into a small buffer, so the compiler can vectorise the divisions; the
// minimum and the number of products equal to it do not depend on the order the products are visited in.
constexpr int64_t kProductBlock = 2048;

// Shunts of one pass computed together; a pass has about eleven.
constexpr size_t kPassGroup = 16;

// Shunts, bounds and ratios from this size up keep every step of a product far from underflow.
constexpr double kSmallestBounded = 1e-250;

// One chunk of neighbours k = begin .. end - 1 (begin >= 1).
ShuntStep stepRange(const ConnectionValues& values, bool shuntFlag, double shunt, int64_t begin,
                    int64_t end) {
  ShuntStep step;
  const double s = shuntFlag ? shunt : 0.0;
  // Ascending value t stands at descending[size - t].
  const double* descending = values.descending();
  const int64_t size = values.size();
  double products[kProductBlock];
  for (int64_t blockEnd = size - begin + 1, first = size - end + 1; blockEnd > first;) {
    const int64_t blockBegin = blockEnd - kProductBlock > first ? blockEnd - kProductBlock : first;
    const int64_t length = blockEnd - blockBegin;
    const double* current = descending + blockBegin;
    for (int64_t i = 0; i < length; ++i) {
      const double value = current[i] + s;
      products[i] = (1 - (current[i + 1] + s) / value) * (shunt / value);
    }
    // Both branches are rare once the minimum has settled, so they cost almost nothing.
    for (int64_t i = 0; i < length; ++i) {
      if (products[i] < step.passMinimum) {
        step.passMinimum = products[i];
        step.tieCount = 1;
      } else if (products[i] == step.passMinimum && step.tieCount < kTieCountCap) {
        ++step.tieCount;
      }
    }
    blockEnd = blockBegin;
  }
  return step;
}

// How the pass evaluates one shunt value.
enum class ShuntKind {
  kZero,     // +0: every product is +0
  kBounded,  // with the shunt flag, large enough that no step of a product underflows: pairs are bounded
  kScanned,  // anything else: every pair is computed
  kSettled,  // bounded, and two sampled pairs give a product of 0: the step is (0, two ties) without a scan
};

// A step that no further product can change: products are never below +0.
bool settled(const ShuntStep& step) {
  return step.passMinimum == 0 && step.tieCount >= kTieCountCap;
}

ShuntKind shuntKind(const ConnectionValues& values, bool shuntFlag, double shunt) {
  if (shunt == 0 && !std::signbit(shunt)) return ShuntKind::kZero;
  const double largest = values[values.size() - 1];
  if (shuntFlag && shunt >= kSmallestBounded && shunt > largest * kSmallestBounded)
    return ShuntKind::kBounded;
  return ShuntKind::kScanned;
}

// Pairs whose lower bound is checked at once; the bound takes the largest value of the segment.
constexpr int64_t kSegment = 256;
constexpr double kUnitRoundoff = 0x1p-53;
// Sampled pairs whose products bound each chunk's from the start.
constexpr int64_t kSeedPairs = 4096;
// Tables of fewer pairs are computed in full.
constexpr int64_t kBoundedPairs = 4 * kSeedPairs;

// The first value of a segment of pairs (the largest) and its smallest difference, computed as the pairs'
// filter computes it, so a segment is passed over exactly when each of its pairs would be.
struct Segment {
  double top = 0;
  double smallestDifference = 0;
};
constexpr int64_t kSegmentsPerChunk = kPassChunk / kSegment;

// Segments of chunk c (chunks of kPassChunk neighbours, k = 1 + c kPassChunk ..) start at the chunk's first
// pair; summary[c kSegmentsPerChunk + g] is segment g of chunk c.
void summariseChunk(const ConnectionValues& values, int64_t begin, int64_t end, Segment* segments) {
  const double* descending = values.descending();
  const int64_t size = values.size();
  const int64_t last = size - begin + 1;
  for (int64_t segment = size - end + 1; segment < last; segment += kSegment, ++segments) {
    const double* current = descending + segment;
    const int64_t length = std::min(segment + kSegment, last) - segment;
    double smallest = std::numeric_limits<double>::infinity();
    for (int64_t i = 0; i < length; ++i) smallest = std::min(smallest, current[i] - current[i + 1]);
    *segments = Segment{current[0], smallest};
  }
}

std::vector<Segment> segmentSummary(const ConnectionValues& values, WorkPoll& poll) {
  const int64_t upper = values.size() - 1;
  const int64_t chunks = (upper + kPassChunk - 1) / kPassChunk;
  std::vector<Segment> summary(static_cast<size_t>(chunks * kSegmentsPerChunk));
  parallelChunks(
      chunks, upper > kPassChunk ? poll.threads() : 1,
      [&](int64_t c) {
        const int64_t begin = 1 + c * kPassChunk;
        summariseChunk(values, begin, std::min(begin + kPassChunk, upper + 1),
                       summary.data() + c * kSegmentsPerChunk);
      },
      [&](int64_t done) {
        poll(Progress{Progress::Stage::kAccuracy, 0, 0, std::min(1 + done * kPassChunk, upper), upper + 1});
      });
  return summary;
}

// The products of all pass shunts over one chunk of neighbours k = begin .. end - 1, into steps[0 ..).
//
// Why a pair left out cannot change a step: for the pair of values hi >= lo, with D = hi - lo, H = hi + s
// (exact reals) and s a bounded shunt, each of the five roundings of the product errs by at most the unit
// roundoff u, so the ratio errs by at most 3.0001u and the computed product is at least
// (D / H - 3.0001u) (s / H) (1 - 4.0001u). It therefore exceeds a bound P >= 0 whenever
// D > P H^2 / (s (1 - 4.0001u)) + 3.0001u H, a threshold that grows with H. Taken at the largest value of a
// segment, widened by far more than the roundings of the threshold and of D (a few u), with P the smallest
// product of the chunk so far or of the seed pairs (products of real pairs, so at least the final minimum), a
// pair whose difference exceeds it has a product above the final minimum: it neither lowers the minimum nor
// ties it.
void passRange(const ConnectionValues& values, bool shuntFlag, const std::vector<double>& shunts,
               const std::vector<ShuntKind>& kinds, const std::vector<double>& seeds, const Segment* segments,
               int64_t begin, int64_t end, ShuntStep* steps) {
  std::vector<size_t> bounded;
  for (size_t j = 0; j < shunts.size(); ++j) {
    if (kinds[j] == ShuntKind::kZero) {
      steps[j] = ShuntStep{0.0, static_cast<int>(std::min<int64_t>(end - begin, kTieCountCap))};
    } else if (kinds[j] == ShuntKind::kSettled) {
      steps[j] = ShuntStep{0.0, kTieCountCap};
    } else if (kinds[j] == ShuntKind::kScanned) {
      steps[j] = stepRange(values, shuntFlag, shunts[j], begin, end);
    } else {
      steps[j] = ShuntStep{};
      bounded.push_back(j);
    }
  }
  if (bounded.empty()) return;
  const double* descending = values.descending();
  const int64_t size = values.size();
  // The pair of neighbour k stands at p = size - k: values descending[p] >= descending[p + 1].
  const int64_t first = size - end + 1;
  const int64_t last = size - begin + 1;
  auto take = [&](ShuntStep& step, double product) {
    if (product < step.passMinimum) {
      step.passMinimum = product;
      step.tieCount = 1;
    } else if (product == step.passMinimum && step.tieCount < kTieCountCap) {
      ++step.tieCount;
    }
  };
  double products[kSegment];
  for (int64_t segment = first; segment < last; segment += kSegment, ++segments) {
    double threshold = 0;
    for (size_t j : bounded) {
      const double s = shunts[j];
      const double bound = std::max(std::min(steps[j].passMinimum, seeds[j]), kSmallestBounded);
      const double h = segments->top + s;
      threshold = std::max(threshold, (bound * (h / s) * h + 4 * kUnitRoundoff * h) * (1 + 1e-9));
    }
    // The segment's smallest difference above the threshold: every difference is, so no pair is read.
    if (segments->smallestDifference > threshold) continue;
    const int64_t segmentEnd = std::min(segment + kSegment, last);
    const double* current = descending + segment;
    const int64_t length = segmentEnd - segment;
    int64_t candidates = 0;
    for (int64_t i = 0; i < length; ++i) candidates += current[i] - current[i + 1] <= threshold;
    if (candidates == 0) continue;
    if (candidates > kSegment / 8) {
      // Most pairs are candidates (equal or crowded values): all of them, as the scan computes them.
      for (size_t j : bounded) {
        const double shunt = shunts[j];
        for (int64_t i = 0; i < length; ++i) {
          const double value = current[i] + shunt;
          products[i] = (1 - (current[i + 1] + shunt) / value) * (shunt / value);
        }
        for (int64_t i = 0; i < length; ++i) take(steps[j], products[i]);
      }
    } else {
      for (int64_t i = 0; i < length; ++i) {
        if (!(current[i] - current[i + 1] <= threshold)) continue;
        for (size_t j : bounded) {
          const double shunt = shunts[j];
          const double value = current[i] + shunt;
          take(steps[j], (1 - (current[i + 1] + shunt) / value) * (shunt / value));
        }
      }
    }
    // Equal neighbours give a product of 0 at every shunt: once two have, the shunt is done.
    bounded.erase(std::remove_if(bounded.begin(), bounded.end(), [&](size_t j) { return settled(steps[j]); }),
                  bounded.end());
    if (bounded.empty()) return;
  }
}

// The smallest product of each bounded shunt over a sample of pairs (every stride-th, and the pairs of the
// largest and the smallest values, where monotone rows put their minimum): the bounds a chunk starts from, so
// that a chunk whose products fall along the scan does not compute every pair. A bounded shunt at which two
// of the strided pairs (distinct pairs) give a product of 0 becomes kSettled: its step is (0, two ties)
// whatever the other pairs give, as rows with equal connections have it at every shunt.
std::vector<double> seedBounds(const ConnectionValues& values, const std::vector<double>& shunts,
                               std::vector<ShuntKind>& kinds) {
  std::vector<double> seeds(shunts.size(), kRunningMinimumStart);
  std::vector<int> zeros(shunts.size(), 0);
  const double* descending = values.descending();
  const int64_t last = values.size();  // pairs stand at p = 1 .. size - 1
  const int64_t stride = std::max<int64_t>(1, last / kSeedPairs);
  auto seed = [&](int64_t p, bool strided) {
    for (size_t j = 0; j < shunts.size(); ++j) {
      if (kinds[j] != ShuntKind::kBounded) continue;
      const double shunt = shunts[j];
      const double value = descending[p] + shunt;
      const double product = (1 - (descending[p + 1] + shunt) / value) * (shunt / value);
      seeds[j] = std::min(seeds[j], product);
      if (strided && product == 0) ++zeros[j];
    }
  };
  for (int64_t p = 1; p < last; p += stride) seed(p, true);
  for (int64_t p = std::max<int64_t>(1, last - kSegment); p < last; ++p) seed(p, false);
  for (int64_t p = 1; p < std::min(last, 1 + kSegment); ++p) seed(p, false);
  for (size_t j = 0; j < shunts.size(); ++j)
    if (zeros[j] >= kTieCountCap) kinds[j] = ShuntKind::kSettled;
  return seeds;
}

// accuracyPassSteps with the segment summary of the table (built once per row when tables are bounded).
std::vector<ShuntStep> passSteps(const ConnectionValues& values, bool shuntFlag,
                                 const std::vector<double>& shunts, const std::vector<Segment>& summary,
                                 WorkPoll& poll) {
  const size_t count = shunts.size();
  std::vector<ShuntKind> kinds;
  for (double shunt : shunts) kinds.push_back(shuntKind(values, shuntFlag, shunt));
  std::vector<ShuntStep> steps(count);
  if (count == 0) return steps;
  const int64_t upper = values.size() - 1;
  if (upper < kBoundedPairs) {
    // Short rows: every pair, shunt by shunt; bounds and seeds would cost more than they save.
    poll(Progress{Progress::Stage::kAccuracy, shunts[0], 0, std::min<int64_t>(1, upper), upper + 1});
    for (size_t j = 0; j < count; ++j) steps[j] = stepRange(values, shuntFlag, shunts[j], 1, upper + 1);
    return steps;
  }
  const std::vector<double> seeds = seedBounds(values, shunts, kinds);
  if (upper <= kPassChunk) {
    poll(Progress{Progress::Stage::kAccuracy, shunts[0], 0, std::min<int64_t>(1, upper), upper + 1});
    passRange(values, shuntFlag, shunts, kinds, seeds, summary.data(), 1, upper + 1, steps.data());
    return steps;
  }
  const int64_t chunks = (upper + kPassChunk - 1) / kPassChunk;
  std::vector<ShuntStep> parts(static_cast<size_t>(chunks) * count);
  parallelChunks(
      chunks, poll.threads(),
      [&](int64_t c) {
        const int64_t begin = 1 + c * kPassChunk;
        passRange(values, shuntFlag, shunts, kinds, seeds, summary.data() + c * kSegmentsPerChunk, begin,
                  std::min(begin + kPassChunk, upper + 1), parts.data() + static_cast<size_t>(c) * count);
      },
      [&](int64_t done) {
        poll(Progress{Progress::Stage::kAccuracy, shunts[0], 0, std::min(1 + done * kPassChunk, upper),
                      upper + 1});
      });
  // Chunks combine in order, as those of one shunt step do.
  for (size_t j = 0; j < count; ++j) {
    ShuntStep& step = steps[j];
    for (int64_t c = 0; c < chunks; ++c) {
      const ShuntStep& part = parts[static_cast<size_t>(c) * count + j];
      if (part.passMinimum < step.passMinimum) {
        step = part;
      } else if (part.passMinimum == step.passMinimum) {
        step.tieCount = std::min(step.tieCount + part.tieCount, kTieCountCap);
      }
    }
  }
  return steps;
}

}  // namespace

std::vector<ShuntStep> accuracyPassSteps(const ConnectionValues& values, bool shuntFlag,
                                         const std::vector<double>& shunts, WorkPoll& poll) {
  const std::vector<Segment> summary =
      values.size() - 1 >= kBoundedPairs ? segmentSummary(values, poll) : std::vector<Segment>();
  return passSteps(values, shuntFlag, shunts, summary, poll);
}

double dE_Count(double dValue, bool bFrom_Step, const std::string& separator) {
  if (!bFrom_Step) {
    if (dValue == 0) return 1;
    std::string text = "0.";
    // The settings stop far below 400 places (run/run_settings.h); a longer text would only underflow.
    for (double i = 1; i <= dValue - 1 && i <= 400; ++i) text.push_back('0');
    text.push_back('1');
    double step = 0;
    std::from_chars(text.data(), text.data() + text.size(), step);
    return step;
  }
  std::string text = plainDecimalText(dValue, separator);
  int count = 0;
  for (char c : text) {
    if (c != '0' && c != ',') break;
    ++count;
  }
  return count - 1;
}

ShuntStep accuracyShuntStep(const ConnectionValues& values, bool shuntFlag, double shunt, WorkPoll& poll) {
  const int64_t upper = values.size() - 1;
  if (upper <= kStepChunk) {
    // One chunk, as chunkParts would run it, without its vector: short rows take a hundred steps each.
    poll(Progress{Progress::Stage::kAccuracy, shunt, 0, std::min<int64_t>(1, upper), upper + 1});
    return stepRange(values, shuntFlag, shunt, 1, upper + 1);
  }
  const std::vector<ShuntStep> parts = chunkParts<ShuntStep>(
      1, upper + 1, kStepChunk, poll.threads(),
      [&](int64_t begin, int64_t end) { return stepRange(values, shuntFlag, shunt, begin, end); },
      [&](int64_t done) {
        poll(Progress{Progress::Stage::kAccuracy, shunt, 0, std::min(1 + done * kStepChunk, upper),
                      upper + 1});
      });
  // Chunks combine in order into the minimum over all neighbours and the number of products equal to it.
  ShuntStep step;
  for (const ShuntStep& part : parts) {
    if (part.passMinimum < step.passMinimum) {
      step = part;
    } else if (part.passMinimum == step.passMinimum) {
      step.tieCount = std::min(step.tieCount + part.tieCount, kTieCountCap);
    }
  }
  return step;
}

namespace {

// The sweep pass from `start` to `end`, shunt by shunt: each shunt's step is one scan of the table. Short
// tables take this path, where a scan costs less than computing shunts past the pass's end would.
void passOneByOne(const ConnectionValues& values, bool shuntFlag, double start, double end, double step,
                  AccuracyResult& result, WorkPoll& poll) {
  for (double shunt = start; shunt <= end;) {
    poll(Progress{Progress::Stage::kEnumerate, shunt, step, 0, values.size()});
    // A shunt whose sum with a connection value does not fit is a failed computation: passed over.
    if (std::isfinite(values[values.size() - 1] + shunt)) {
      const ShuntStep found = accuracyShuntStep(values, shuntFlag, shunt, poll);
      result.lastShunt = shunt;
      if (found.tieCount <= 1) {
        if (result.measuringAccuracy > found.passMinimum) break;
        result.measuringAccuracy = found.passMinimum;
      }
    }
    const double next = shunt + step;
    if (next == shunt) break;  // a step too small to move the shunt ends the pass
    shunt = next;
  }
}

// The same pass with its shunts computed together, a group at a time, then taken in order as one by one: a
// pass ends at the first unique step product below the one before, so the rest of its group goes unused.
void passGrouped(const ConnectionValues& values, bool shuntFlag, double start, double end, double step,
                 const std::vector<Segment>& summary, AccuracyResult& result, WorkPoll& poll) {
  double shunt = start;
  bool more = shunt <= end;
  for (bool ended = false; more && !ended;) {
    std::vector<double> group;
    while (more && group.size() < kPassGroup) {
      group.push_back(shunt);
      const double next = shunt + step;
      if (next == shunt) {
        more = false;
      } else {
        shunt = next;
        more = shunt <= end;
      }
    }
    std::vector<double> computed;
    for (double g : group)
      if (std::isfinite(values[values.size() - 1] + g)) computed.push_back(g);
    const std::vector<ShuntStep> found = passSteps(values, shuntFlag, computed, summary, poll);
    size_t next = 0;
    for (double g : group) {
      poll(Progress{Progress::Stage::kEnumerate, g, step, 0, values.size()});
      if (!std::isfinite(values[values.size() - 1] + g)) continue;
      const ShuntStep& f = found[next++];
      result.lastShunt = g;
      if (f.tieCount <= 1) {
        if (result.measuringAccuracy > f.passMinimum) {
          ended = true;
          break;
        }
        result.measuringAccuracy = f.passMinimum;
      }
    }
  }
}

}  // namespace

AccuracyResult searchBestShunt(const ConnectionValues& values, const AccuracySettings& settings,
                               WorkPoll& poll) {
  double start = 0;
  double end = settings.shuntFlag ? settings.rowMaximum : 0;
  double step = settings.shuntFlag ? settings.rowMaximum / 10 : 1;
  const double finestStep = dE_Count(settings.shuntAccuracy, false);  // the search stops below it
  const bool grouped = values.size() - 1 >= kBoundedPairs;
  const std::vector<Segment> summary = grouped ? segmentSummary(values, poll) : std::vector<Segment>();
  AccuracyResult result;
  for (;;) {
    result = AccuracyResult{};
    if (grouped)
      passGrouped(values, settings.shuntFlag, start, end, step, summary, result, poll);
    else
      passOneByOne(values, settings.shuntFlag, start, end, step, result, poll);
    // A step of 0 cannot get finer; only a finest step that underflows to 0 would keep refining it.
    if (!(step >= finestStep) || step == 0) return result;
    start = result.lastShunt - 2 * step;
    if (start < 0) start = 0;
    end = result.lastShunt;
    step = (end - start) / 10;
  }
}

AccuracyFigures accuracyFigures(const AccuracyResult& result, const AccuracySettings& settings) {
  AccuracyFigures figures;
  const double accuracy = result.measuringAccuracy;
  figures.measuringAccuracy = accuracy;
  figures.minSupplyVoltage = roundHalfEven((1 / accuracy) / std::pow(10.0, settings.analyserAccuracy), 3);
  const double product = settings.supplyVoltage * accuracy;
  // A product beyond the range still needs a finite accuracy: the same logarithm taken in parts.
  figures.minAnalyserAccuracy =
      roundHalfEven(std::isinf(product) ? -(std::log10(settings.supplyVoltage) + std::log10(accuracy))
                                        : std::log10(1 / product),
                    3);
  figures.shunt = roundHalfEven(result.lastShunt, static_cast<int>(roundToWhole(settings.shuntAccuracy)));
  figures.suitable = !(figures.minSupplyVoltage > settings.supplyVoltage ||
                       figures.minAnalyserAccuracy > settings.analyserAccuracy);
  return figures;
}

}  // namespace tarvelin
