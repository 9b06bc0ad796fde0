// The level chart of one row: every connection's band of readings on the analyser's axis, the thresholds
// between neighbours and the tightest pair, drawn with QPainter for the window, SVG and PNG alike.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class QPainter;
class QRectF;
class QSize;

namespace tarvelin {

// The readings one connection can give, in volts.
struct LevelBand {
  uint32_t mask = 0;  // bit b: the resistor of column b + 1
  double lo = 0;
  double hi = 0;
};

// What the chart shows; filled from any source of bands (the tolerance analysis, a test).
struct LevelChart {
  // In ascending reading; lo and hi each ascend with it (both bounds fall as the connection's value grows).
  std::vector<LevelBand> bands;
  int64_t tightest = -1;  // the tightest pair is bands[tightest], bands[tightest + 1]; -1: none
  std::string title;      // first caption line, e.g. the row
  std::string subtitle;   // second caption line, e.g. the shunt and the tolerances
  std::string decimalSeparator = ",";
};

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

// The reading at pixel column `x` of a chart drawn into `area` showing `range` (for zooming around a point).
double readingAtX(const QRectF& area, const LevelRange& range, double x);

// Writes the chart of `range` to `path`, SVG or PNG by the file's extension (any letter case), `size` in
// pixels. The file is written whole or not at all; throws FailureError (kind kFile) when it cannot be, or
// when the extension is neither.
void saveLevelChart(const std::string& path, const LevelChart& chart, const LevelRange& range,
                    const QSize& size);

}  // namespace tarvelin
