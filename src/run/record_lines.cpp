// The lines of a tolerance record.
#include "run/record_lines.h"

#include "common/number_text.h"
#include "common/texts.h"
#include "run/row_reader.h"

namespace tarvelin {

// Replaces only a leading hyphen: -40 is written with the longer minus sign, while 0 and 85 stay
// as numberText gives them. Reading the first character relies on numberText returning at least
// one.
std::string temperatureText(double celsius, const std::string& separator) {
  const std::string text = numberText(celsius, separator);
  return text.front() == '-' ? texts::kMinusSign + text.substr(1) : text;
}

// Adds up to two lines, each on its own condition; without a path and a drift the list is
// unchanged.
void appendPathLines(const ToleranceSettings& tolerance, const std::string& separator, Lines& lines) {
  if (tolerance.hasPath()) {
    // Starts from the upper limit and puts the lower one in front only when they differ, so 0.2
    // and 0.2 give one value, 0 and 0.2 a range.
    std::string path = numberText(tolerance.pathMax, separator);
    if (tolerance.pathMin != tolerance.pathMax)
      path = texts::kPathFrom + numberText(tolerance.pathMin, separator) + texts::kPathTo + path;
    lines.push_back(texts::kPathPrefix + path + texts::kPathEnd);
  }
  // Drifts are fractions, so 0.0065 is written as 0.65 percent.
  if (tolerance.hasDrift())
    lines.push_back(texts::kDriftPrefix + numberText(tolerance.drift() * 100, separator) +
                    texts::kDriftShunt + numberText(tolerance.shuntDrift() * 100, separator) +
                    texts::kDriftFrom + temperatureText(tolerance.temperatureMin, separator) +
                    texts::kDriftTo + temperatureText(tolerance.temperatureMax, separator) +
                    texts::kDriftEnd);
}

void appendToleranceFigureLines(const RowRecord& results, const RunSettings& settings, Lines& lines) {
  const ToleranceSettings& tolerance = settings.tolerance;
  // The precise line comes before the figures, and only if there is an ADC or tolerance result for
  // it to introduce.
  if (results.precise && tolerance.preciseTolerance && (results.adc || results.tolerance))
    appendPreciseLine(*results.precise, *tolerance.preciseTolerance, settings.decimalSeparator, lines);
  // Needs both the setting and the result; if either is missing, a tolerance result is used when
  // there is one. With neither result the function returns before the path lines, which would
  // otherwise stand without figures.
  if (settings.adc && results.adc)
    appendAdcLines(*results.adc, settings.adc->bits, tolerance.fixedShunt.has_value(), settings.shuntSeries,
                   settings.decimalSeparator, lines);
  else if (results.tolerance)
    appendToleranceLines(*results.tolerance, tolerance.fixedShunt.has_value(), settings.decimalSeparator,
                         lines);
  else
    return;
  appendPathLines(tolerance, settings.decimalSeparator, lines);
}

void appendYieldRecordLine(const RowRecord& results, const std::vector<double>& row,
                           const RunSettings& settings, Lines& lines) {
  // Passes either the yield or the reason it was refused, which is worked out from the number of
  // values in the row.
  if (settings.yield)
    appendYieldLine(results.yield, results.yield ? std::nullopt : yieldRefusal(row.size()),
                    settings.decimalSeparator, lines);
}

void appendToleranceRecordLines(const RowRecord& results, const std::vector<double>& row,
                                const RunSettings& settings, Lines& lines) {
  appendToleranceFigureLines(results, settings, lines);
  appendYieldRecordLine(results, row, settings, lines);
}

// Rebuilds the lines from the record alone: its values serve both as the text of the row line and
// as the row whose length decides about the yield. The row line has to come first.
Lines toleranceRecordLines(const RowRecord& record, const RunSettings& settings) {
  std::string text;
  appendRowText(record.values, settings.decimalSeparator, text);
  Lines lines{rowLine(record.row, text, false, settings.decimalSeparator)};
  appendToleranceRecordLines(record, record.values, settings, lines);
  return lines;
}

}  // namespace tarvelin
