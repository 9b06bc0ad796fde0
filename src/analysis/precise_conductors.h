// The fewest conductors of a row whose resistors must be of the precise class for the row to suit: a search
// by increasing count over conductor masks, each mask tried by a row's analysis with that mask, pruned by a
// bound that needs no analysis.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "analysis/adc_codes.h"
#include "analysis/tolerance.h"
#include "check/connection_values.h"

namespace tarvelin {

// Rows up to this many values get the true fewest; longer rows the best choice found (a few analyses per
// conductor), said as such.
inline constexpr size_t kPreciseFewestMaxValues = 16;

// One try of a mask: whether the row suits with those conductors precise (the shunt re-chosen as the
// analysis chooses it), and its margin there, which prefers one mask to another of as many conductors
// (larger is better; any unit, the same for every mask of one search).
struct PreciseTrial {
  bool suitable = false;
  double margin = 0;
};

// What the search asks of a row's analysis. trial() is called from several threads at once.
class PreciseEvaluator {
 public:
  virtual ~PreciseEvaluator() = default;
  // The analysis with the conductors of `mask` (bit b: conductor b + 1) of the precise class. Suiting must
  // be monotone: a mask that suits makes every mask containing it suit (a narrower part never narrows a
  // margin). `poll` reports nothing and reads no cancel flag: the search polls between tries.
  virtual PreciseTrial trial(uint32_t mask, WorkPoll& poll) const = 0;
};

struct PreciseChoice {
  enum class Outcome {
    kNotNeeded,   // the row suits with every resistor of the row's class
    kNeeded,      // the row suits with the conductors of `conductors` precise
    kUnsuitable,  // not even with every conductor precise; `conductors` is then all of them
  };
  Outcome outcome = Outcome::kNotNeeded;
  uint32_t conductors = 0;  // bit b: conductor b + 1 takes the precise class
  // Whether `conductors` is proven the fewest: false for a long row, whose choice is the best found (a
  // choice none of whose precise conductors can be left out).
  bool fewest = true;
};

// A necessary condition for a row to suit, from the parts' bounds alone (no shunt, no analyser): a code or
// a reading is monotone in S / (S + Rc), so neighbours a, b (Rc(a) > Rc(b) with every part nominal and the
// path at its middle) can be told apart only where kLo Rlo(a) > kHi Rhi(b) * spread, with Rlo, Rhi the
// parallels of the parts' lower and upper ends, kLo, kHi the shunt's bounds over its nominal, and `spread`
// the ratio of the largest to the smallest gain of the reading (the supply's (1 + tu) / (1 - tu) in volts; 1
// where the reading's scale cancels or is not bounded so). A pair's condition depends only on the classes of
// its own conductors and holds more easily with more of them precise.
class PreciseBound {
 public:
  PreciseBound(const std::vector<double>& row, const ToleranceSettings& settings, double spread);
  // The conductors of the first neighbour pair whose condition fails with `mask` precise (a | b), or 0 when
  // every pair's holds. Any mask that suits holds a conductor of the pair outside `mask`; none: no mask does.
  uint32_t failingPair(uint32_t mask) const;
  // The conductors of every distinct failing pair with `mask` precise.
  std::vector<uint32_t> failingPairs(uint32_t mask) const;

 private:
  template <typename Visit>
  void visitFailing(uint32_t mask, Visit visit) const;

  int n_;
  std::vector<double> lo_[2], hi_[2];  // per conductor: the ends' conductances, standard [0] and precise [1]
  double limit_;                       // kHi * spread / kLo, widened for rounding
  std::vector<uint32_t> order_;        // the connections by descending middle resistance
};

// The fewest precise conductors for the row `row` (at least two values) of `settings` (whose
// preciseTolerance is set), tried by `evaluator`: by increasing count, the masks of one count all tried (on
// poll.threads() threads) and, of those that suit, the one of the largest margin taken (the lowest mask of
// equal ones), so the choice does not depend on the number of threads. `bound` rules masks out before they
// are tried. Rows longer than kPreciseFewestMaxValues get the best found. Throws RunCancelled from a poll.
PreciseChoice findPreciseConductors(const std::vector<double>& row, const PreciseBound& bound,
                                    const PreciseEvaluator& evaluator, WorkPoll& poll);

// The evaluator of the run: the volts analysis, or with `adc` the ADC's, of the row with the mask's
// conductors precise. A try is the analysis' verdict (toleranceVerdict, adcVerdict: whether it suits, and
// the margin at the shunt the analysis chooses, volts or LSB), the whole analysis only at the choice
// (toleranceAt, adcAt). The tries that need every connection's ends (a path, or some conductor precise)
// share the order of the states: one per thread trying at once, built by its first try and kept for the
// others and for the choice. Only the analyses without a path and without a precise conductor read `values`,
// the row's ordered table; where none of them is made it may be empty.
class AnalysisPreciseEvaluator : public PreciseEvaluator {
 public:
  AnalysisPreciseEvaluator(const ConnectionValues& values, const std::vector<double>& row,
                           const ToleranceSettings& settings, const std::optional<AdcSettings>& adc);
  ~AnalysisPreciseEvaluator() override;
  PreciseTrial trial(uint32_t mask, WorkPoll& poll) const override;

  // The whole analysis of the row at `settings`: those given here with other precise conductors (the
  // choice), bit for bit the figures of analyseTolerance and analyseAdc.
  ToleranceResult toleranceAt(const ToleranceSettings& settings, WorkPoll& poll) const;
  AdcResult adcAt(const ToleranceSettings& settings, const AdcSettings& adc, WorkPoll& poll) const;

 private:
  class Orders;
  const ConnectionValues& values_;
  const std::vector<double>& row_;
  ToleranceSettings settings_;
  std::optional<AdcSettings> adc_;
  std::unique_ptr<Orders> orders_;
};

// The bound of the run's model: in volts the supply's spread, with an ADC none (its supply and reference may
// cancel).
PreciseBound preciseBoundOf(const std::vector<double>& row, const ToleranceSettings& settings, bool adc);

// The row's tolerance settings at a choice: its conductors precise.
inline ToleranceSettings atChoice(ToleranceSettings settings, const PreciseChoice& choice) {
  settings.preciseConductors = choice.conductors;
  return settings;
}

}  // namespace tarvelin
