// The fewest precise conductors held against every subset of small rows under the literal model of the path,
// and its bound against the same model.
#include "analysis/precise_conductors.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <optional>
#include <random>

#include "analysis/result_lines.h"
#include "support/path_reference.h"

namespace tarvelin {
namespace {

using testing::referenceMarginAt;

// The literal model's best margin over a log grid of shunts: a monotone predicate of the mask, as the search
// asks of any evaluator.
class ReferenceEvaluator : public PreciseEvaluator {
 public:
  ReferenceEvaluator(std::vector<double> row, ToleranceSettings settings)
      : row_(std::move(row)), settings_(settings) {}
  PreciseTrial trial(uint32_t mask, WorkPoll&) const override {
    double best = -1e300;
    for (int i = 0; i <= 40; ++i) best = std::fmax(best, referenceMarginAt(row_, settings_, mask, shunt(i)));
    return PreciseTrial{best > 0, best};
  }

 private:
  double shunt(int i) const { return 1.0 * std::pow(10.0, 5.0 * i / 40); }  // 1 Ω … 100 kΩ
  std::vector<double> row_;
  ToleranceSettings settings_;
};

PreciseChoice search(const std::vector<double>& row, const ToleranceSettings& s, int threads) {
  SilentProgress sink;
  std::atomic<bool> cancel{false};
  WorkPoll poll(sink, cancel, threads);
  return findPreciseConductors(row, preciseBoundOf(row, s, false), ReferenceEvaluator(row, s), poll);
}

// Rows of roughly doubling values, which suit with some of their conductors precise; random classes, paths,
// drifts and supply tolerances.
struct Case {
  std::vector<double> row;
  ToleranceSettings settings;
};

Case randomCase(std::mt19937_64& random) {
  std::uniform_real_distribution<double> unit(0, 1);
  Case c;
  const int n = 3 + static_cast<int>(random() % 6);
  double r = 100 * (1 + unit(random));
  for (int i = 0; i < n; ++i, r *= 1.9 + 0.4 * unit(random)) c.row.push_back(r);
  std::shuffle(c.row.begin(), c.row.end(), random);
  ToleranceSettings& s = c.settings;
  s.resistorTolerance = (0.3 + 2 * unit(random)) * std::ldexp(1.0, -n - 1);
  s.preciseTolerance = s.resistorTolerance * unit(random) / 10;
  s.shuntTolerance = 0.001;
  s.supplyTolerance = random() % 2 ? 0.0 : 0.002;
  s.analyserError = 0.1 * s.resistorTolerance * unit(random);
  s.pathMin = random() % 2 ? 0.0 : 0.2 * unit(random);
  s.pathMax = s.pathMin + (random() % 2 ? 0.0 : 0.2 * unit(random));
  s.tempco = random() % 2 ? 0.0 : 20 * unit(random);
  s.temperatureMin = -40;
  s.temperatureMax = 85;
  return c;
}

TEST(PreciseConductors, FewestOfEverySubsetOfSmallRows) {
  std::mt19937_64 random(7);
  int outcomes[3] = {0, 0, 0};
  int threeOrMore = 0;
  for (int round = 0; round < 150; ++round) {
    const Case c = randomCase(random);
    SCOPED_TRACE(round);
    const int n = static_cast<int>(c.row.size());
    const ReferenceEvaluator literal(c.row, c.settings);
    const PreciseBound bound = preciseBoundOf(c.row, c.settings, false);
    SilentProgress sink;
    std::atomic<bool> cancel{false};
    WorkPoll poll(sink, cancel);
    // The fewest count over every subset, and the best margin among the subsets of that count.
    int fewest = n + 1;
    double bestMargin = 0;
    for (uint32_t mask = 0; mask < (uint32_t{1} << n); ++mask) {
      const PreciseTrial t = literal.trial(mask, poll);
      if (bound.failingPair(mask) != 0) {
        ASSERT_FALSE(t.suitable) << "the bound ruled out a suiting " << mask;
      }
      const int count = std::popcount(mask);
      if (!t.suitable || count > fewest) continue;
      if (count < fewest || t.margin > bestMargin) bestMargin = t.margin;
      fewest = count;
    }
    const PreciseChoice choice = search(c.row, c.settings, 1);
    EXPECT_TRUE(choice.fewest);
    if (fewest > n) {
      EXPECT_EQ(choice.outcome, PreciseChoice::Outcome::kUnsuitable);
      ++outcomes[2];
      continue;
    }
    EXPECT_EQ(choice.outcome,
              fewest == 0 ? PreciseChoice::Outcome::kNotNeeded : PreciseChoice::Outcome::kNeeded);
    EXPECT_EQ(std::popcount(choice.conductors), fewest);
    EXPECT_EQ(literal.trial(choice.conductors, poll).margin, bestMargin);
    ++outcomes[fewest == 0 ? 0 : 1];
    if (fewest >= 3) ++threeOrMore;
    const PreciseChoice onThreads = search(c.row, c.settings, 4);
    EXPECT_EQ(onThreads.conductors, choice.conductors);
  }
  // The rows reach every outcome, precise conductors needed most often, often several of them.
  EXPECT_GT(outcomes[0], 0);
  EXPECT_GT(outcomes[1], 50);
  EXPECT_GT(outcomes[2], 0);
  EXPECT_GT(threeOrMore, 10);
}

// A long row gets the best found: all precise, then each conductor left standard where it may be. Its
// choice suits and none of its conductors can be left out.
TEST(PreciseConductors, LongRowGetsAChoiceNoneOfWhoseConductorsCanBeLeftOut) {
  std::vector<double> row;
  for (int i = 0; i < 17; ++i) row.push_back(100 * std::pow(2.0, i) * (1 + 0.01 * (i % 3)));
  ToleranceSettings s;
  s.resistorTolerance = 0.05;
  s.preciseTolerance = 0.001;
  s.analyserError = 0;
  // A literal evaluator of a long row would take long: an evaluator whose row suits exactly when the
  // conductors 3 and 9, or 3, 4 and 5, are precise.
  class Rule : public PreciseEvaluator {
   public:
    PreciseTrial trial(uint32_t mask, WorkPoll&) const override {
      const bool suits = (mask & 0x104u) == 0x104u || (mask & 0x1Cu) == 0x1Cu;
      return PreciseTrial{suits, 0};
    }
  } rule;
  SilentProgress sink;
  std::atomic<bool> cancel{false};
  WorkPoll poll(sink, cancel);
  const PreciseChoice choice = findPreciseConductors(row, preciseBoundOf(row, s, false), rule, poll);
  EXPECT_EQ(choice.outcome, PreciseChoice::Outcome::kNeeded);
  EXPECT_FALSE(choice.fewest);
  // From the last conductor down: 17 … 6 go (9 too, while 3, 4 and 5 are there), then 5, 4 and 3 stay, 2
  // and 1 go: three where two would do, which is why it is said as the best found.
  EXPECT_EQ(choice.conductors, 0x1Cu);
}

// Each try as the whole analysis of its mask decides it, on a table built for it: the choice the run's
// evaluator makes from verdicts on shared orders must be this one's.
class WholeAnalyses : public PreciseEvaluator {
 public:
  WholeAnalyses(const std::vector<double>& row, const ToleranceSettings& s,
                const std::optional<AdcSettings>& a)
      : row_(row), settings_(s), adc_(a) {}
  PreciseTrial trial(uint32_t mask, WorkPoll& poll) const override {
    ToleranceSettings s = settings_;
    s.preciseConductors = mask;
    const ConnectionValues values(row_, poll);
    if (adc_) {
      const AdcResult r = analyseAdc(values, row_, s, *adc_, poll);
      return PreciseTrial{r.suitable, r.minMarginLsb};
    }
    const ToleranceResult r = analyseTolerance(values, row_, s, poll);
    return PreciseTrial{r.suitable, r.minMargin};
  }

