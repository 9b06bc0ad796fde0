// The series search's evaluator: the tolerance analysis on the engine's ordered connection values.
#pragma once

#include <functional>
#include <limits>
#include <optional>
#include <vector>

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
  // since more connections only narrow the gaps between them. The drifts fold into the ratio exactly
  // (toleranceLimitOfRatio with the settings); with a path, pathBound's tolerance.
  double bound(const std::vector<double>& row, WorkPoll& poll) const override;
  // The bound from the closest ratio r, and an upper bound of the exact-resistor margin from it: at the
  // best shunt for that pair alone, U (sqrt(r k) - 1) / (sqrt(r k) + 1) - 2e with k = (1 - ts) / (1 + ts).
  // When r k < 1 no shunt separates that pair even with exact resistors and analyser, so the analysis of
  // exact resistors takes the shunt of the widest spread, and the margin there is the exact figure. The
  // drifts fold into k as into the bound; with a path, the margin is bounded from pathBound's exactRatio
  // (never exact).
  RowScreen screen(const std::vector<double>& row, WorkPoll& poll) const override;
  // The tolerance analysis' result (ToleranceResult).
  RowResult evaluate(const std::vector<double>& row, WorkPoll& poll) const override;
  // The margin at tr = 0 at the shunt the analysis of exact resistors chooses (their best one, or where the
  // readings spread widest when even an exact analyser cannot separate them).
  double exactMargin(const std::vector<double>& row, const RowResult& result, WorkPoll& poll) const override;
  // Every shunt that separates a row separates every part of it. With a path too: two states whose bands
  // overlap (at a shunt, or at every shunt) overlap in every row that holds them, whatever the order of the
  // others, and the analysis' figure is the largest tolerance at which no pair overlaps at some shunt.
  bool analysisBoundsSupersets() const override { return true; }
  // Without a path (the drifts folded in); none with one, whose bound is no function of the ratios.
  std::optional<double> boundOfRatio(double ratio) const override;
  // Not with a path, which does not scale with the row.
  bool scaleFree() const override { return !settings_.hasPath(); }
  // The largest shunt tolerance (bisected, shown rounded down like the resistor tolerance: 3 significant
  // digits or 0.001 %) and the largest analyser error (half the best margin with e = 0) at which the row
  // suits, each with the other settings as they are.
  std::optional<SuitabilityChange> suitabilityChange(const std::vector<double>& row,
                                                     WorkPoll& poll) const override;

 private:
  ToleranceSettings settings_;
};

// The bounds both evaluators give (RowEvaluator::bound, boundOfRatio): infinity below two values; with the
// tester's path pathBound's, and none as a function of the ratio; else the ratio's bound with the drifts.
double rowToleranceBound(const std::vector<double>& row, const ToleranceSettings& settings, WorkPoll& poll);
std::optional<double> ratioToleranceBound(double ratio, const ToleranceSettings& settings);

// The resistor tolerance (fraction) at which neighbours of ratio `ratio` stop separating with e = 0 and
// tu = 0: 0 when they do not separate even with exact resistors.
double toleranceLimitOfRatio(double ratio, double shuntTolerance);
// The same with the drifts of `settings` (its path not read): neighbours a, b of Rc(a) = r Rc(b) separate at
// some shunt exactly when r (1 - tr)(1 - d)(1 - ts)(1 - ds) > (1 + tr)(1 + d)(1 + ts)(1 + ds). Without drift,
// bit for bit toleranceLimitOfRatio(ratio, settings.shuntTolerance).
double toleranceLimitOfRatio(double ratio, const ToleranceSettings& settings);

// Upper bounds of a row's figures with the tester's path (pathMin, pathMax not both 0), where no function of
// the nominal ratios bounds them (a path in series can widen a ratio as well as narrow it). The states are
// taken in the order of their middle values Mc (every resistor nominal, the path at its middle m = (a + b) /
// 2; h = (b - a) / 2), and each neighbour pair x above y is bounded by the parallel's two inequalities
//   Rpar(z_i + c) <= Rpar(z_i) + max(c, c / n),   Rpar(z_i + c) >= Rpar(z_i) + min(c, c / n)
// (n the row's values, at least those of any connection): with s = (1 - tr)(1 - d), S = (1 + tr)(1 + d) the
// lower end of x is at most s Mx + max(c, c / n) for c = a - s m, the upper end of y at least S My + min(c',
// c' / n) for c' = b - S m. Where the first, times (1 - ts)(1 - ds), is at most the second, times (1 + ts)(1
// + ds), the pair overlaps at every shunt, and at every larger tolerance too (the ends only spread as tr
// grows). A pair bounds every row that holds it, so a part of a row bounds the rows containing it.
struct PathBound {
  // Never below the analysis' largest resistor tolerance: the smallest tr at which some neighbour pair is
  // proven to overlap (1 when none is).
  double tolerance = 1;
  // At tr = 0, the smallest over the neighbour pairs of the bound of lo(x) (1 - ts)(1 - ds) / (hi(y) (1 +
  // ts)(1 + ds)); with exact resistors no shunt gives a pair a margin above U (sqrt(q) - 1) / (sqrt(q) + 1)
  // - 2e, nor above -2e when q <= 1.
  double exactRatio = std::numeric_limits<double>::infinity();
};
PathBound pathBound(const std::vector<double>& row, const ToleranceSettings& settings, WorkPoll& poll);

// The ordered nominal values of `row` as the analyses of `settings` read them: none (an empty table) with a
// path or a precise class, whose analyses order the states themselves.
ConnectionValues nominalTable(const std::vector<double>& row, const ToleranceSettings& settings,
                              WorkPoll& poll);

// The smallest ratio of neighbouring connection values (larger over smaller) of a row of at least two
// values: the pair closest in value.
double smallestNeighbourRatio(const ConnectionValues& values);

// The largest shunt tolerance at most `current` at which `suitsAt` holds, bisected far below the digits it
// is shown with and shown rounded down (3 significant digits of the percent or 0.001 %, whichever is finer):
// a narrower shunt tolerance only widens the margins. None when not even an exact shunt suits.
std::optional<double> largestSuitingShuntTolerance(double current,
                                                   const std::function<bool(double)>& suitsAt);

}  // namespace tarvelin
