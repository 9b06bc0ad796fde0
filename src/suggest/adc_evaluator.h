// The series search's evaluator with the measuring chain: the ADC-code analysis (adc_codes.h), at a standard
// shunt when a shunt series is given.
#pragma once

#include "analysis/adc_codes.h"
#include "analysis/tolerance.h"
#include "suggest/series_search.h"
#include "suggest/tolerance_evaluator.h"

namespace tarvelin {

// The results are the ADC's (AdcResult): the search ranks by their resistor tolerance and margin in LSB.
class AdcEvaluator : public RowEvaluator {
 public:
  // The tolerance settings' fixed shunt and analyser error are ignored: the search re-chooses the shunt of
  // every row (among adc.standardShunts when given), and the ADC's errors replace the analyser's.
  AdcEvaluator(const ToleranceSettings& tolerance, const AdcSettings& adc);

  // The ratio bound of the volts model (toleranceLimitOfRatio): a code is floor(x), so neighbours a, b
  // can be told apart only where x_hi(a) < x_lo(b); with kLo <= kHi (the gain error, the supply and the
  // reference tolerances) and E >= 0 that needs Rs(1 - ts) / (Rs(1 - ts) + Rb(1 + tr)) > Rs(1 + ts) /
  // (Rs(1 + ts) + Ra(1 - tr)), i.e. r (1 - ts)(1 - tr) > (1 + ts)(1 + tr) with r = Ra / Rb, whatever the
  // reference. A part of a row bounds every row containing it.
  // The drifts fold into the ratio as in the volts model; with a path, pathBound's tolerance (the same
  // ends: lo(a)(1 - ts)(1 - ds) > hi(b)(1 + ts)(1 + ds) is needed for x_hi(a) < x_lo(b)).
  double bound(const std::vector<double>& row, WorkPoll& poll) const override;
  // The ADC's analysis without the fewest bits, which the ranking does not need (addFewestBits).
  RowResult evaluate(const std::vector<double>& row, WorkPoll& poll) const override;
  // The margin in LSB with exact resistors at the shunt the analysis of exact resistors chooses.
  double exactMargin(const std::vector<double>& row, const RowResult& result, WorkPoll& poll) const override;
  // With a free shunt, every shunt that tells a row's states apart tells those of every part of it apart (a
  // part's states, the open state among them, are some of the row's, in the same order, and each state's
  // codes are ordered: code_lo <= code_hi). With standard shunts the figure is taken at the value of the
  // largest margin, which a part may choose otherwise: no bound.
  bool analysisBoundsSupersets() const override { return !adc_.standardShunts; }
  // Without a path (the drifts folded in); none with one (see pathBound).
  std::optional<double> boundOfRatio(double ratio) const override;
  // Not with a path, which does not scale with the row.
  bool scaleFree() const override { return !tolerance_.hasPath(); }
  // The fewest ADC bits (the analysis' own figure at the set tolerances), the largest shunt tolerance
  // (bisected as the volts evaluator does); no analyser error.
  std::optional<SuitabilityChange> suitabilityChange(const std::vector<double>& row,
                                                     WorkPoll& poll) const override;

  // Completes `result`, evaluate()'s of the ascending row, with the fewest bits: the result a tolerance run
  // with the ADC records of that row.
  void addFewestBits(const std::vector<double>& row, AdcResult& result, WorkPoll& poll) const;

 private:
  ToleranceSettings tolerance_;
  AdcSettings adc_;
  AdcSettings ranked_;  // adc_ without the fewest bits
};

}  // namespace tarvelin
