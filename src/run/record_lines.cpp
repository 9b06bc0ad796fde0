// The lines of a tolerance record.
#include "run/record_lines.h"

#include "run/row_reader.h"

namespace tarvelin {

void appendToleranceFigureLines(const RowRecord& results, const RunSettings& settings, Lines& lines) {
  const ToleranceSettings& tolerance = settings.tolerance;
  if (results.precise && tolerance.preciseTolerance && (results.adc || results.tolerance))
    appendPreciseLine(*results.precise, *tolerance.preciseTolerance, settings.decimalSeparator, lines);
  if (settings.adc && results.adc)
    appendAdcLines(*results.adc, settings.adc->bits, tolerance.fixedShunt.has_value(), settings.shuntSeries,
                   settings.decimalSeparator, lines);
  else if (results.tolerance)
    appendToleranceLines(*results.tolerance, tolerance.fixedShunt.has_value(), settings.decimalSeparator,
                         lines);
}

void appendYieldRecordLine(const RowRecord& results, const std::vector<double>& row,
                           const RunSettings& settings, Lines& lines) {
  if (settings.yield)
    appendYieldLine(results.yield, results.yield ? std::nullopt : yieldRefusal(row.size()),
                    settings.decimalSeparator, lines);
}

void appendToleranceRecordLines(const RowRecord& results, const std::vector<double>& row,
                                const RunSettings& settings, Lines& lines) {
  appendToleranceFigureLines(results, settings, lines);
  appendYieldRecordLine(results, row, settings, lines);
}

Lines toleranceRecordLines(const RowRecord& record, const RunSettings& settings) {
  std::string text;
  appendRowText(record.values, settings.decimalSeparator, text);
  Lines lines{rowLine(record.row, text, false, settings.decimalSeparator)};
  appendToleranceRecordLines(record, record.values, settings, lines);
  return lines;
}

}  // namespace tarvelin
