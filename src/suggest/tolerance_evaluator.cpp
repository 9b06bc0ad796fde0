// The tolerance analysis as the series search's evaluator, with the ratio bound that spares most analyses.
#include "suggest/tolerance_evaluator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "check/connection_values.h"

namespace tarvelin {

double smallestNeighbourRatio(const ConnectionValues& values) {
  double ratio = values[values.size() - 1] / values[0];
  for (int64_t t = 1; t < values.size(); ++t) ratio = std::min(ratio, values[t] / values[t - 1]);
  return ratio;
}

double toleranceLimitOfRatio(double ratio, double shuntTolerance) {
  // (1 - tr) / (1 + tr) = q with q = (1 + ts) / ((1 - ts) r).
  const double q = (1 + shuntTolerance) / ((1 - shuntTolerance) * ratio);
  return q >= 1 ? 0 : (1 - q) / (1 + q);
}

ToleranceEvaluator::ToleranceEvaluator(const ToleranceSettings& settings) : settings_(settings) {
  settings_.fixedShunt.reset();
}

double ToleranceEvaluator::bound(const std::vector<double>& row, WorkPoll& poll) const {
  if (row.size() < 2) return std::numeric_limits<double>::infinity();
  const ConnectionValues values(row, poll);
  return toleranceLimitOfRatio(smallestNeighbourRatio(values), settings_.shuntTolerance);
}

std::optional<double> ToleranceEvaluator::boundOfRatio(double ratio) const {
  return toleranceLimitOfRatio(ratio, settings_.shuntTolerance);
}

RowScreen ToleranceEvaluator::screen(const std::vector<double>& row, WorkPoll& poll) const {
  RowScreen screen;
  if (row.size() < 2) {
    screen.toleranceBound = std::numeric_limits<double>::infinity();
    return screen;
  }
  const ConnectionValues values(row, poll);
  const int64_t last = values.size() - 1;
  const double ratio = smallestNeighbourRatio(values);
  screen.toleranceBound = toleranceLimitOfRatio(ratio, settings_.shuntTolerance);
  if (screen.toleranceBound > 0) return screen;
  const double k = ratio * (1 - settings_.shuntTolerance) / (1 + settings_.shuntTolerance);
  // Far enough below 1 that no rounding in the analysis's own formulas finds that pair separated.
  if (k < 1 - 1e-9) {
    ToleranceSettings exact = settings_;
    exact.resistorTolerance = 0;
    exact.fixedShunt = std::sqrt(values[0]) * std::sqrt(values[last]);
    screen.marginBound = analyseTolerance(values, row, exact, poll).minMargin;
    screen.marginExact = true;
  } else {
    // A supply tolerance only narrows the margin; the bound is widened by a little for rounding.
    const double s = std::sqrt(k);
    screen.marginBound = settings_.supplyVoltage * ((s - 1) / (s + 1) + 1e-9) - 2 * settings_.analyserError;
  }
  return screen;
}

RowResult ToleranceEvaluator::evaluate(const std::vector<double>& row, WorkPoll& poll) const {
  const ConnectionValues values(row, poll);
  return analyseTolerance(values, row, settings_, poll);
}

double ToleranceEvaluator::exactMargin(const std::vector<double>& row, const RowResult& result,
                                       WorkPoll& poll) const {
  (void)result;
  ToleranceSettings exact = settings_;
  exact.resistorTolerance = 0;
  ConnectionValues values(row, poll);
  return analyseTolerance(values, row, exact, poll).minMargin;
}

namespace {

// The largest value at most x (> 0) shown with 3 significant digits of the percent or to 0.001 %,
// whichever is finer.
double shownBelow(double x) {
  if (!(x > 0)) return 0;
  const int exponent = static_cast<int>(std::floor(std::log10(x)));
  const double scale = std::pow(10.0, std::max(5, 2 - exponent));
  return std::floor(x * scale * (1 + 1e-12)) / scale;
}

// Bisections of the shunt tolerance: far below the 3 significant digits it is shown with.
constexpr int kShuntBisections = 24;

}  // namespace

std::optional<SuitabilityChange> ToleranceEvaluator::suitabilityChange(const std::vector<double>& row,
                                                                       WorkPoll& poll) const {
  if (row.size() < 2) return std::nullopt;
  ConnectionValues values(row, poll);
  SuitabilityChange change;
  ToleranceSettings s = settings_;
  s.analyserError = 0;
  const ToleranceResult errorFree = analyseTolerance(values, row, s, poll);
  // The margin falls by 2e at every shunt, so the best shunt without error leaves the most room for it.
  if (errorFree.suitable) change.analyserError = errorFree.minMargin / 2;

  s = settings_;
  change.shuntTolerance = largestSuitingShuntTolerance(settings_.shuntTolerance, [&](double ts) {
    s.shuntTolerance = ts;
    return analyseTolerance(values, row, s, poll).suitable;
  });
  return change;
}

std::optional<double> largestSuitingShuntTolerance(double current,
                                                   const std::function<bool(double)>& suitsAt) {
  if (!suitsAt(0)) return std::nullopt;
  double lo = 0, hi = current;
  if (suitsAt(hi)) lo = hi;  // suitable already: nothing to change
  for (int step = 0; step < kShuntBisections && lo < hi; ++step) {
    const double mid = lo + (hi - lo) / 2;
    (suitsAt(mid) ? lo : hi) = mid;
  }
  // A shown value at most lo suits too: a narrower shunt tolerance only widens the margins.
  return lo > 0 ? shownBelow(lo) : 0.0;
}

}  // namespace tarvelin
