// The ADC-code analysis as the series search's evaluator.
#include "suggest/adc_evaluator.h"

#include <cmath>
#include <limits>

#include "check/connection_values.h"
#include "suggest/tolerance_evaluator.h"

namespace tarvelin {

AdcEvaluator::AdcEvaluator(const ToleranceSettings& tolerance, const AdcSettings& adc)
    : tolerance_(tolerance), adc_(adc), ranked_(adc) {
  // Both are cleared before any analysis, so evaluate and the bounds see the same settings.
  tolerance_.fixedShunt.reset();
  tolerance_.analyserError = 0;
  adc_.findFewestBits = true;
  // The two copies differ only in this flag, whatever the caller passed; ranked_ serves the
  // analyses whose minAdcBits nobody reads.
  ranked_.findFewestBits = false;
}

double AdcEvaluator::bound(const std::vector<double>& row, WorkPoll& poll) const {
  return rowToleranceBound(row, tolerance_, poll);
}

std::optional<double> AdcEvaluator::boundOfRatio(double ratio) const {
  return ratioToleranceBound(ratio, tolerance_);
}

void AdcEvaluator::addFewestBits(const std::vector<double>& row, AdcResult& result, WorkPoll& poll) const {
  const ConnectionValues values = nominalTable(row, tolerance_, poll);
  result.minAdcBits = adcFewestBits(values, row, tolerance_, adc_, result, poll);
}

RowResult AdcEvaluator::evaluate(const std::vector<double>& row, WorkPoll& poll) const {
  const ConnectionValues values = nominalTable(row, tolerance_, poll);
  return analyseAdc(values, row, tolerance_, ranked_, poll);
}

double AdcEvaluator::exactMargin(const std::vector<double>& row, const RowResult& result,
                                 WorkPoll& poll) const {
  (void)result;
  // Only the resistor tolerance becomes zero; the shunt tolerance and the other errors still
  // reduce the margin. The analysis runs anew, because `result` was reached with the real resistor
  // tolerance.
  ToleranceSettings exact = tolerance_;
  exact.resistorTolerance = 0;
  const ConnectionValues values = nominalTable(row, tolerance_, poll);
  return analyseAdc(values, row, exact, ranked_, poll).minMarginLsb;
}

std::optional<SuitabilityChange> AdcEvaluator::suitabilityChange(const std::vector<double>& row,
                                                                 WorkPoll& poll) const {
  // A single value or an empty row gets no figures at all.
  if (row.size() < 2) return std::nullopt;
  const ConnectionValues values = nominalTable(row, tolerance_, poll);
  SuitabilityChange change;
  // adc_ and not ranked_, since this call needs minAdcBits.
  change.adcBits = analyseAdc(values, row, tolerance_, adc_, poll).minAdcBits;
  ToleranceSettings s = tolerance_;
  // Each probe overwrites the shunt tolerance in the one copy `s` and asks whether the row still
  // suits; the nominal table is built once and shared by the probes.
  change.shuntTolerance = largestSuitingShuntTolerance(tolerance_.shuntTolerance, [&](double ts) {
    s.shuntTolerance = ts;
    return analyseAdc(values, row, s, ranked_, poll).suitable;
  });
  return change;
}

}  // namespace tarvelin
