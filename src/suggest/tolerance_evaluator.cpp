// The tolerance analysis as the series search's evaluator, with the ratio bound that spares most analyses.
#include "suggest/tolerance_evaluator.h"

#include <algorithm>
#include <limits>

#include "check/connection_values.h"

namespace tarvelin {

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
  double ratio = values[values.size() - 1] / values[0];
  for (int64_t t = 1; t < values.size(); ++t) ratio = std::min(ratio, values[t] / values[t - 1]);
  return toleranceLimitOfRatio(ratio, settings_.shuntTolerance);
}

ToleranceResult ToleranceEvaluator::evaluate(const std::vector<double>& row, WorkPoll& poll) const {
  const ConnectionValues values(row, poll);
  return analyseTolerance(values, row, settings_, poll);
}

}  // namespace tarvelin
