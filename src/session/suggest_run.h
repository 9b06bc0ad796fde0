// One run of the series search, as the checker and the window both start it: the request, its progress and
// cancellation, and what it found as lines and rows.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "analysis/defaults.h"
#include "analysis/tolerance.h"
#include "common/failure.h"
#include "session/json_record.h"
#include "session/run_records.h"
#include "suggest/e_series.h"
#include "suggest/series_search.h"

namespace tarvelin {

struct SuggestRequest {
  ESeries series = kSearchSeriesDefault;
  // A stock list in place of the series: a table file (any format the program reads) whose every positive
  // number in [low, high] is an available value. Empty: the series.
  std::string stockFile;
  double low = kSearchLowDefault, high = kSearchHighDefault;  // ohms
  int conductors = 2;                                         // n, or where the largest-n search begins
  int count = kSearchCountDefault;
  double seconds = kSearchSecondsDefault;
  uint64_t seed = kSearchSeedDefault;
  int threads = 0;       // 0: one per core
  bool largest = false;  // raise n while a suitable row is found; the largest n is shown
  ToleranceSettings tolerance;
  // The measuring chain as the tolerance mode resolves it (resolveAdc): the rows are analysed, ranked and
  // shown by the ADC's code model (suggest/adc_evaluator.h), at a standard shunt of `shuntSeries` when
  // given. None: the volts model.
  std::optional<AdcSettings> adc;
  std::optional<std::string> shuntSeries;
  std::string decimalSeparator = ",";
};

struct SuggestOutcome {
  std::string problem;  // the request is no search (searchProblem, stockProblem): nothing ran
  // The cancel stopped the search: the rows and lines are those found until then (none when it came
  // before the first row), the header marked as a search stopped early.
  bool cancelled = false;
  // The search failed (memory and overflow among them), or the stock file cannot be read (kind kFile,
  // the description naming the file).
  std::optional<Failure> failure;
  int conductors = 0;  // of the rows found
  bool exhaustive = false;
  // The header line, the largest-n line (largest-n search), then the lines of every row, best first.
  std::vector<std::string> lines;
  std::vector<SuggestedRow> rows;
  std::vector<int> rowLines;  // where each row's lines begin in `lines`
  // For an unsuitable best row: what would make it suitable (its lines follow that row's figures).
  std::optional<SuitabilityChange> change;
};

// Progress: the number of values per row searched and how far that search is.
using SuggestProgressSink = std::function<void(int conductors, const SearchProgress& progress)>;

// What is wrong with the request, as a Russian sentence without the final stop; empty when nothing is. Of a
// stock list only the range and n (the file is read by the run).
std::string suggestProblem(const SuggestRequest& request);

// Reads the stock list, if any, and runs the search on this thread until its budget ends or `cancel` is set
// (then cancelled, with the rows found so far).
SuggestOutcome runSuggestion(const SuggestRequest& request, const std::atomic<bool>& cancel,
                             const SuggestProgressSink& progress = {});

// The records of the rows found, numbered by rank, as a run of `settings` whose lines begin at list line
// `firstLine` (the lines of the outcome appended there in order). A row of the ADC's result gets it as its
// record's `adc` (and no `tolerance`): the result the search ranked it by, completed with the fewest bits,
// which is what a tolerance run with the ADC records of that row. The records keep `settings` without its
// fixed shunt and its yield: the rows were analysed at the shunts the search chose.
RunRecords suggestionRecords(const SuggestOutcome& outcome, const RunSettings& settings, int firstLine);

// The record of a row analysed in the ADC's codes of `settings` (ADC on) as a tolerance run records it (the
// yield left out), numbered as `record`: for a row found in volts whose report is asked once the ADC is on.
// The failure (memory, overflow) when the analysis fails.
using AdcAnalysis = std::variant<RowRecord, Failure>;
AdcAnalysis adcAnalysis(const RowRecord& record, const RunSettings& settings);
// The settings of a tolerance run that analyses the rows as the search did: the request's tolerances, its
// ADC and shunt series, no fixed shunt.
RunSettings suggestionSettings(const SuggestRequest& request);

// The tolerance mode's JSON object of a row, numbered by its rank, with the suggestion's own fields
// (appendSuggestionJson; those of `change` for the best row). With the row's ADC result, the object is the
// one the tolerance mode with the ADC of `settings` writes (jsonRecord(record, settings)).
std::string suggestionJson(int rank, const SuggestedRow& row, const SuitabilityChange* change = nullptr);
std::string suggestionJson(int rank, const SuggestedRow& row, const RunSettings& settings,
                           const SuitabilityChange* change = nullptr);

}  // namespace tarvelin
