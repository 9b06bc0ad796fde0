// The margin search shared by the tolerance and the ADC code analyses (margin_search.h): margins of
// neighbour pairs over the ordered connection values, the best shunt by a logarithmic sweep and a
// golden-section refinement, and the shunts at which every pair is separated.
//
// Every figure comes from the model's formulas evaluated as written (see tolerance.h). The speed comes
// from knowing each pair's margin as a function of the shunt: m(x) = A x / (x + a) - B x / (x + b) - 2e
// has at most one turning point, so its least and greatest value over a shunt interval are found from the
// interval's ends and that point. Pairs whose least value over an interval exceeds the smallest greatest
// value of all pairs cannot be the row's margin anywhere in the interval, and only the others are scanned
// there. The same shape makes the set of shunts where a pair is separated an interval whose ends solve a
// quadratic, which decides quickly whether some shunt separates every pair at a given tolerance.
#include "analysis/margin_search.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <optional>

#include "check/parallel.h"

namespace tarvelin::margins {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The searched shunts: the connection values widened by this factor on both sides. Far outside them every
// reading crowds at 0 or at U and a positive margin only shrinks; a negative one tends to -2e as the shunt
// tends to 0 (every band then covers [-e, e]), which is no shunt worth reporting.
constexpr double kSweepWidening = 100;
// Sweep points per decade of shunt: fine enough that the sweep's best point lies next to the best shunt's
// hill even when the margin has several.
constexpr double kSweepPerDecade = 8;
// The refinement stops when the bracket's ends differ by this fraction of the shunt.
constexpr double kShuntPrecision = 1e-10;
// With e = 0 and tu > 0 a pair separates at every shunt below an end (none above), and the margin grows from
// 0 there; its top lies above this share of the lowest such end or of the smallest swept shunt.
constexpr double kBelowSeparated = 1e-3;
// Intervals of separated shunts are compared with this relative room: their ends solve quadratics, which
// lose up to half their digits where the two roots nearly meet.
constexpr double kIntervalSlack = 1e-6;

PairMinimum scanPairs(const Ends& ends, const Model& m, double shunt, int64_t begin, int64_t end) {
  PairMinimum found;
  double lo[kBlock + 1];
  double hi[kBlock];
  for (int64_t first = begin; first < end; first += kBlock) {
    const int64_t length = std::min(kBlock, end - first);
    const double* lower = ends.lower + first;
    const double* upper = ends.upper + first;
    for (int64_t j = 0; j < length; ++j) hi[j] = readingHi(m, shunt, lower[j]);
    for (int64_t j = 0; j < length; ++j) lo[j] = readingLo(m, shunt, upper[j + 1]);
    for (int64_t j = 0; j < length; ++j) {
      const double margin = lo[j] - hi[j];
      if (margin < found.margin) found = PairMinimum{margin, first + j};
    }
  }
  return found;
}

Progress scanProgress(double shunt, int64_t done, int64_t total) {
  return Progress{Progress::Stage::kTolerance, shunt, 0, std::min(done, total), total};
}

}  // namespace

// The row's margin at a shunt over all pairs.
PairMinimum rowMargin(const Ends& values, const Model& m, double shunt, WorkPoll& poll) {
  const int64_t pairs = values.size() - 1;
  const std::vector<PairMinimum> parts = chunkParts<PairMinimum>(
      1, pairs + 1, kScanChunk, poll.threads(),
      [&](int64_t begin, int64_t end) { return scanPairs(values, m, shunt, begin, end); },
      [&](int64_t done) { poll(scanProgress(shunt, done * kScanChunk, pairs)); });
  PairMinimum found;
  for (const PairMinimum& part : parts) takeSmaller(found, part);
  return found;
}

