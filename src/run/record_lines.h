// The result lines of a tolerance record, made from its results: the run writes them from here, and the
// design report takes them from here, so both say the same words and digits.
#pragma once

#include <vector>

#include "analysis/result_lines.h"
#include "run/record_sink.h"
#include "run/run_engine.h"

namespace tarvelin {

// The analysis lines of a tolerance row of `row` (two values or more) whose results are in `results`: those
// of its ADC result with settings.adc, else of its tolerance result; then, with settings.yield, the yield's
// line or, for a row too long for it, the line saying why.
void appendToleranceRecordLines(const RowRecord& results, const std::vector<double>& row,
                                const RunSettings& settings, Lines& lines);
// The figures' lines end with those of the tester's path when it is given: the path resistance per conductor
// (not 0), the drift of the resistors and the shunt (not both 0) with the working temperatures.
void appendPathLines(const ToleranceSettings& tolerance, const std::string& separator, Lines& lines);
// A temperature as the lines write it: a minus sign (U+2212) below 0.
std::string temperatureText(double celsius, const std::string& separator);

// The two parts of those lines: the figures, and the yield's line (none without settings.yield). The run
// writes the figures before the yield is computed, so that a cancel during the yield keeps them.
void appendToleranceFigureLines(const RowRecord& results, const RunSettings& settings, Lines& lines);
void appendYieldRecordLine(const RowRecord& results, const std::vector<double>& row,
                           const RunSettings& settings, Lines& lines);

// Every line a tolerance record put into the list: its row line, then its analysis lines.
Lines toleranceRecordLines(const RowRecord& record, const RunSettings& settings);

}  // namespace tarvelin
