// The series search's evaluator: the tolerance analysis on the engine's ordered connection values.
#pragma once

#include <functional>
#include <optional>

#include "analysis/tolerance.h"
#include "check/connection_values.h"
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
  // The bound from the closest ratio r, and an upper bound of the exact-resistor margin from it: at the
  // best shunt for that pair alone, U (sqrt(r k) - 1) / (sqrt(r k) + 1) - 2e with k = (1 - ts) / (1 + ts).
  // When r k < 1 no shunt separates that pair even with exact resistors and analyser, so the analysis of
  // exact resistors takes the shunt of the widest spread, and the margin there is the exact figure.
  RowScreen screen(const std::vector<double>& row, WorkPoll& poll) const override;
  // The tolerance analysis' result (ToleranceResult).
  RowResult evaluate(const std::vector<double>& row, WorkPoll& poll) const override;
  // The margin at tr = 0 at the shunt the analysis of exact resistors chooses (their best one, or where the
  // readings spread widest when even an exact analyser cannot separate them).
  double exactMargin(const std::vector<double>& row, const RowResult& result, WorkPoll& poll) const override;
  // Every shunt that separates a row separates every part of it.
  bool analysisBoundsSupersets() const override { return true; }
  std::optional<double> boundOfRatio(double ratio) const override;
  // The largest shunt tolerance (bisected, shown rounded down like the resistor tolerance: 3 significant
  // digits or 0.001 %) and the largest analyser error (half the best margin with e = 0) at which the row
  // suits, each with the other settings as they are.
  std::optional<SuitabilityChange> suitabilityChange(const std::vector<double>& row,
                                                     WorkPoll& poll) const override;

 private:
  ToleranceSettings settings_;
};

// The resistor tolerance (fraction) at which neighbours of ratio `ratio` stop separating with e = 0 and
// tu = 0: 0 when they do not separate even with exact resistors.
double toleranceLimitOfRatio(double ratio, double shuntTolerance);

// The smallest ratio of neighbouring connection values (larger over smaller) of a row of at least two
// values: the pair closest in value.
double smallestNeighbourRatio(const ConnectionValues& values);

// The largest shunt tolerance at most `current` at which `suitsAt` holds, bisected far below the digits it
// is shown with and shown rounded down (3 significant digits of the percent or 0.001 %, whichever is finer):
// a narrower shunt tolerance only widens the margins. None when not even an exact shunt suits.
std::optional<double> largestSuitingShuntTolerance(double current,
                                                   const std::function<bool(double)>& suitsAt);

}  // namespace tarvelin
