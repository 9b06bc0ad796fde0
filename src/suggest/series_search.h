// The series search: rows of n distinct standard values that tolerate the loosest resistors.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <variant>
#include <vector>

#include "analysis/adc_codes.h"
#include "analysis/defaults.h"
#include "analysis/precise_conductors.h"
#include "analysis/tolerance.h"
#include "check/work_poll.h"

namespace tarvelin {

// What would make an unsuitable row suitable, the other settings kept.
struct SuitabilityChange {
  std::optional<double> shuntTolerance;  // the largest shunt tolerance (fraction); none: not even exact
  std::optional<double> analyserError;   // the largest analyser error (volts); none: not even an exact one
  // With the ADC: the fewest ADC bits (1 … 32) at which the row suits at the set tolerances; none when 32
  // do not, and always none without the ADC.
  std::optional<int> adcBits;
};

// One row's analysis, whole, as the evaluator made it: the volts model's result, or the ADC's.
using RowResult = std::variant<ToleranceResult, AdcResult>;

// The figures rows are ranked by (ranksBefore), each in the unit of the model that made them.
struct RankedFigures {
  double maxResistorTolerance = 0;  // fraction
  double maxAnalyserError = 0;      // volts; 0 with the ADC, whose error is in LSB and not searched for
  double margin = 0;                // the smallest margin at the row's shunt: volts, or LSB with the ADC
  bool suitable = false;
};
RankedFigures rankedFigures(const RowResult& result);

// What a quick look at a row tells before its analysis.
struct RowScreen {
  double toleranceBound = 0;  // as RowEvaluator::bound
  // For a row of toleranceBound 0: an upper bound of its margin with exact resistors (in the unit of its
  // figures' margin), and with marginExact that margin itself, as exactMargin gives it, bit for bit.
  double marginBound = std::numeric_limits<double>::infinity();
  bool marginExact = false;
};

// The search's view of the analysis. Every function is called on many threads at once.
class RowEvaluator {
 public:
  virtual ~RowEvaluator() = default;
  // An upper bound of maxResistorTolerance for the ascending row `values` (in any computation that yields
  // it, a safe one: rows bounded below the best found are not evaluated further).
  virtual double bound(const std::vector<double>& values, WorkPoll& poll) const = 0;
  // The analysis of the ascending row `values`, whole: what the search ranks the row by (rankedFigures) and
  // keeps of it. May throw RunCancelled from `poll`.
  virtual RowResult evaluate(const std::vector<double>& values, WorkPoll& poll) const = 0;
  // The margin of the row with exact resistors (in the unit of its figures' margin), at its best shunt, for
  // a row whose `result` gives no resistor tolerance at all: what still ranks rows that even exact resistors
  // do not make suitable.
  virtual double exactMargin(const std::vector<double>& values, const RowResult& result,
                             WorkPoll& poll) const {
    (void)values;
    (void)poll;
    return rankedFigures(result).margin;
  }
  // The bound and, where the evaluator can tell it at a fraction of an analysis, the margin with exact
  // resistors: what lets the search pass over rows without any tolerance that cannot rank high.
  virtual RowScreen screen(const std::vector<double>& values, WorkPoll& poll) const {
    RowScreen s;
    s.toleranceBound = bound(values, poll);
    return s;
  }
  // True when the resistor tolerance of a row bounds that of every row containing it (more connections
  // only narrow the gaps): the exhaustive search then prunes partial rows by their own analysis.
  virtual bool analysisBoundsSupersets() const { return false; }
  // When bound() is a nonincreasing function of the smallest ratio of neighbouring connection values of the
  // row (larger over smaller) alone: that function. The exhaustive search then bounds the rows that differ
  // only in their last value from one table of the others' sums, instead of building each row's.
  virtual std::optional<double> boundOfRatio(double ratio) const {
    (void)ratio;
    return std::nullopt;
  }
  // True when a row's figures are those of its copies at another power of ten, the shunt scaled with them:
  // the search then takes the copies for one design. Not so with a resistance in series that does not scale
  // with the row (the tester's path): every row is then a design of its own.
  virtual bool scaleFree() const { return true; }
  // What would make the unsuitable row `values` suitable; nothing when the evaluator cannot tell.
  virtual std::optional<SuitabilityChange> suitabilityChange(const std::vector<double>& values,
                                                             WorkPoll& poll) const {
    (void)values;
    (void)poll;
    return std::nullopt;
  }
};

struct SuggestedRow {
  std::vector<double> values;  // ascending, ohms
  // The evaluator's, with the shunt chosen for this row; with the ADC, its fewest bits are added by the run
  // after the search (session/suggest_run.h).
  RowResult result;
  // With a resistor tolerance of 0: the margin with exact resistors at their best shunt (volts, or LSB with
  // the ADC).
  double exactMargin = 0;
  // How many other rows, equal to this one up to a common factor of a power of ten, the candidates hold:
  // the same design at another scale (the figures scale with the shunt), shown once.
  int scaledCopies = 0;

