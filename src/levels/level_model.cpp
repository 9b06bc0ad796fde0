// The level chart's model: the bands of a row on the reading axis, their gaps and thresholds, the ranges
// shown and the smallest gap of each column of the margin view. Plain C++, apart from the painting and the
// chart files (level_chart.h).
#include "levels/level_model.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/adc_codes.h"
#include "analysis/conductors.h"
#include "check/parallel.h"
#include "check/work_poll.h"
#include "common/texts.h"

namespace tarvelin {

namespace {

// Pairs of the margin view scanned together on one thread: a few milliseconds of work.
constexpr int64_t kMarginChunk = int64_t{1} << 16;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

}  // namespace

double LevelChart::thresholdAfter(int64_t i) const {
  if (adcBits > 0) return adcThreshold(adcCode(hi(i), adcBits), adcCode(lo(i + 1), adcBits), adcBits);
  return (hi(i) + lo(i + 1)) / 2;
}

bool LevelChart::toldApartAfter(int64_t i) const {
  if (adcBits > 0) return adcCode(hi(i), adcBits) < adcCode(lo(i + 1), adcBits);
  return gapAfter(i) > 0;
}

double LevelChart::overlapFrom(int64_t i) const {
  return adcBits > 0 ? adcCode(lo(i + 1), adcBits) : lo(i + 1);
}

double LevelChart::overlapTo(int64_t i) const {
  return adcBits > 0 ? adcCode(hi(i), adcBits) + 1.0 : hi(i);
}

std::string LevelChart::conductorsOf(uint32_t mask) const {
  return mask == 0 && adcBits > 0 ? std::string(texts::kTableOpenState) : conductorNumbersText(mask);
}

int64_t LevelChart::firstReaching(double from) const {
  if (readings && !readings->boundsAscend())
    return inScale(kInfinity) < from ? size() : readings->firstReaching(from);
  // Both bounds ascend: bisection.
  int64_t a = 0, b = size();
  while (a < b) {
    const int64_t m = a + (b - a) / 2;
    if (hi(m) < from)
      a = m + 1;
    else
      b = m;
  }
  return a;
}

int64_t LevelChart::lastReaching(double to) const {
  if (readings && !readings->boundsAscend())
    return inScale(kInfinity) <= to ? size() - 1 : readings->lastReaching(to);
  int64_t a = 0, b = size();
  while (a < b) {
    const int64_t m = a + (b - a) / 2;
    if (!(to < lo(m)))
      a = m + 1;
    else
      b = m;
  }
  return a - 1;
}

std::vector<uint32_t> LevelChart::masks(const std::vector<int64_t>& indices) const {
  if (readings) return readings->masks(indices);
  std::vector<uint32_t> found;
  found.reserve(indices.size());
  for (int64_t i : indices) found.push_back(bands[static_cast<size_t>(i)].mask);
  return found;
}

LevelRange fullRange(const LevelChart& chart) {
  if (chart.size() == 0) return {};
  // Both bounds ascend with the bands, but where a path's ends let a band reach past its neighbours.
  const double lo = chart.readings ? chart.inScale(chart.readings->lowest()) : chart.lo(0);
  const double hi = chart.readings ? chart.inScale(chart.readings->highest()) : chart.hi(chart.size() - 1);
  const double pad = hi > lo ? (hi - lo) * 0.03 : std::max(0.5, std::fabs(lo) * 0.1);
  // The code axis ends at full scale, where the top code's step ends.
  if (inCodes(chart)) return {lo - pad, std::min(hi + pad, std::ldexp(1.0, chart.adcBits))};
  return {lo - pad, hi + pad};
}

MarginColumns marginColumns(const LevelChart& chart, const LevelRange& range, int columns,
                            const std::atomic<bool>* cancel) {
  MarginColumns found;
  columns = std::max(1, columns);
  found.gap.assign(static_cast<size_t>(columns), std::numeric_limits<double>::infinity());
  found.pair.assign(static_cast<size_t>(columns), -1);
  found.overlap.assign(static_cast<size_t>(columns), 0);
  const int64_t n = chart.size();
  if (n < 2 || !(range.to > range.from)) return found;
  const double scale = columns / (range.to - range.from);
  const bool codes = inCodes(chart);
  // The smallest gap of each column a chunk of pairs reaches, the first pair of it on ties.
  struct Column {
    int column;
    double gap;
    int64_t pair;
    bool overlap;
  };
  auto scan = [&](int64_t begin, int64_t end) {
    std::vector<Column> part;
    double below = chart.nominal(begin);  // nominal(i), carried from the step before
    for (int64_t i = begin; i < end; ++i) {
      const double above = chart.nominal(i + 1);
      const double x = (below + above) / 2;  // gapPosition(chart, i)
      below = above;
      if (x < range.from) continue;
      if (x > range.to) break;
      const int c = std::min(columns - 1, static_cast<int>((x - range.from) * scale));
      const double hi = chart.hi(i), lo = chart.lo(i + 1);
      const double gap = lo - hi;  // gapAfter(i)
      // In volts an overlap is a negative gap, the column's smallest; codes can overlap above 0 too (as
      // overlapAfter tells them).
      const bool overlap = codes ? adcCode(hi, chart.adcBits) >= adcCode(lo, chart.adcBits) : gap < 0;
      if (part.empty() || part.back().column != c) {
        part.push_back(Column{c, gap, i, overlap});
      } else {
        Column& at = part.back();
        if (gap < at.gap) {
          at.gap = gap;
          at.pair = i;
        }
        at.overlap = at.overlap || overlap;
      }
    }
    return part;
  };
  // Gap positions ascend with the bands: the visible ones are one index range from the first found by
  // bisection; a chunk past its end stops at its first pair. Parts combine in chunk order, so the result is
  // the one pass's for any number of threads.
  const int64_t first = std::max<int64_t>(0, firstNominalFrom(chart, range.from) - 1);
  const std::vector<std::vector<Column>> parts =
      chunkParts<std::vector<Column>>(first, n - 1, kMarginChunk, threadCount(0), scan, [cancel](int64_t) {
        if (cancel && cancel->load(std::memory_order_relaxed)) throw RunCancelled{};
      });
  for (const std::vector<Column>& part : parts) {
    for (const Column& column : part) {
      const size_t c = static_cast<size_t>(column.column);
      if (column.gap < found.gap[c]) {
        found.gap[c] = column.gap;
        found.pair[c] = column.pair;
      }
      if (column.overlap) found.overlap[c] = 1;
    }
  }
  return found;
}

LevelRange tightestRange(const LevelChart& chart) {
  if (chart.tightest < 0 || chart.tightest + 1 >= chart.size()) return fullRange(chart);
  const int64_t a = chart.tightest;
  // Where a path's bands pass their neighbours, either band may reach further than the other.
  const double from = std::min({chart.lo(a), chart.lo(a + 1), chart.nominal(a)}),
               to = std::max({chart.hi(a + 1), chart.hi(a), chart.nominal(a + 1)});
  const double span = std::max(to - from, 1e-12);
  return {from - span * 0.6, to + span * 0.6};
}

// The first band whose nominal reading is at least `reading` (nominal readings ascend with the bands).
int64_t firstNominalFrom(const LevelChart& chart, double reading) {
  int64_t a = 0, b = chart.size();
  while (a < b) {
    const int64_t m = a + (b - a) / 2;
    if (chart.nominal(m) < reading)
      a = m + 1;
    else
      b = m;
  }
  return a;
}

}  // namespace tarvelin