namespace {

MarginPair scanTwoMargins(const Ends& ends, const Model& m, double shunt, int64_t begin, int64_t end) {
  MarginPair found;
  const Model exact = [&] {
    Model e0 = m;
    e0.e = 0;
    return e0;
  }();
  double lo[kBlock + 1];
  double hi[kBlock];
  for (int64_t first = begin; first < end; first += kBlock) {
    const int64_t length = std::min(kBlock, end - first);
    const double* lower = ends.lower + first;
    const double* upper = ends.upper + first;
    for (int64_t j = 0; j < length; ++j) hi[j] = readingHi(exact, shunt, lower[j]);
    for (int64_t j = 0; j < length; ++j) lo[j] = readingLo(exact, shunt, upper[j + 1]);
    for (int64_t j = 0; j < length; ++j) {
      // readingLo(m) = lo - e and readingHi(m) = hi + e, as the bounds are written.
      const double margin = (lo[j] - m.e) - (hi[j] + m.e);
      if (margin < found.withError.margin) found.withError = PairMinimum{margin, first + j};
      const double errorFree = (lo[j] - exact.e) - (hi[j] + exact.e);
      if (errorFree < found.errorFree.margin) found.errorFree = PairMinimum{errorFree, first + j};
    }
  }
  return found;
}

}  // namespace

MarginPair rowMargins(const Ends& values, const Model& m, double shunt, WorkPoll& poll) {
  const int64_t pairs = values.size() - 1;
  const std::vector<MarginPair> parts = chunkParts<MarginPair>(
      1, pairs + 1, kScanChunk, poll.threads(),
      [&](int64_t begin, int64_t end) { return scanTwoMargins(values, m, shunt, begin, end); },
      [&](int64_t done) { poll(scanProgress(shunt, done * kScanChunk, pairs)); });
  MarginPair found;
  for (const MarginPair& part : parts) {
    takeSmaller(found.withError, part.withError);
    takeSmaller(found.errorFree, part.errorFree);
  }
  return found;
}

