// The series search: rows of n distinct standard values that tolerate the loosest resistors.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "analysis/tolerance.h"
#include "check/work_poll.h"

namespace tarvelin {

// The search's view of the analysis. Both functions are called on many threads at once.
class RowEvaluator {
 public:
  virtual ~RowEvaluator() = default;
  // An upper bound of maxResistorTolerance for the ascending row `values` (in any computation that yields
  // it, a safe one: rows bounded below the best found are not evaluated further).
  virtual double bound(const std::vector<double>& values, WorkPoll& poll) const = 0;
  // The figures of the ascending row `values`. May throw RunCancelled from `poll`.
  virtual ToleranceResult evaluate(const std::vector<double>& values, WorkPoll& poll) const = 0;
};

struct SuggestedRow {
  std::vector<double> values;  // ascending, ohms
  ToleranceResult figures;     // with the shunt chosen for this row
};

// True when `a` ranks before `b`: the larger resistor tolerance, then the larger analyser error, then the
// larger margin at the set tolerances (which still tells rows apart that no shunt makes suitable), then the
// smaller values (so that equal figures still order the same way every time).
bool ranksBefore(const SuggestedRow& a, const SuggestedRow& b);

struct SearchSettings {
  int conductors = 0;              // n, the values per row
  std::vector<double> candidates;  // the standard values to choose from, ascending and distinct
  int count = 10;                  // rows to keep, the best first
  double seconds = 10;             // time budget; the search stops at its first poll after it
  uint64_t seed = 1;
  int threads = 0;  // 0: one per core
  // Rows searched by complete enumeration (pruned by the bound) when C(candidates, n) is at most this;
  // the result is then the exact optimum, whatever the budget.
  int64_t exhaustiveLimit = 200000;
  int maxRounds = 0;  // > 0 stops after this many rounds of the local search (for reproducible tests)
};

struct SearchProgress {
  double elapsedSeconds = 0;
  double budgetSeconds = 0;
  int64_t evaluations = 0;  // rows evaluated in full
  int64_t rounds = 0;
  double bestResistorTolerance = 0;  // of the best row so far, fraction
  double secondsToBest = 0;          // when the best row so far was first found
};

struct SearchResult {
  std::vector<SuggestedRow> rows;  // at most `count`, best first
  bool exhaustive = false;         // every row was examined: rows[0] is the optimum
  int64_t evaluations = 0;
  int64_t rounds = 0;
  double secondsToBest = 0;
  double elapsedSeconds = 0;
};

// Called from the searching thread between rounds (every few hundred milliseconds at most, unless a single
// evaluation takes longer).
using SearchProgressSink = std::function<void(const SearchProgress&)>;

// Searches rows of settings.conductors distinct values of settings.candidates. The local search works in
// rounds: every round evaluates all moves of all walkers on the threads, then moves the walkers in a fixed
// order, so that the result depends on the inputs, the seed and the number of rounds completed, never on the
// number of threads; the time budget decides how many rounds complete. Throws RunCancelled when `cancel` is
// set (the rows found so far are lost with it: a cancelled search has no result).
SearchResult searchSeries(const SearchSettings& settings, const RowEvaluator& evaluator,
                          const std::atomic<bool>& cancel, const SearchProgressSink& progress = {});

struct LargestSearch {
  int largest = 0;      // the largest n with a suitable row found; 0 when even the first n had none
  int conductors = 0;   // the n of `result`: `largest`, or the first n when none was suitable
  SearchResult result;  // the rows of that n
};

// Raises n from settings.conductors, one full search (and budget) per n, until the best row found is not
// suitable or n reaches the number of candidates or kMaxSuggestConductors. `progress` hears every search.
LargestSearch searchLargestConductors(SearchSettings settings, const RowEvaluator& evaluator,
                                      const std::atomic<bool>& cancel,
                                      const std::function<void(int n, const SearchProgress&)>& progress = {});

// Rows the search takes: at least two values (one has nothing to be told apart from), and no more than
// 30, the longest row whose connection values the analysis can hold.
inline constexpr int kMinSuggestConductors = 2;
inline constexpr int kMaxSuggestConductors = 30;

// The binary-weighted row Rmin, 2 Rmin, 4 Rmin, … (or, when it does not fit the candidates' range, the
// geometric one from the smallest to the largest candidate) rounded to the nearest candidates, all distinct.
std::vector<double> binaryWeightedRow(const std::vector<double>& candidates, int conductors);

}  // namespace tarvelin
