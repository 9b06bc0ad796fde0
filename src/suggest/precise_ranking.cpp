// The rows of a suggestion ranked by their fewest precise conductors.
#include "suggest/precise_ranking.h"

#include <algorithm>
#include <bit>

#include "analysis/precise_conductors.h"
#include "suggest/adc_evaluator.h"
#include "suggest/tolerance_evaluator.h"

namespace tarvelin {

namespace {

// The count a row ranks by: its precise conductors, all of them and one more when even they do not do.
int preciseRank(const SuggestedRow& row) {
  if (!row.precise) return 64;
  if (row.precise->outcome == PreciseChoice::Outcome::kUnsuitable)
    return static_cast<int>(row.values.size()) + 1;
  return std::popcount(row.precise->conductors);
}

// The row at the fewest precise conductors: its choice, and its figures as the search's evaluator gives them
// at that choice.
SuggestedRow atFewest(const SuggestedRow& found, const ToleranceSettings& tolerance,
                      const std::optional<AdcSettings>& adc, WorkPoll& poll) {
  SuggestedRow row = found;
  const PreciseBound bound = preciseBoundOf(row.values, tolerance, adc.has_value());
  // Only the try of no precise conductor without a path reads the ordered table (see the evaluator).
  const bool plainTry = tolerance.pathMin == 0 && tolerance.pathMax == 0 && bound.failingPair(0) == 0;
  const ConnectionValues values = plainTry ? ConnectionValues(row.values, poll) : ConnectionValues();
  const AnalysisPreciseEvaluator evaluator(values, row.values, tolerance, adc);
  row.precise = findPreciseConductors(row.values, bound, evaluator, poll);
  row.preciseTolerance = *tolerance.preciseTolerance;
  const ToleranceSettings chosen = atChoice(tolerance, *row.precise);
  if (adc) {
    const AdcEvaluator figures(chosen, *adc);
    row.result = figures.evaluate(row.values, poll);
    figures.addFewestBits(row.values, std::get<AdcResult>(row.result), poll);
    if (row.figures().maxResistorTolerance == 0)
      row.exactMargin = figures.exactMargin(row.values, row.result, poll);
  } else {
    const ToleranceEvaluator figures(chosen);
    row.result = figures.evaluate(row.values, poll);
    if (row.figures().maxResistorTolerance == 0)
      row.exactMargin = figures.exactMargin(row.values, row.result, poll);
  }
  return row;
}

}  // namespace

void rankByPreciseConductors(std::vector<SuggestedRow>& rows, const ToleranceSettings& tolerance,
                             const std::optional<AdcSettings>& adc, size_t count, WorkPoll& poll) {
  std::vector<SuggestedRow> ranked;
  ranked.reserve(rows.size());
  for (const SuggestedRow& row : rows) ranked.push_back(atFewest(row, tolerance, adc, poll));
  std::stable_sort(ranked.begin(), ranked.end(), [](const SuggestedRow& a, const SuggestedRow& b) {
    const int ra = preciseRank(a), rb = preciseRank(b);
    return ra != rb ? ra < rb : ranksBefore(a, b);
  });
  if (ranked.size() > count) ranked.resize(count);
  rows = std::move(ranked);
}

}  // namespace tarvelin