namespace {

// The row's margin at a shunt over all pairs, with the smallest margin of each chunk of pairs: the pairs
// that are tight somewhere in their chunk, which bound the row's margin at other shunts too.
std::vector<PairMinimum> chunkMargins(const Ends& values, const Model& m, double shunt, WorkPoll& poll) {
  const int64_t pairs = values.size() - 1;
  return chunkParts<PairMinimum>(
      1, pairs + 1, kScanChunk, poll.threads(),
      [&](int64_t begin, int64_t end) { return scanPairs(values, m, shunt, begin, end); },
      [&](int64_t done) { poll(scanProgress(shunt, done * kScanChunk, pairs)); });
}

// The smallest margin over the listed pairs only.
PairMinimum listMargin(const Ends& values, const Model& m, double shunt, const PairList& list,
                       WorkPoll& poll) {
  const std::vector<PairMinimum> parts = chunkParts<PairMinimum>(
      0, static_cast<int64_t>(list.size()), kScanChunk, poll.threads(),
      [&](int64_t begin, int64_t end) {
        PairMinimum found;
        for (int64_t t = begin; t < end; ++t) {
          const int64_t i = list[static_cast<size_t>(t)];
          takeSmaller(found, PairMinimum{pairMargin(m, shunt, values.lower[i], values.upper[i + 1]), i});
        }
        return found;
      },
      [&](int64_t done) { poll(scanProgress(shunt, done * kScanChunk, static_cast<int64_t>(list.size()))); });
  PairMinimum found;
  for (const PairMinimum& part : parts) takeSmaller(found, part);
  return found;
}

// The least and greatest margin of a pair over the shunts [x1, x2], widened by the model's slack.
struct Range {
  double least, greatest;
};

Range pairRange(const Model& m, double x1, double x2, double high, double low) {
  double f1 = pairMargin(m, x1, high, low);
  double f2 = pairMargin(m, x2, high, low);
  double least = std::min(f1, f2);
  double greatest = std::max(f1, f2);
  // m(x) = A x / (x + a) - B x / (x + b) - 2e turns where (x + b) / (x + a) = sqrt(B b / (A a)).
  const double a = low * m.rLo / m.sLo;
  const double b = high * m.rHi / m.sHi;
  const double r = std::sqrt((m.uHi * b) / (m.uLo * a));
  if (r != 1) {
    const double turn = (r * a - b) / (1 - r);
    if (turn > x1 && turn < x2) {
      const double f = pairMargin(m, turn, high, low);
      least = std::min(least, f);
      greatest = std::max(greatest, f);
    }
  }
  return Range{least - m.slack, greatest + m.slack};
}

// The candidate pass over every pair passes a pair over only when the sign of its margin's slope at an end
// is certain beyond this share (the test rounds like any product), and when its least margin at the ends,
// tested without division, lies above the ceiling by this many slacks (and as many of the reading error's):
// that figure and a turning point computed near an end each round by a few units of the last place.
constexpr double kShapeRoom = 1e-9;
constexpr double kRejectRoom = 8;

// The pairs of `from` (all pairs when null) that can be the row's margin somewhere in [x1, x2]. `seed` is
// a pair whose greatest margin there starts the ceiling, so that few pairs are kept on the way.
PairList candidates(const Ends& values, const Model& m, double x1, double x2, const PairList* from,
                    int64_t seed, WorkPoll& poll) {
  const int64_t count = from ? static_cast<int64_t>(from->size()) : values.size() - 1;
  const double start = pairRange(m, x1, x2, values.lower[seed], values.upper[seed + 1]).greatest;
  struct Part {
    double ceiling;  // the smallest greatest margin of the chunk
    PairList kept;   // pairs whose least margin was at most the chunk's ceiling when met
    std::vector<double> least;
  };
  std::vector<Part> parts = chunkParts<Part>(
      0, count, kScanChunk, poll.threads(),
      [&](int64_t begin, int64_t end) {
        Part part{start, {}, {}};
        auto take = [&](int64_t i) {
          const Range range = pairRange(m, x1, x2, values.lower[i], values.upper[i + 1]);
          part.ceiling = std::min(part.ceiling, range.greatest);
          if (range.least <= part.ceiling) {
            part.kept.push_back(static_cast<uint32_t>(i));
            part.least.push_back(range.least);
          }
        };
        if (from) {
          for (int64_t t = begin; t < end; ++t) take((*from)[static_cast<size_t>(t)]);
          return part;
        }
        // Over every pair, most pairs are far from the ceiling over the whole interval, and a pair is passed
        // over when its margins at the interval's ends show that pairRange would neither keep it nor lower
        // the ceiling. With a = low rLo / sLo and b = high rHi / sHi the margin reads
        // m(x) = x (uLo (x + b) - uHi (x + a)) / D(x) - 2e, D(x) = (x + a)(x + b) > 0, so m(x) > c reads
        // x (uLo (x + b) - uHi (x + a)) > (c + 2e) D(x): no division, within a few units of the last place of
        // U of pairMargin's figure, per block so that the compiler vectorises it. The least margin is that of
        // the ends unless the margin falls and then rises inside the interval; the slope has the sign of
        // uLo a (x + b)^2 - uHi b (x + a)^2, which changes at most once, so it does not when the slope is
        // positive at x1 or negative at x2, tested with room as the test rounds like any product. A pair
        // whose least margin at the ends lies above the ceiling (as it was when the block began: it only
        // falls) by the room is then not kept, and its greatest margin, no smaller, leaves the ceiling as it
        // is. The room also covers a turning point computed where the margin does not fall below the ends but
        // for rounding.
        const double aScale = m.rLo / m.sLo;
        const double bScale = m.rHi / m.sHi;
        const double rising = 1 + kShapeRoom;
        const double room = kRejectRoom * (m.slack + kMarginSlack * std::fabs(m.e));
        const double spread = m.uLo - m.uHi;
        // Per pair, by how much its margins at the ends clear the ceiling and its slope shows no bottom
        // inside; a difference of two doubles is positive exactly when the first is the larger.
        double clear[kBlock];
        double shape[kBlock];
        for (int64_t first = begin + 1; first < end + 1; first += kBlock) {
          const int64_t length = std::min(kBlock, end + 1 - first);
          const double* lower = values.lower + first;
          const double* upper = values.upper + first;
          // The least margin at the ends, less the slack, must exceed ceiling + room.
          const double above = part.ceiling + room + m.slack + 2 * m.e;
          for (int64_t j = 0; j < length; ++j) {
            const double a = upper[j + 1] * aScale;
            const double b = lower[j] * bScale;
            const double lowSide = m.uLo * a;
            const double highSide = m.uHi * b;
            const double offset = m.uLo * b - m.uHi * a;
            const double clear1 = x1 * (spread * x1 + offset) - above * ((x1 + a) * (x1 + b));
            const double clear2 = x2 * (spread * x2 + offset) - above * ((x2 + a) * (x2 + b));
            const double rises = (x1 + b) * (x1 + b) * lowSide - (x1 + a) * (x1 + a) * highSide * rising;
            const double falls = (x2 + a) * (x2 + a) * highSide - (x2 + b) * (x2 + b) * lowSide * rising;
            clear[j] = std::min(clear1, clear2);
            shape[j] = std::max(rises, falls);
          }
          for (int64_t j = 0; j < length; ++j)
            if (!(clear[j] > 0 && shape[j] > 0)) take(first + j);
        }
        return part;
      },
      [&](int64_t done) { poll(scanProgress(x1, done * kScanChunk, count)); });
  double ceiling = start;
  for (const Part& part : parts) ceiling = std::min(ceiling, part.ceiling);
  PairList list;
  for (const Part& part : parts)
    for (size_t t = 0; t < part.kept.size(); ++t)
      if (part.least[t] <= ceiling) list.push_back(part.kept[t]);
  return list;
}

}  // namespace

