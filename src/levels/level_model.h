// The level chart's model: what one row's chart shows (every connection's band of readings on the analyser's
// axis, the gaps and thresholds between neighbours, the tightest pair), the range of readings shown, and the
// smallest gap per column of the margin view. Plain C++: the painting and the files are level_chart.h's.
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "levels/row_readings.h"

namespace tarvelin {

// The readings one connection can give, in volts (or continuous ADC codes).
struct LevelBand {
  uint32_t mask = 0;  // bit b: the resistor of column b + 1
  double lo = 0;
  double hi = 0;
};

// What the chart shows; filled from any source of bands (the tolerance analysis, a test).
struct LevelChart {
  // In ascending reading; lo and hi each ascend with it (both bounds fall as the connection's value grows).
  // Explicit bands (tests, short rows) or, when `readings` is set, bands computed from a row's ordered
  // values.
  std::vector<LevelBand> bands;
  std::shared_ptr<const RowReadings> readings;
  // The tightest pair as a position in this chart's own list: bands tightest and tightest + 1; -1: none. Not
  // a form of the pair of its own: the analyses name the pair by its connections (TightestPair), which the
  // chart's source turns into this position once (naming the two bands, as equal values are told apart by
  // their masks alone), and the chart draws and the window selects by position.
  int64_t tightest = -1;
  // Volts, drawn as a line in the margin view; below 0 (or 0 with the ADC): none. With the ADC: its error E
  // in LSB.
  double largestAnalyserError = -1;
  // The readings are the continuous codes of an ADC of this many bits (1 … 32): gaps in LSB, integer
  // thresholds, neighbours told apart by their codes, the open state as band 0 (mask 0). 0: volts.
  int adcBits = 0;
  std::string title;     // first caption line, e.g. the row
  std::string subtitle;  // second caption line, e.g. the shunt and the tolerances
  std::string decimalSeparator = ",";

  int64_t size() const { return readings ? readings->size() : static_cast<int64_t>(bands.size()); }
  // In codes, bounds are clamped at full scale (2^N - 1) as the codes are.
  double lo(int64_t i) const {
    return inScale(readings ? readings->lo(i) : bands[static_cast<size_t>(i)].lo);
  }
  double hi(int64_t i) const {
    return inScale(readings ? readings->hi(i) : bands[static_cast<size_t>(i)].hi);
  }
  double inScale(double x) const { return adcBits > 0 ? std::min(x, std::ldexp(1.0, adcBits) - 1) : x; }
  // The nominal reading: the model's, or the middle of an explicit band.
  double nominal(int64_t i) const { return readings ? readings->reading(i) : (lo(i) + hi(i)) / 2; }
  std::vector<uint32_t> masks(const std::vector<int64_t>& indices) const;
  uint32_t mask(int64_t i) const { return masks({i})[0]; }
  // The gap from band i to band i + 1 (negative: they overlap) and the threshold between them: in volts the
  // middle of the gap, with the ADC the integer code from which on a reading is band i + 1.
  double gapAfter(int64_t i) const { return lo(i + 1) - hi(i); }
  double thresholdAfter(int64_t i) const;
  // Whether bands i and i + 1 are told apart: a positive gap; with the ADC, the upper code of band i below
  // the lower code of band i + 1.
  bool toldApartAfter(int64_t i) const;
  // Whether they overlap: a negative gap; with the ADC, not told apart. The readings both give lie in
  // [overlapFrom, overlapTo] (with the ADC, the codes they share, code c standing for [c, c + 1)).
  bool overlapAfter(int64_t i) const { return adcBits > 0 ? !toldApartAfter(i) : gapAfter(i) < 0; }
  double overlapFrom(int64_t i) const;
  double overlapTo(int64_t i) const;
  // The first band whose upper bound is at least `from`, and the last whose lower bound is at most `to`
  // (size() and -1 for none): every band that reaches into [from, to] lies between them.
  int64_t firstReaching(double from) const;
  int64_t lastReaching(double to) const;
  // The name of band i's conductors: their numbers, with the ADC "нет соединения" for the open state.
  std::string conductorsOf(uint32_t mask) const;
};

// The two pictures of a chart: every band on the reading axis, or the gap from each band to the next
// over the nominal reading (dips are the tight places).
enum class ChartView { kLevels, kMargins };

// The visible part of the reading axis, volts; from < to.
struct LevelRange {
  double from = 0;
  double to = 1;
};

// The range that shows every band with a small margin on both sides.
LevelRange fullRange(const LevelChart& chart);

// The smallest gap over each of `columns` pixel columns of the margin view showing `range`, in one pass over
// the visible gaps (gap i stands at the middle of the nominal readings of bands i and i + 1).
struct MarginColumns {
  std::vector<double> gap;    // +infinity where no gap falls into the column
  std::vector<int64_t> pair;  // the band below the smallest gap; -1 where none
  std::vector<char> overlap;  // whether any pair of the column overlaps (LevelChart::overlapAfter)
};
// Throws RunCancelled once `cancel` is set.
MarginColumns marginColumns(const LevelChart& chart, const LevelRange& range, int columns,
                            const std::atomic<bool>* cancel = nullptr);

// A range around the tightest pair that shows both its bands and their gap; the whole range without one.
LevelRange tightestRange(const LevelChart& chart);

// The first band whose nominal reading is at least `reading` (nominal readings ascend with the bands).
int64_t firstNominalFrom(const LevelChart& chart, double reading);

// Whether the chart's readings are an ADC's codes.
inline bool inCodes(const LevelChart& chart) {
  return chart.adcBits > 0;
}

}  // namespace tarvelin
