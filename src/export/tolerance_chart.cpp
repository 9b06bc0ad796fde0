// The level chart of a row from its tolerance analysis.
#include "export/tolerance_chart.h"

#include "common/number_text.h"
#include "export/export_texts.h"

namespace tarvelin {

namespace {

namespace et = export_texts;

// Turns a row's tolerance analysis into the data of a level chart: the bands, the gap to mark, a
// title and a subtitle. toleranceChart computes the bands anew at the shunt held in the result, so
// that the result's tight pair of masks can be looked up among them. Numbers are formatted with
// the caller's decimal separator.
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
    // Runs before the push, so back() is the band below and size() - 1 its index: if bands 2 and 3
    // are the pair, `tightest` becomes 2. The pair has to be adjacent and in this order to match.
    if (!chart.bands.empty() && chart.bands.back().mask == result.tightFirst &&
        band.mask == result.tightSecond)
      chart.tightest = static_cast<int64_t>(chart.bands.size()) - 1;
    chart.bands.push_back({band.mask, band.lo, band.hi});
  }
  chart.title = std::string(et::kChartRow) + std::to_string(row) + ":";
  for (double value : values) chart.title += " " + numberText(value, separator);
  chart.subtitle = std::string(et::kChartShunt) + numberText(result.shunt, separator) + et::kChartResistors +
                   percent(tolerances.resistorTolerance, separator) + et::kChartShuntTolerance +
                   percent(tolerances.shuntTolerance, separator) + et::kChartSupply +
                   percent(tolerances.supplyTolerance, separator) + et::kChartSupplyVoltage +
                   numberText(tolerances.supplyVoltage, separator) + et::kChartAnalyserError +
                   numberText(tolerances.analyserError, separator) + et::kChartVolt;
  return chart;
}

}  // namespace tarvelin
