// The checker's level chart: the first record of a tolerance run that has a result (session/run_outputs.h),
// drawn as SVG or PNG, in volts or, with --adc-bits, in the ADC's codes.
#pragma once

#include <QGuiApplication>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chart/level_chart.h"
#include "session/output_rows.h"

namespace tarvelin {

// Whether `path` names a file the chart can be written as (.svg or .png, any letter case).
bool isChartPath(const std::string& path);

// The application object the chart's fonts need, on the offscreen platform unless QT_QPA_PLATFORM says
// otherwise: the checker shows no window and runs without a display.
std::unique_ptr<QGuiApplication> chartApplication();

// How --plot draws: the view (by default levels for rows of up to kLevelViewValues values, margins for
// longer ones) and the picture's size.
struct PlotOptions {
  std::optional<ChartView> view;
  ChartSize size{1400, 560};
};
inline constexpr size_t kLevelViewValues = 10;

// Writes the chart of the first tolerance record, whole or not at all; throws FailureError (kind kFile),
// RunCancelled within a few milliseconds of `cancel` being set (the old file stays).
void writeFirstRowChart(const std::string& path, const ChartInput& input, const PlotOptions& options = {},
                        const std::atomic<bool>* cancel = nullptr);

}  // namespace tarvelin