ShuntInterval searchedShunts(const Ends& values) {
  return ShuntInterval{values[0] / kSweepWidening, values[values.size() - 1] * kSweepWidening};
}

namespace {

// Golden-section steps on the log-shunt bracket [left, right], where the margin has one hill, scanning only
// the pairs of `list` that can decide the margin there; `best` holds the best shunt met, its pair a pair
// whose margin is small in the bracket.
void goldenSection(const Ends& values, const Model& m, double left, double right, Best& best,
                   WorkPoll& poll) {
  PairList list = candidates(values, m, std::exp(left), std::exp(right), nullptr, best.margin.pair, poll);
  double filteredWidth = right - left;
  auto evaluate = [&](double logShunt) {
    const double shunt = std::exp(logShunt);
    const PairMinimum found = listMargin(values, m, shunt, list, poll);
    if (found.margin > best.margin.margin) best = Best{shunt, found};
    return found.margin;
  };
  const double ratio = (std::sqrt(5.0) - 1) / 2;
  double c = right - ratio * (right - left);
  double d = left + ratio * (right - left);
  double fc = evaluate(c);
  double fd = evaluate(d);
  while (right - left > kShuntPrecision) {
    if (fc >= fd) {
      right = d;
      d = c;
      fd = fc;
      c = right - ratio * (right - left);
      fc = evaluate(c);
    } else {
      left = c;
      c = d;
      fc = fd;
      d = left + ratio * (right - left);
      fd = evaluate(d);
    }
    // The bounds tighten with the bracket: a narrower one lets fewer pairs through.
    if (right - left < filteredWidth / 16) {
      list = candidates(values, m, std::exp(left), std::exp(right), &list, best.margin.pair, poll);
      filteredWidth = right - left;
    }
  }
}

// The row's margin at each sweep point that can be the best one; a point left out has a margin below that
// of some point computed. A short row (its pairs in the cache) is scanned at every point. Otherwise the
// row's margin at a point is at most the margin of any pair there: the pairs that were tightest in each
// chunk at the points computed so far bound every other point, and only a point whose bound reaches the
// largest margin computed can still be the best. Points are computed from the greatest bound down (the
// middle first), so most of the sweep is never scanned.
std::vector<std::optional<PairMinimum>> sweepMargins(const Ends& values, const Model& m,
                                                     const std::vector<double>& shunts, WorkPoll& poll) {
  const int64_t pairs = values.size() - 1;
  const size_t points = shunts.size();
  std::vector<std::optional<PairMinimum>> exact(points);
  if (pairs <= kScanChunk) {
    for (size_t p = 0; p < points; ++p) exact[p] = scanPairs(values, m, shunts[p], 1, pairs + 1);
    poll(scanProgress(shunts.front(), pairs, pairs));
    return exact;
  }
  std::vector<double> bound(points, kInfinity);
  double largest = -kInfinity;
  for (size_t next = (points - 1) / 2; next < points;) {
    const std::vector<PairMinimum> parts = chunkMargins(values, m, shunts[next], poll);
    PairMinimum found;
    for (const PairMinimum& part : parts) takeSmaller(found, part);
    exact[next] = found;
    largest = std::max(largest, found.margin);
    for (const PairMinimum& part : parts) {
      const double high = values.lower[part.pair];
      const double low = values.upper[part.pair + 1];
      for (size_t p = 0; p < points; ++p) bound[p] = std::min(bound[p], pairMargin(m, shunts[p], high, low));
    }
    next = points;
    for (size_t p = 0; p < points; ++p)
      if (!exact[p] && bound[p] >= largest && (next == points || bound[p] > bound[next])) next = p;
  }
  return exact;
}

// The shunt of the largest margin within the searched shunts: a logarithmic sweep over the connection values
// widened on both sides, then golden-section steps on the two sweep intervals around its best point. The
// margin is the smallest of functions with one hill each, so it has one hill wherever it can be positive,
// and the refinement finds its top to kShuntPrecision. `atEnd` tells whether the best point was an end.
Best sweptBest(const Ends& values, const Model& m, bool& atEnd, WorkPoll& poll) {
  const ShuntInterval searched = searchedShunts(values);
  const double low = std::log(searched.lo);
  const double high = std::log(searched.hi);
  const int points = static_cast<int>(std::ceil((high - low) / std::log(10.0) * kSweepPerDecade)) + 1;
  const double step = (high - low) / (points - 1);
  std::vector<double> shunts;
  for (int p = 0; p < points; ++p) shunts.push_back(std::exp(low + step * p));
  const std::vector<std::optional<PairMinimum>> margins = sweepMargins(values, m, shunts, poll);
  // The first point of the largest margin, as a scan of every point in order finds it.
  int bestPoint = -1;
  Best best;
  for (int p = 0; p < points; ++p) {
    const std::optional<PairMinimum>& margin = margins[static_cast<size_t>(p)];
    if (margin && (bestPoint < 0 || margin->margin > best.margin.margin)) {
      best = Best{shunts[static_cast<size_t>(p)], *margin};
      bestPoint = p;
    }
  }
  atEnd = bestPoint == 0 || bestPoint == points - 1;
  goldenSection(values, m, low + step * std::max(0, bestPoint - 1),
                low + step * std::min(points - 1, bestPoint + 1), best, poll);
  return best;
}

// Multiplied by its positive denominators, m(x) > 0 reads a2 x^2 + a1 x + a0 > 0 with a2, a0 <= 0; the
// shunt is measured in units of the pair's smaller value to keep the coefficients near 1. `ratio` is
// high / low, which the closest-pair scan shares.
ShuntInterval separatedShuntsOfRatio(const Model& m, double ratio, double low) {
  const double a = m.rLo / m.sLo;
  const double b = ratio * m.rHi / m.sHi;
  const double a2 = m.uLo - m.uHi - 2 * m.e;
  const double a1 = m.uLo * b - m.uHi * a - 2 * m.e * (a + b);
  const double a0 = -2 * m.e * a * b;
  if (!(a1 > 0)) return ShuntInterval{kInfinity, 0};
  if (a2 == 0) return ShuntInterval{0, kInfinity};
  const double discriminant = a1 * a1 - 4 * a2 * a0;
  if (!(discriminant > 0)) return ShuntInterval{kInfinity, 0};
  const double q = -(a1 + std::sqrt(discriminant)) / 2;
  return ShuntInterval{a0 / q * low, q / a2 * low};
}

// The shunts at which pair (high, low) is separated.
ShuntInterval separatedShunts(const Model& m, double high, double low) {
  return separatedShuntsOfRatio(m, high / low, low);
}

}  // namespace

