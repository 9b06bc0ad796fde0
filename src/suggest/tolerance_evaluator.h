// The series search's evaluator: the tolerance analysis on the engine's ordered connection values.
#pragma once

#include "analysis/tolerance.h"
#include "suggest/series_search.h"

namespace tarvelin {

class ToleranceEvaluator : public RowEvaluator {
 public:
  // The settings' fixed shunt is ignored: the search re-chooses the shunt of every row.
  explicit ToleranceEvaluator(const ToleranceSettings& settings);

  // From the smallest ratio r of neighbouring connection values: with e = 0 and tu = 0 neighbours a, b
  // (Rc(a) = r Rc(b)) separate at any shunt exactly when r (1 - ts)(1 - tr) > (1 + ts)(1 + tr); an analyser
  // error or a supply tolerance only narrows the margins. A part of a row bounds every row containing it,
  // since more connections only narrow the gaps between them.
  double bound(const std::vector<double>& row, WorkPoll& poll) const override;
  ToleranceResult evaluate(const std::vector<double>& row, WorkPoll& poll) const override;

 private:
  ToleranceSettings settings_;
};

// The resistor tolerance (fraction) at which neighbours of ratio `ratio` stop separating with e = 0 and
// tu = 0: 0 when they do not separate even with exact resistors.
double toleranceLimitOfRatio(double ratio, double shuntTolerance);

}  // namespace tarvelin
