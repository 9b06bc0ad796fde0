// The series search as one run: validation, the search of n or of the largest n, the lines and the rows.
#include "session/suggest_run.h"

#include <algorithm>
#include <memory>

#include "check/connection_values.h"
#include "check/parallel.h"
#include "check/progress.h"
#include "run/record_lines.h"
#include "suggest/adc_evaluator.h"
#include "suggest/precise_ranking.h"
#include "suggest/suggestion_lines.h"
#include "suggest/tolerance_evaluator.h"
#include "workbook/workbook.h"

namespace tarvelin {

std::string suggestProblem(const SuggestRequest& request) {
  if (!request.stockFile.empty())
    return stockProblem(nullptr, request.low, request.high, request.conductors, request.decimalSeparator);
  return searchProblem(request.series, request.low, request.high, request.conductors,
                       request.decimalSeparator);
}

namespace {

// The fewest ADC bits of every row found, which the search spares while it ranks. When the search was not
// stopped, a cancel now stops this too: the rows completed until then are kept, marked as stopped early; the
// rows of a search already stopped are all completed (the cancel that stopped it does not stop them).
void addFewestBits(const AdcEvaluator& evaluator, int threads, const std::atomic<bool>& cancel,
                   SearchResult& result) {
  const std::atomic<bool> never{false};
  SilentProgress sink;
  WorkPoll poll(sink, result.stoppedEarly ? never : cancel, threadCount(threads));
  size_t done = 0;
  try {
    for (; done < result.rows.size(); ++done) {
      SuggestedRow& row = result.rows[done];
      evaluator.addFewestBits(row.values, std::get<AdcResult>(row.result), poll);
    }
  } catch (const RunCancelled&) {
    result.rows.resize(done);
    result.stoppedEarly = true;
    result.change.reset();
  }
}

// The rows ranked by the fewest precise conductors, each at its choice (its ADC result too). A cancel (while
// the search was not stopped) leaves the rows as the search ranked them, as many as asked for, marked as
// stopped early and without their choices.
void rankPrecise(const SuggestRequest& request, const std::atomic<bool>& cancel, SearchResult& result) {
  const std::atomic<bool> never{false};
  SilentProgress sink;
  WorkPoll poll(sink, result.stoppedEarly ? never : cancel, threadCount(request.threads));
  const std::vector<double> first = result.rows.empty() ? std::vector<double>{} : result.rows.front().values;
  try {
    rankByPreciseConductors(result.rows, request.tolerance, request.adc, static_cast<size_t>(request.count),
                            poll);
  } catch (const RunCancelled&) {
    if (result.rows.size() > static_cast<size_t>(request.count)) result.rows.resize(request.count);
    result.stoppedEarly = true;
  }
  // What would make the best row suit was found for the search's best row.
  if (result.rows.empty() || result.rows.front().values != first) result.change.reset();
}

}  // namespace

SuggestOutcome runSuggestion(const SuggestRequest& request, const std::atomic<bool>& cancel,
                             const SuggestProgressSink& progress) {
  SuggestOutcome outcome;
  outcome.problem = suggestProblem(request);
  if (!outcome.problem.empty()) return outcome;
  const bool stock = !request.stockFile.empty();
  SearchSettings settings;
  if (stock) {
    try {
      settings.candidates =
          stockValues(request.stockFile, request.low, request.high, request.decimalSeparator, &cancel);
    } catch (const ReadCancelled&) {
      outcome.cancelled = true;
      return outcome;
    } catch (...) {
      outcome.failure = currentFailure(0);
      return outcome;
    }
    outcome.problem = stockProblem(&settings.candidates, request.low, request.high, request.conductors,
                                   request.decimalSeparator);
    if (!outcome.problem.empty()) return outcome;
  } else {
    settings.candidates = seriesValues(request.series, request.low, request.high);
  }
  settings.rangeLow = request.low;
  settings.rangeHigh = request.high;
  settings.conductors = request.conductors;
  settings.count = request.count;
  // Ranked by the precise class, the rows shown come from a larger pool of the search's best.
  const bool precise = request.tolerance.preciseTolerance.has_value();
  if (precise) settings.count = std::min(kSuggestCountHighest, request.count * kPreciseRankingPool);
  settings.seconds = request.seconds;
  settings.seed = request.seed;
  settings.threads = request.threads;
  auto show = [&](int n, const SearchProgress& p) {
    if (progress) progress(n, p);
  };
  try {
    std::unique_ptr<RowEvaluator> chosen;
    const AdcEvaluator* adc = nullptr;
    if (request.adc) {
      auto made = std::make_unique<AdcEvaluator>(request.tolerance, *request.adc);
      adc = made.get();
      chosen = std::move(made);
    } else {
      chosen = std::make_unique<ToleranceEvaluator>(request.tolerance);
    }
    const RowEvaluator& evaluator = *chosen;
    SearchResult result;
    int conductors = settings.conductors;
    std::vector<std::string> lines;
    bool stopped = false;
    if (request.largest) {
      LargestSearch found = searchLargestConductors(settings, evaluator, cancel, show);
      conductors = found.conductors;
      stopped = found.stoppedEarly;
      result = std::move(found.result);
      // The rows shown may be those of a smaller n than the one being searched when the cancel came: the
      // header says the search was stopped all the same.
      result.stoppedEarly = result.stoppedEarly || stopped;
      lines.push_back(largestConductorsLine(found));
    } else {
      result =
          searchSeries(settings, evaluator, cancel, [&](const SearchProgress& p) { show(conductors, p); });
      stopped = result.stoppedEarly;
    }
    lines.insert(lines.begin(), stock ? stockHeaderLine(conductors, request.low, request.high, result,
                                                        request.decimalSeparator)
                                      : suggestHeaderLine(request.series, conductors, request.low,
                                                          request.high, result, request.decimalSeparator));
    // The tester's path and drift, stated after every row's figures as a tolerance run states them.
    std::vector<std::string> pathLines;
    appendPathLines(request.tolerance, request.decimalSeparator, pathLines);
    std::optional<SuggestionChain> chain;
    if (adc) chain = SuggestionChain{request.adc->bits, request.shuntSeries};
    if (precise) {
      rankPrecise(request, cancel, result);  // each row's fewest bits at its choice too
      stopped = stopped || result.stoppedEarly;
    } else if (adc) {
      addFewestBits(*adc, request.threads, cancel, result);
      stopped = stopped || result.stoppedEarly;
    }
    if (!result.rows.empty() && !result.rows.front().figures().suitable) outcome.change = result.change;
    for (size_t i = 0; i < result.rows.size(); ++i) {
      outcome.rowLines.push_back(static_cast<int>(lines.size()));
      appendSuggestionLines(static_cast<int>(i) + 1, result.rows[i], request.decimalSeparator, lines,
                            i == 0 && outcome.change ? &*outcome.change : nullptr, chain ? &*chain : nullptr,
                            &pathLines);
    }
    outcome.cancelled = stopped;
    outcome.conductors = conductors;
    outcome.exhaustive = result.exhaustive;
    outcome.lines = std::move(lines);
    outcome.rows = std::move(result.rows);
  } catch (const RunCancelled&) {
    // The search keeps its rows on cancel; what is left is a cancel outside it.
    outcome = SuggestOutcome{};
    outcome.cancelled = true;
  } catch (...) {
    const Failure failure = currentFailure(0);
    outcome = SuggestOutcome{};
    outcome.failure = failure;
  }
  return outcome;
}

RunRecords suggestionRecords(const SuggestOutcome& outcome, const RunSettings& settings, int firstLine) {
  // The rows were analysed at the shunts the search chose for them, without the yield.
  RunSettings analysed = settings;
  analysed.tolerance.fixedShunt.reset();
  analysed.yield.reset();
  RunRecords records(analysed);
  for (size_t i = 0; i < outcome.rows.size(); ++i) {
    RowRecord record;
    record.row = static_cast<int>(i) + 1;
    record.values = outcome.rows[i].values;
    record.precise = outcome.rows[i].precise;
    if (const AdcResult* adc = outcome.rows[i].adc())
      record.adc = *adc;
    else
      record.tolerance = *outcome.rows[i].tolerance();
    record.firstLine = firstLine + outcome.rowLines[i];
    const int end =
        i + 1 < outcome.rows.size() ? outcome.rowLines[i + 1] : static_cast<int>(outcome.lines.size());
    // The row end "." closes the lines of each row and is not counted, as with the rows of a run.
    record.lineCount = end - outcome.rowLines[i] - 1;
    records.add(std::move(record));
  }
  return records;
}

AdcAnalysis adcAnalysis(const RowRecord& record, const RunSettings& settings) {
  if (!settings.adc || record.values.size() < 2) return Failure{};
  RowRecord analysed;
  analysed.row = record.row;
  analysed.values = record.values;
  analysed.firstLine = record.firstLine;
  analysed.lineCount = record.lineCount;
  try {
    SilentProgress progress;
    const std::atomic<bool> never{false};
    WorkPoll poll(progress, never, threadCount(settings.threads));
    const ConnectionValues values(record.values, poll);
    analysed.adc = analyseAdc(values, record.values, settings.tolerance, *settings.adc, poll);
  } catch (...) {
    return currentFailure(0);
  }
  return analysed;
}

std::string suggestionJson(int rank, const SuggestedRow& row, const SuitabilityChange* change) {
  RowRecord record;
  record.row = rank;
  record.values = row.values;
  if (const ToleranceResult* volts = row.tolerance()) record.tolerance = *volts;
  record.precise = row.precise;
  RunSettings precise;
  precise.mode = Mode::kTolerance;
  if (row.precise) precise.tolerance.preciseTolerance = row.preciseTolerance;
  std::string object = row.precise ? jsonRecord(record, precise) : jsonRecord(record, Mode::kTolerance);
  appendSuggestionJson(object, row, change);
  return object;
}

RunSettings suggestionSettings(const SuggestRequest& request) {
  RunSettings settings;
  settings.mode = Mode::kTolerance;
  settings.supplyVoltage = request.tolerance.supplyVoltage;
  settings.decimalSeparator = request.decimalSeparator;
  settings.threads = request.threads;
  settings.tolerance = request.tolerance;
  settings.tolerance.fixedShunt.reset();
  settings.adc = request.adc;
  settings.shuntSeries = request.adc ? request.shuntSeries : std::nullopt;
  return settings;
}

std::string suggestionJson(int rank, const SuggestedRow& row, const RunSettings& settings,
                           const SuitabilityChange* change) {
  if (!row.adc() && settings.tolerance.pathGiven()) {
    // The volts object with the tester's path, as the tolerance mode writes it.
    RowRecord record;
    record.row = rank;
    record.values = row.values;
    if (const ToleranceResult* volts = row.tolerance()) record.tolerance = *volts;
    record.precise = row.precise;
    RunSettings volts = settings;
    volts.mode = Mode::kTolerance;
    volts.adc.reset();
    volts.yield.reset();
    volts.tolerance.preciseTolerance =
        row.precise ? std::optional<double>(row.preciseTolerance) : std::nullopt;
    std::string object = jsonRecord(record, volts);
    appendSuggestionJson(object, row, change);
    return object;
  }
  if (!row.adc() || !settings.adc) return suggestionJson(rank, row, change);
  RowRecord record;
  record.row = rank;
  record.values = row.values;
  record.adc = *row.adc();
  record.precise = row.precise;
  std::string object = jsonRecord(record, settings);
  appendSuggestionJson(object, row, change);
  return object;
}

}  // namespace tarvelin