  RankedFigures figures() const { return rankedFigures(result); }
  // The volts model's result, or the ADC's; the other is none.
  const ToleranceResult* tolerance() const { return std::get_if<ToleranceResult>(&result); }
  const AdcResult* adc() const { return std::get_if<AdcResult>(&result); }
  // With a precise class: the fewest conductors that take it (suggest/precise_ranking.h), at which the
  // figures are; and the class (fraction).
  std::optional<PreciseChoice> precise = std::nullopt;
  double preciseTolerance = 0;
};

// True when `a` ranks before `b`: the larger resistor tolerance; between rows of none, the larger margin
// with exact resistors; then the larger analyser error, then the larger margin at the set tolerances, then
// the smaller values (so that equal figures still order the same way every time).
bool ranksBefore(const SuggestedRow& a, const SuggestedRow& b);

struct SearchSettings {
  int conductors = 0;                      // n, the values per row
  std::vector<double> candidates;          // the standard values to choose from, ascending and distinct
  int count = kSearchCountDefault;         // rows to keep, the best first
  double seconds = kSearchSecondsDefault;  // time budget; the search stops at its first poll after it
  uint64_t seed = kSearchSeedDefault;
  int threads = 0;  // 0: one per core
  // The search first enumerates every row (branch and bound, pruned by the bound) when C(candidates, n) is
  // at most this, for at most `enumerationShare` of the budget: an enumeration that finishes gives the exact
  // optimum; one that does not hands its best rows to the local search, which takes the rest of the budget.
  // The cost of an enumeration is not known beforehand (rows of no tolerance prune poorly), so by default
  // every space is tried. 0: the local search alone (for reproducible tests).
  int64_t exhaustiveLimit = std::numeric_limits<int64_t>::max();
  // Half: on 15 cores E24 over 100 Ω … 100 kΩ is enumerated up to 6 values within half of the default 10 s
  // (bench_suggest_exhaustive), and the local search keeps the other half where the enumeration cannot
  // finish.
  double enumerationShare = 0.5;
  int maxRounds = 0;  // > 0 stops after this many rounds of the local search (for reproducible tests)
  // The range the candidates were taken from (0: the candidates' ends). Of the rows equal up to a power of
  // ten, the one whose geometric middle lies nearest the range's geometric middle is kept.
  double rangeLow = 0, rangeHigh = 0;
};

struct SearchProgress {
  double elapsedSeconds = 0;
  double budgetSeconds = 0;
  int64_t evaluations = 0;  // rows examined: screened, and analysed where the screen could not rule them out
  int64_t analyses = 0;     // of those, rows analysed in full
  int64_t rounds = 0;
  double bestResistorTolerance = 0;  // of the best row so far, fraction
  double secondsToBest = 0;          // when the best row so far was first found
};

struct SearchResult {
  std::vector<SuggestedRow> rows;  // at most `count`, best first
  bool exhaustive = false;         // every row was examined: rows[0] is the optimum
  bool stoppedEarly = false;       // cancelled: the best rows found until then
  // For an unsuitable rows[0]: what would make it suitable (not computed when stopped early).
  std::optional<SuitabilityChange> change;
  int64_t evaluations = 0;  // as SearchProgress
  int64_t analyses = 0;
  int64_t rounds = 0;
  double secondsToBest = 0;
  double elapsedSeconds = 0;
};

// Called from the searching thread between rounds (every few hundred milliseconds at most, unless a single
// evaluation takes longer).
using SearchProgressSink = std::function<void(const SearchProgress&)>;

// Searches rows of settings.conductors distinct values of settings.candidates: first by enumeration (see
// exhaustiveLimit), whose complete result depends on the inputs alone; then, when that did not finish, by
// the local search from the rows it found. The local search works in rounds: every round evaluates all moves
// of all walkers on the threads, then moves the walkers in a fixed order, so that the result depends on the
// inputs, the seed, the rows it started from and the number of rounds completed, never on the number of
// threads; the time budget decides how far the enumeration gets and how many rounds complete. Rows equal up
// to a power of ten are one design, searched and kept once. When `cancel` is set, the rows found so far (in
// the local search those of the rounds completed; none when it was set before the first) come back marked
// stoppedEarly.
SearchResult searchSeries(const SearchSettings& settings, const RowEvaluator& evaluator,
                          const std::atomic<bool>& cancel, const SearchProgressSink& progress = {});

struct LargestSearch {
  int largest = 0;            // the largest n with a suitable row found; 0 when even the first n had none
  int conductors = 0;         // the n of `result`: `largest`, or the first n when none was suitable
  SearchResult result;        // the rows of that n
  bool stoppedEarly = false;  // cancelled: larger n were not (all) searched
};

// Raises n from settings.conductors, one full search (and budget) per n, until the best row found is not
// suitable or n reaches the number of candidates or kMaxSuggestConductors, or the search is cancelled (then
// the largest n found suitable so far, or the rows of the n being searched when none was). `progress` hears
// every search.
LargestSearch searchLargestConductors(SearchSettings settings, const RowEvaluator& evaluator,
                                      const std::atomic<bool>& cancel,
                                      const std::function<void(int n, const SearchProgress&)>& progress = {});

// Rows the search takes: at least two values (one has nothing to be told apart from), and no more than
// 30, the longest row whose connection values the analysis can hold.
inline constexpr int kMinSuggestConductors = 2;
inline constexpr int kMaxSuggestConductors = 30;
// How many rows a search shows.
inline constexpr int kSuggestCountLowest = 1;
inline constexpr int kSuggestCountHighest = 1000;
// A search's time budget in seconds: above 0 and at most about eleven days, far beyond any useful search and
// well inside the clock's range.
inline constexpr double kSearchSecondsAbove = 0;
inline constexpr double kSearchSecondsHighest = 1e6;

// The binary-weighted row Rmin, 2 Rmin, 4 Rmin, … (or, when it does not fit the candidates' range, the
// geometric one from the smallest to the largest candidate) rounded to the nearest candidates, all distinct.
std::vector<double> binaryWeightedRow(const std::vector<double>& candidates, int conductors);

}  // namespace tarvelin