// The shunts at which every listed pair (all when null) is separated, within `within`.
ShuntInterval separatedByAll(const Ends& values, const Model& m, const PairList* list, ShuntInterval within,
                             WorkPoll& poll) {
  const int64_t count = list ? static_cast<int64_t>(list->size()) : values.size() - 1;
  const std::vector<ShuntInterval> parts = chunkParts<ShuntInterval>(
      0, count, kScanChunk, poll.threads(),
      [&](int64_t begin, int64_t end) {
        ShuntInterval common{0, kInfinity};
        for (int64_t t = begin; t < end; ++t) {
          const int64_t i = list ? (*list)[static_cast<size_t>(t)] : t + 1;
          const ShuntInterval pair = separatedShunts(m, values.lower[i], values.upper[i + 1]);
          common = meet(common, pair);
        }
        return common;
      },
      [&](int64_t done) { poll(scanProgress(0, done * kScanChunk, count)); });
  for (const ShuntInterval& part : parts) {
    within = meet(within, part);
  }
  return within;
}

Separation separationOfAll(const Ends& values, const Model& m, bool withClosest, WorkPoll& poll) {
  const int64_t pairs = values.size() - 1;
  struct Part {
    ShuntInterval common{0, kInfinity};
    PairRatio closest;
  };
  std::atomic<bool> none{false};
  const std::vector<Part> parts = chunkParts<Part>(
      1, pairs + 1, kScanChunk, poll.threads(),
      [&](int64_t begin, int64_t end) {
        Part part;
        for (int64_t first = begin; first < end && !none.load(std::memory_order_relaxed); first += kBlock) {
          const int64_t last = std::min(first + kBlock, end);
          for (int64_t i = first; i < last; ++i) {
            const double ratio = values.lower[i] / values.upper[i + 1];
            if (withClosest) takeSmaller(part.closest, PairRatio{ratio, i});
            const ShuntInterval pair = separatedShuntsOfRatio(m, ratio, values.upper[i + 1]);
            part.common = meet(part.common, pair);
          }
          // The common shunts only shrink: once empty, the row's are.
          if (!(part.common.lo < part.common.hi)) none.store(true, std::memory_order_relaxed);
        }
        return part;
      },
      [&](int64_t done) { poll(scanProgress(0, done * kScanChunk, pairs)); });
  Separation found;
  if (none.load()) return found;
  ShuntInterval common = kEveryShunt;
  for (const Part& part : parts) {
    common = meet(common, part.common);
    takeSmaller(found.closest, part.closest);
  }
  if (common.lo < common.hi) found.common = common;
  return found;
}

