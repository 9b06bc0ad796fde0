// The level chart of a row from its tolerance analysis.
#include "chart/tolerance_chart.h"

#include <memory>

#include "analysis/conductors.h"
#include "analysis/result_lines.h"
#include "chart/chart_texts.h"
#include "common/number_text.h"
#include "common/texts.h"
#include "run/record_lines.h"

namespace tarvelin {

namespace {

namespace ct = chart_texts;

// Takes a fraction, as the tolerance settings hold them, so 0.05 is shown as 5 followed by a blank
// and the percent sign.
std::string percent(double fraction, const std::string& separator) {
  return numberText(fraction * 100, separator) + " %";
}

// The values keep the order of the row, each with one blank before it, so an empty row ends at the
// colon.
std::string rowTitle(int row, const std::vector<double>& values, const std::string& separator) {
  std::string title = std::string(ct::kChartRow) + std::to_string(row) + ":";
  for (double value : values) title += " " + numberText(value, separator);
  return title;
}

// Marks the analysis' pair (the connection of the larger value reads lower) as the chart's tightest and
// names its two bands: the last band of the larger value, followed by the smaller one (the first of its value
// when both are equal).
void markTightest(LevelChart& chart, RowReadings& readings, const TightestPair& pair) {
  // Both values come from valueOf, which computes them as the ordered table does, so comparing
  // doubles with == is exact here and needs no rounding margin.
  const bool equal = readings.valueOf(pair.larger) == readings.valueOf(pair.smaller);
  // Bands run from the largest resistance down. A row of 200 and 200 has the bands 200, 200, 100:
  // for the pair 200 and 100 the last band of 200 is 1 and its neighbour 2 holds 100. For the
  // equal pair the first band is 0, which leaves band 1 for the partner; the last one would be
  // followed by 100.
  const int64_t band = readings.bandOf(pair.larger, equal);
  // bandOf gives -1 for a value the row does not have, and the last band has no neighbour. In
  // these cases, or when the neighbour holds another value, the chart's tightest band keeps its
  // default and no band is named.
  if (band >= 0 && band + 1 < readings.size() &&
      readings.resistance(band + 1) == readings.valueOf(pair.smaller)) {
    chart.tightest = band;
    // Among equal values a band's place does not tell which connection it is, so both masks are
    // fixed to those the analysis reported.
    readings.name(band, pair.larger);
    readings.name(band + 1, pair.smaller);
  }
}

// The path, the drift and the precise class the bands were computed with; nothing without them.
std::string pathCaption(const ToleranceSettings& s, const std::string& separator) {
  // The three parts are independent of each other; each is appended only when its setting is
  // present.
  std::string text;
  if (s.hasPath()) {
    text += ct::kChartPath;
    // The lower bound is written only for a real range; with equal bounds the caption shows a
    // single number.
    if (s.pathMin != s.pathMax) text += numberText(s.pathMin, separator) + ct::kChartPathTo;
    text += numberText(s.pathMax, separator) + ct::kChartPathEnd;
  }
  if (s.hasDrift())
    text += ct::kChartDrift + numberText(s.drift() * 100, separator) + ct::kChartDriftShunt +
            numberText(s.shuntDrift() * 100, separator) + ct::kChartDriftFrom +
            temperatureText(s.temperatureMin, separator) + ct::kChartDriftTo +
            temperatureText(s.temperatureMax, separator) + ct::kChartDriftEnd;
  // The optional is tested before it is dereferenced, and a mask of 0 would leave the caption
  // without any conductor to list.
  if (s.preciseTolerance && s.preciseConductors != 0)
    text += ct::kChartPrecise + numberText(tolerancePercent(*s.preciseTolerance), separator) +
            ct::kChartPreciseConductors + conductorNumbersText(s.preciseConductors);
  return text;
}

}  // namespace

LevelChart toleranceChart(int row, const std::vector<double>& values, const ToleranceSettings& tolerances,
                          const ToleranceResult& result, const std::string& separator,
                          const std::atomic<bool>* cancel) {
  LevelChart chart;
  chart.decimalSeparator = separator;
  // The row's connections are ordered here, so this is the step that can end in FailureError or
  // RunCancelled; no chart is returned then.
  auto readings = std::make_shared<RowReadings>(values, tolerances, result.shunt, cancel);
  // Has to come before the move below, which leaves the local pointer null.
  markTightest(chart, *readings, result.tightest);
  chart.readings = std::move(readings);
  chart.largestAnalyserError = result.maxAnalyserError;
  chart.title = rowTitle(row, values, separator);
  chart.subtitle = std::string(ct::kChartShunt) +
                   toleranceShuntText(result.shunt, tolerances.fixedShunt.has_value(), separator) +
                   ct::kChartResistors + percent(tolerances.resistorTolerance, separator) +
                   ct::kChartShuntTolerance + percent(tolerances.shuntTolerance, separator) +
                   ct::kChartSupply + percent(tolerances.supplyTolerance, separator) +
                   ct::kChartSupplyVoltage + numberText(tolerances.supplyVoltage, separator) +
                   ct::kChartAnalyserError + numberText(tolerances.analyserError, separator) +
                   ct::kChartVolt + pathCaption(tolerances, separator);
  return chart;
}

LevelChart adcChart(int row, const std::vector<double>& values, const ToleranceSettings& tolerances,
                    const AdcSettings& adc, const AdcResult& result,
                    const std::optional<std::string>& shuntSeries, const std::string& separator,
                    const std::atomic<bool>* cancel) {
  LevelChart chart;
  chart.decimalSeparator = separator;
  chart.adcBits = adc.bits;
  // Passing the ADC settings makes the bands come out in codes instead of volts; the marking of
  // the tightest pair is the same for both.
  auto readings = std::make_shared<RowReadings>(values, tolerances, adc, result.shunt, cancel);
  markTightest(chart, *readings, result.tightest);
  chart.readings = std::move(readings);
  // Taken from the settings, whereas the chart in volts takes the largest error its analysis
  // found.
  chart.largestAnalyserError = adc.error;
  chart.title = rowTitle(row, values, separator);
  // The shunt as the row's lines say it.
  std::string& s = chart.subtitle;
  // The reference is to the chart's own subtitle, so everything appended from here on lands in the
  // chart directly.
  s = ct::kChartShunt;
  // With a series name the shunt is written to 6 significant digits and the name follows in
  // brackets; otherwise the text depends on whether the shunt was fixed.
  if (const std::optional<std::string> series =
          shuntSeriesOf(result, tolerances.fixedShunt.has_value(), shuntSeries))
    s += ohmText(result.shunt, 6, separator) + " (" + *series + ")";
  else
    s += toleranceShuntText(result.shunt, tolerances.fixedShunt.has_value(), separator) + " " + texts::kOhm;
  s += ct::kChartAdcBits + std::to_string(adc.bits) + ct::kChartAdcBitsEnd;
  // A reference tolerance is mentioned only along with a separate reference; without one the
  // caption names the supply in its place.
  if (adc.reference)
    s += ct::kChartAdcReference + numberText(*adc.reference, separator) + ct::kChartAdcReferenceTolerance +
         percent(adc.referenceTolerance, separator);
  else
    s += ct::kChartAdcReferenceSupply;
  // The ADC error is written as the plain number it is set as, while the gain error is a fraction
  // and goes through percent().
  s += ct::kChartAdcErrorIs + numberText(adc.error, separator) + ct::kChartAdcGainError +
       percent(adc.gainError, separator) + ct::kChartAdcTolerances +
       percent(tolerances.resistorTolerance, separator) + ct::kChartShuntTolerance +
       percent(tolerances.shuntTolerance, separator) + ct::kChartSupply +
       percent(tolerances.supplyTolerance, separator) + ct::kChartSupplyVoltage +
       numberText(tolerances.supplyVoltage, separator) + ct::kChartAdcSupplyEnd +
       pathCaption(tolerances, separator);
  return chart;
}

LevelChart inputChart(const ChartInput& input, const std::atomic<bool>* cancel) {
  // The presence of an ADC result alone decides the kind of chart; input.result is not read in
  // that case.
  if (input.adc)
    return adcChart(input.row, input.values, input.tolerances, input.adcSettings, *input.adc,
                    input.shuntSeries, input.decimalSeparator, cancel);
  return toleranceChart(input.row, input.values, input.tolerances, input.result, input.decimalSeparator,
                        cancel);
}

}  // namespace tarvelin
