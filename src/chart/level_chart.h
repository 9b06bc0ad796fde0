// The level chart of one row (its model in level_model.h) drawn with QPainter for the window, SVG and PNG
// alike, and its files.
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "levels/level_model.h"

class QPainter;
class QRectF;
class QSize;

namespace tarvelin {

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

// The band a pointer at (x, y) of a chart drawn into `area` names: in the level view the band of the nearest
// nominal reading, in the margin view the lower band of the column's smallest gap; -1 for none.
int64_t bandAt(const QRectF& area, const LevelChart& chart, const LevelRange& range, ChartView view,
               double x);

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