// The shunt of the largest margin among those that separate every pair, wherever they lie; none when no
// shunt does. The margin is positive, so it has one hill there: on a bounded interval the golden section
// finds it; at every shunt (e = 0, tu = 0) the sweep does.
std::optional<Best> bestSeparated(const Ends& values, const Model& m, WorkPoll& poll) {
  const std::optional<ShuntInterval> separated = separationOfAll(values, m, false, poll).common;
  if (!separated) return std::nullopt;
  const ShuntInterval common = *separated;
  if (!std::isfinite(common.hi)) {
    bool atEnd = false;
    return sweptBest(values, m, atEnd, poll);
  }
  const double lo =
      common.lo > 0 ? common.lo : std::min(searchedShunts(values).lo, common.hi) * kBelowSeparated;
  const double left = std::log(lo);
  const double right = std::log(common.hi);
  const double middle = std::exp(left + (right - left) / 2);
  Best best{middle, rowMargin(values, m, middle, poll)};
  goldenSection(values, m, left, right, best, poll);
  return best;
}

// The shunt of the largest margin: the sweep's, unless the shunts that separate every pair lie (partly)
// outside the swept ones, as with e = 0 and tu > 0 (separated below an end that can be tiny).
Best bestShunt(const Ends& values, const Model& m, WorkPoll& poll) {
  bool atEnd = false;
  Best best = sweptBest(values, m, atEnd, poll);
  if (atEnd || !(best.margin.margin > 0)) {
    const std::optional<Best> separated = bestSeparated(values, m, poll);
    if (separated && separated->margin.margin > best.margin.margin) best = *separated;
  }
  return best;
}