 private:
  const std::vector<double>& row_;
  ToleranceSettings settings_;
  std::optional<AdcSettings> adc_;
};

// The run's evaluator on several threads, its orders shared by the tries, chooses as the whole analyses do
// (whatever the bound leaves to try), and its figures at the choice are theirs bit for bit; without a path
// only the try of no precise conductor reads the ordered table, so a table left empty does where the bound
// rules that try out.
TEST(PreciseConductors, VerdictsOnSharedOrdersChooseAsWholeAnalyses) {
  std::mt19937_64 random(11);
  int needed = 0;
  for (int round = 0; round < 40; ++round) {
    const Case c = randomCase(random);
    std::optional<AdcSettings> adc;
    if (round % 2) {
      adc.emplace();
      adc->bits = 12 + static_cast<int>(random() % 5);
      adc->error = 1;
    }
    SCOPED_TRACE(round);
    SilentProgress sink;
    std::atomic<bool> cancel{false};
    WorkPoll one(sink, cancel, 1);
    WorkPoll four(sink, cancel, 4);
    // Every third row with a bound of exact parts, which rules out no mask: the tries of a count run on the
    // four threads at once.
    ToleranceSettings exact;
    exact.resistorTolerance = exact.shuntTolerance = 0;
    exact.preciseTolerance = 0;
    const PreciseBound bound = preciseBoundOf(c.row, round % 3 == 0 ? exact : c.settings, adc.has_value());
    const PreciseChoice expected =
        findPreciseConductors(c.row, bound, WholeAnalyses(c.row, c.settings, adc), one);
    const bool plainTry = c.settings.pathMin == 0 && c.settings.pathMax == 0 && bound.failingPair(0) == 0;
    const ConnectionValues values = plainTry ? ConnectionValues(c.row, one) : ConnectionValues();
    const AnalysisPreciseEvaluator evaluator(values, c.row, c.settings, adc);
    const PreciseChoice choice = findPreciseConductors(c.row, bound, evaluator, four);
    EXPECT_EQ(choice.outcome, expected.outcome);
    EXPECT_EQ(choice.conductors, expected.conductors);
    needed += choice.outcome == PreciseChoice::Outcome::kNeeded;
    const ToleranceSettings chosen = atChoice(c.settings, choice);
    const ConnectionValues table(c.row, one);
    if (adc) {
      const AdcResult own = analyseAdc(table, c.row, chosen, *adc, one);
      const AdcResult shared = evaluator.adcAt(chosen, *adc, four);
      EXPECT_EQ(shared.shunt, own.shunt);
      EXPECT_EQ(shared.minMarginLsb, own.minMarginLsb);
      EXPECT_EQ(shared.tightest.larger, own.tightest.larger);
      EXPECT_EQ(shared.tightest.smaller, own.tightest.smaller);
      EXPECT_EQ(shared.maxResistorTolerance, own.maxResistorTolerance);
      EXPECT_EQ(shared.minAdcBits, own.minAdcBits);
    } else {
      const ToleranceResult own = analyseTolerance(table, c.row, chosen, one);
      const ToleranceResult shared = evaluator.toleranceAt(chosen, four);
      EXPECT_EQ(shared.shunt, own.shunt);
      EXPECT_EQ(shared.minMargin, own.minMargin);
      EXPECT_EQ(shared.tightest.larger, own.tightest.larger);
      EXPECT_EQ(shared.tightest.smaller, own.tightest.smaller);
      EXPECT_EQ(shared.maxResistorTolerance, own.maxResistorTolerance);
      EXPECT_EQ(shared.maxAnalyserError, own.maxAnalyserError);
    }
  }
  EXPECT_GT(needed, 10);
}

// The line of each outcome, the class as the user gave it.
TEST(PreciseConductors, LineOfEachOutcome) {
  using O = PreciseChoice::Outcome;
  const struct {
    PreciseChoice choice;
    const char* line;
  } cases[] = {
      {{O::kNeeded, 0x13u, true}, "Точные резисторы (0,1 %) нужны для проводников: 1 2 5."},
      {{O::kNeeded, 0x13u, false},
       "Точные резисторы (0,1 %) нужны для проводников: 1 2 5 (лучший найденный выбор, меньший не "
       "исключен)."},
      {{O::kNotNeeded, 0, true}, "Точные резисторы не нужны."},
      {{O::kUnsuitable, 0x1Fu, true}, "Ряд не подходит даже с точными резисторами на всех проводниках."},
  };
  for (const auto& c : cases) {
    Lines lines;
    appendPreciseLine(c.choice, 0.1 / 100, ",", lines);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], c.line);
  }
}

}  // namespace
}  // namespace tarvelin
