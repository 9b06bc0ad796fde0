// The checker's level chart: the first row of a tolerance run that has a result, drawn as SVG or PNG.
#pragma once

#include <QGuiApplication>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "run/run_engine.h"

namespace tarvelin {

// Whether `path` names a file the chart can be written as (.svg or .png, any letter case).
bool isChartPath(const std::string& path);

// The application object the chart's fonts need, on the offscreen platform unless QT_QPA_PLATFORM says
// otherwise: the checker shows no window and runs without a display.
std::unique_ptr<QGuiApplication> chartApplication();

// Keeps the first row with a tolerance result and hands every row on to `next`.
class FirstRowChart : public RowObserver {
 public:
  FirstRowChart(const RunSettings& settings, RowObserver& next) : settings_(settings), next_(next) {}
  void rowResults(const RowResults& results) override;

  bool hasRow() const { return result_.has_value(); }
  // Writes the chart of that row, whole or not at all; throws FailureError (kind kFile).
  void write(const std::string& path) const;

 private:
  const RunSettings& settings_;
  RowObserver& next_;
  int row_ = 0;
  std::vector<double> values_;
  std::optional<ToleranceResult> result_;
};

}  // namespace tarvelin