// The pairs of `from` (all when null) whose separated shunts at `model` do not cover `common` with room.
PairList uncovering(const Ends& values, const Model& m, const PairList* from, ShuntInterval common,
                    WorkPoll& poll) {
  const int64_t count = from ? static_cast<int64_t>(from->size()) : values.size() - 1;
  const double lo = common.lo * (1 - kIntervalSlack);
  const double hi = common.hi * (1 + kIntervalSlack);
  const std::vector<PairList> parts = chunkParts<PairList>(
      0, count, kScanChunk, poll.threads(),
      [&](int64_t begin, int64_t end) {
        PairList kept;
        for (int64_t t = begin; t < end; ++t) {
          const int64_t i = from ? (*from)[static_cast<size_t>(t)] : t + 1;
          const ShuntInterval pair = separatedShunts(m, values.lower[i], values.upper[i + 1]);
          if (!(pair.lo <= lo && pair.hi >= hi)) kept.push_back(static_cast<uint32_t>(i));
        }
        return kept;
      },
      [&](int64_t done) { poll(scanProgress(0, done * kScanChunk, count)); });
  PairList list;
  for (const PairList& part : parts) list.insert(list.end(), part.begin(), part.end());
  return list;
}

// The smallest ratio of neighbour values' larger to smaller (the pair closest in value) and its pair.
PairRatio closestPair(const Ends& values, WorkPoll& poll) {
  const double* d = values.middle;
  const int64_t pairs = values.size() - 1;
  const std::vector<PairRatio> parts = chunkParts<PairRatio>(
      1, pairs + 1, kScanChunk, poll.threads(),
      [&](int64_t begin, int64_t end) {
        PairRatio found;
        // No ratio is below 1 and ties keep the first pair, so the chunk's first ratio of 1 is its result.
        for (int64_t first = begin; first < end && found.ratio != 1; first += kBlock) {
          const int64_t last = std::min(first + kBlock, end);
          for (int64_t i = first; i < last; ++i) takeSmaller(found, PairRatio{d[i] / d[i + 1], i});
        }
        return found;
      },
      [&](int64_t done) { poll(scanProgress(0, done * kScanChunk, pairs)); });
  PairRatio found;
  for (const PairRatio& part : parts) takeSmaller(found, part);
  return found;
}

// The decimal places of a tolerance (fraction) shown near x > 0: 3 significant digits of the percent or
// 0.001 %, whichever is finer.
int tolerancePlaces(double x) {
  int exponent = static_cast<int>(std::floor(std::log10(x)));
  if (std::pow(10.0, exponent + 1) <= x) {
    ++exponent;
  } else if (std::pow(10.0, exponent) > x) {
    --exponent;
  }
  return std::max(5, 2 - exponent);
}

// The largest shown tolerance at most x (0 for x <= 0), and the step it is shown in.
double shownBelow(double x) {
  if (!(x > 0)) return 0;
  const double scale = std::pow(10.0, tolerancePlaces(x));
  return std::floor(x * scale) / scale;
}
double shownStep(double x) {
  return std::pow(10.0, -tolerancePlaces(x));
}

// A shunt inside the shunts `common` that separate every pair: the middle on the log scale when both ends
// are finite and positive, half the upper end when they reach down to 0 (e = 0), and the connections'
// middle when every shunt separates.
double insideShunt(const Ends& values, ShuntInterval common) {
  if (!std::isfinite(common.hi)) return middleShunt(values);
  if (!(common.lo > 0)) return common.hi / 2;
  return std::sqrt(common.lo) * std::sqrt(common.hi);
}

double middleShunt(const Ends& values) {
  return std::sqrt(values[0]) * std::sqrt(values[values.size() - 1]);
}

}  // namespace tarvelin::margins
