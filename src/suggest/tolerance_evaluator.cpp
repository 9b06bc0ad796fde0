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

double ToleranceEvaluator::bound(const std::vector<double>& values, WorkPoll& poll) const {
  if (values.size() < 2) return std::numeric_limits<double>::infinity();
  ConnectionValues table(values, poll);
  double ratio = table[table.size() - 1] / table[0];
  for (int64_t t = 1; t < table.size(); ++t) ratio = std::min(ratio, table[t] / table[t - 1]);
  return toleranceLimitOfRatio(ratio, settings_.shuntTolerance);
}

ToleranceResult ToleranceEvaluator::evaluate(const std::vector<double>& values, WorkPoll& poll) const {
  ConnectionValues table(values, poll);
  return analyseTolerance(table, values, settings_, poll);
}

}  // namespace tarvelin
