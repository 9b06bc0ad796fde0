// The level chart of a row from its tolerance analysis.
#include "chart/tolerance_chart.h"

#include <memory>

#include "analysis/result_lines.h"
#include "chart/chart_texts.h"
#include "common/number_text.h"

namespace tarvelin {

namespace {

namespace ct = chart_texts;

std::string percent(double fraction, const std::string& separator) {
  return numberText(fraction * 100, separator) + " %";
}

}  // namespace

LevelChart toleranceChart(int row, const std::vector<double>& values, const ToleranceSettings& tolerances,
                          const ToleranceResult& result, const std::string& separator) {
  LevelChart chart;
  chart.decimalSeparator = separator;
  auto readings = std::make_shared<RowReadings>(values, tolerances, result.shunt);
  // The analysis' pair: the last band of the larger connection's value, followed by the smaller one (the
  // first of its value when both are equal).
  const bool equal = readings->valueOf(result.tightest.larger) == readings->valueOf(result.tightest.smaller);
  const int64_t larger = readings->bandOf(result.tightest.larger, equal);
  if (larger >= 0 && larger + 1 < readings->size() &&
      readings->resistance(larger + 1) == readings->valueOf(result.tightest.smaller)) {
    chart.tightest = larger;
    readings->name(larger, result.tightest.larger);
    readings->name(larger + 1, result.tightest.smaller);
  }
  chart.readings = std::move(readings);
  chart.largestAnalyserError = result.maxAnalyserError;
  chart.title = std::string(ct::kChartRow) + std::to_string(row) + ":";
  for (double value : values) chart.title += " " + numberText(value, separator);
  chart.subtitle = std::string(ct::kChartShunt) +
                   toleranceShuntText(result.shunt, tolerances.fixedShunt.has_value(), separator) +
                   ct::kChartResistors + percent(tolerances.resistorTolerance, separator) +
                   ct::kChartShuntTolerance + percent(tolerances.shuntTolerance, separator) +
                   ct::kChartSupply + percent(tolerances.supplyTolerance, separator) +
                   ct::kChartSupplyVoltage + numberText(tolerances.supplyVoltage, separator) +
                   ct::kChartAnalyserError + numberText(tolerances.analyserError, separator) + ct::kChartVolt;
  return chart;
}

}  // namespace tarvelin
