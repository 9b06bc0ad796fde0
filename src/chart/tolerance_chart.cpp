// The level chart of a row from its tolerance analysis.
#include "chart/tolerance_chart.h"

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
  const std::vector<ConnectionBand> bands = connectionBands(values, tolerances, result.shunt);
  LevelChart chart;
  chart.decimalSeparator = separator;
  chart.bands.reserve(bands.size());
  for (const ConnectionBand& band : bands) {
    if (!chart.bands.empty() && chart.bands.back().mask == result.tightest.larger &&
        band.mask == result.tightest.smaller)
      chart.tightest = static_cast<int64_t>(chart.bands.size()) - 1;
    chart.bands.push_back({band.mask, band.lo, band.hi});
  }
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
