// The ADC-code analysis as the series search's evaluator.
#include "suggest/adc_evaluator.h"

#include <cmath>
#include <limits>

#include "check/connection_values.h"
#include "suggest/tolerance_evaluator.h"

namespace tarvelin {

namespace {

// The largest value at most x (> 0) shown with 3 significant digits of the percent or to 0.001 %,
// whichever is finer (as the volts evaluator shows the shunt tolerance).
double shownBelow(double x) {
  if (!(x > 0)) return 0;
  const int exponent = static_cast<int>(std::floor(std::log10(x)));
  const double scale = std::pow(10.0, std::max(5, 2 - exponent));
  return std::floor(x * scale * (1 + 1e-12)) / scale;
}

constexpr int kShuntBisections = 24;

}  // namespace

AdcEvaluator::AdcEvaluator(const ToleranceSettings& tolerance, const AdcSettings& adc)
    : tolerance_(tolerance), adc_(adc), ranked_(adc) {
  tolerance_.fixedShunt.reset();
  tolerance_.analyserError = 0;
  adc_.findFewestBits = true;
  ranked_.findFewestBits = false;
}

double AdcEvaluator::bound(const std::vector<double>& row, WorkPoll& poll) const {
  if (row.size() < 2) return std::numeric_limits<double>::infinity();
  const ConnectionValues values(row, poll);
  double ratio = values[values.size() - 1] / values[0];
  for (int64_t t = 1; t < values.size(); ++t) ratio = std::min(ratio, values[t] / values[t - 1]);
  return toleranceLimitOfRatio(ratio, tolerance_.shuntTolerance);
}

AdcResult AdcEvaluator::analyse(const std::vector<double>& row, WorkPoll& poll) const {
  const ConnectionValues values(row, poll);
  return analyseAdc(values, row, tolerance_, adc_, poll);
}

ToleranceResult AdcEvaluator::figuresOf(const AdcResult& result) {
  ToleranceResult figures;
  figures.shunt = result.shunt;
  figures.minMargin = result.minMarginLsb;
  figures.tightest = TightestPair{result.tightest.first, result.tightest.second};
  figures.maxResistorTolerance = result.maxResistorTolerance;
  figures.maxAnalyserError = 0;
  figures.suitable = result.suitable;
  return figures;
}

ToleranceResult AdcEvaluator::evaluate(const std::vector<double>& row, WorkPoll& poll) const {
  const ConnectionValues values(row, poll);
  return figuresOf(analyseAdc(values, row, tolerance_, ranked_, poll));
}

double AdcEvaluator::exactMargin(const std::vector<double>& row, const ToleranceResult& figures,
                                 WorkPoll& poll) const {
  (void)figures;
  ToleranceSettings exact = tolerance_;
  exact.resistorTolerance = 0;
  const ConnectionValues values(row, poll);
  return analyseAdc(values, row, exact, ranked_, poll).minMarginLsb;
}

std::optional<SuitabilityChange> AdcEvaluator::suitabilityChange(const std::vector<double>& row,
                                                                 WorkPoll& poll) const {
  if (row.size() < 2) return std::nullopt;
  const ConnectionValues values(row, poll);
  SuitabilityChange change;
  change.adcBits = analyseAdc(values, row, tolerance_, adc_, poll).minAdcBits;
  ToleranceSettings s = tolerance_;
  auto suitsAt = [&](double ts) {
    s.shuntTolerance = ts;
    return analyseAdc(values, row, s, ranked_, poll).suitable;
  };
  if (suitsAt(0)) {
    double lo = 0, hi = tolerance_.shuntTolerance;
    if (suitsAt(hi)) lo = hi;
    for (int step = 0; step < kShuntBisections && lo < hi; ++step) {
      const double mid = lo + (hi - lo) / 2;
      (suitsAt(mid) ? lo : hi) = mid;
    }
    change.shuntTolerance = lo > 0 ? shownBelow(lo) : 0.0;
  }
  return change;
}

}  // namespace tarvelin
