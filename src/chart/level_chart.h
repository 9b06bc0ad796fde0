// The level chart of one row: every connection's band of readings on the analyser's axis, the thresholds
// between neighbours and the tightest pair, drawn with QPainter for the window, SVG and PNG alike.
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "chart/row_readings.h"

class QPainter;
class QRectF;
class QSize;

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
  int64_t tightest = -1;  // the tightest pair is band tightest and tightest + 1; -1: none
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

// Bands whose pixel columns would be crowded are drawn aggregated: covered runs, overlap runs and threshold
// columns per pixel column instead of single bands, so the cost stays linear in the visible bands.
struct LevelDrawStats {
  int64_t visibleBands = 0;
  bool aggregated = false;
};

// Draws the chart into `area` of `painter` (fonts follow the painter's device resolution).
LevelDrawStats drawLevelChart(QPainter& painter, const QRectF& area, const LevelChart& chart,
                              const LevelRange& range);
// Either view; `selected` (a band, -1 for none) is marked by a line through the plot. Throws RunCancelled
// within a few milliseconds once `cancel` is set (the picture is then unfinished).
LevelDrawStats drawChart(QPainter& painter, const QRectF& area, const LevelChart& chart,
                         const LevelRange& range, ChartView view, int64_t selected = -1,
                         const std::atomic<bool>* cancel = nullptr);

// The reading at pixel column `x` of a chart drawn into `area` showing `range` (for zooming around a point).
double readingAtX(const QRectF& area, const LevelRange& range, double x, ChartView view = ChartView::kLevels);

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

// The band a pointer at (x, y) of a chart drawn into `area` names: in the level view the band of the nearest
// nominal reading, in the margin view the lower band of the column's smallest gap; -1 for none.
int64_t bandAt(const QRectF& area, const LevelChart& chart, const LevelRange& range, ChartView view,
               double x);

// A range around the tightest pair that shows both its bands and their gap; the whole range without one.
LevelRange tightestRange(const LevelChart& chart);

// One line about band i: its conductors, nominal reading, lo and hi, the threshold above it and the gap to
// the next band (with that band's conductors).
std::string bandDescription(const LevelChart& chart, int64_t i);

// A picture's size written WIDTHxHEIGHT (x, X, ×, or the Cyrillic х, Х), in kMinChartSize .. kMaxChartSize
// pixels; none otherwise.
struct ChartSize {
  int width = 0, height = 0;
};
inline constexpr ChartSize kMinChartSize{200, 150}, kMaxChartSize{8192, 8192};
bool parseChartSize(const std::string& text, ChartSize& size);

// Writes the chart of `range` to `path`, SVG or PNG by the file's extension (any letter case), `size` in
// pixels. The file is written whole or not at all; throws FailureError (kind kFile) when it cannot be, or
// when the extension is neither, and RunCancelled within a few milliseconds once `cancel` is set while it is
// drawn or written (the old file stays).
void saveLevelChart(const std::string& path, const LevelChart& chart, const LevelRange& range,
                    const QSize& size, ChartView view = ChartView::kLevels,
                    const std::atomic<bool>* cancel = nullptr);

}  // namespace tarvelin
