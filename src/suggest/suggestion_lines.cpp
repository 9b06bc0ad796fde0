// Result lines and the progress caption of the series search.
#include "suggest/suggestion_lines.h"

#include <cmath>

#include "analysis/result_lines.h"
#include "common/number_text.h"
#include "common/texts.h"
#include "suggest/suggest_texts.h"

namespace tarvelin {

namespace {

// The range and n, before the values are counted.
std::string rangeProblem(double low, double high, int conductors, const std::string& separator) {
  // Written as !(x > 0) so that a NaN, which fails every comparison, is refused too; infinities
  // need the separate test.
  if (!(low > 0) || !(high > 0) || !std::isfinite(low) || !std::isfinite(high))
    return texts::kSuggestRangeNotPositive;
  // Equal bounds pass: whether one value is enough is left to the count of values.
  if (low > high)
    return texts::kSuggestRangeEmpty + numberText(low, separator) + ".." + numberText(high, separator) +
           texts::kSuggestRangeEmptyEnd;
  if (conductors < kMinSuggestConductors || conductors > kMaxSuggestConductors)
    return texts::kSuggestConductorsOutside;
  // An empty text means no problem, here and in the two functions that build on this one.
  return {};
}

// `source` is joined directly to the upper bound and the count, so it must bring its own spaces.
// The closing bracket matches the one that ends kSuggestFewValuesLess.
std::string fewValues(const std::string& source, size_t values, double low, double high, int conductors,
                      const std::string& separator) {
  return texts::kSuggestFewValues + numberText(low, separator) + ".." + numberText(high, separator) + source +
         std::to_string(values) + texts::kSuggestFewValuesLess + std::to_string(conductors) + ")";
}

}  // namespace

std::string searchProblem(ESeries series, double low, double high, int conductors,
                          const std::string& separator) {
  std::string problem = rangeProblem(low, high, conductors, separator);
  // The range is settled before the series is expanded, so seriesValues() gets finite, positive
  // bounds in order, and the cast below gets a positive n.
  if (!problem.empty()) return problem;
  const size_t values = seriesValues(series, low, high).size();
  if (values < static_cast<size_t>(conductors))
    return fewValues(texts::kSuggestFewValuesSeries + seriesName(series) + texts::kSuggestFewValuesCount,
                     values, low, high, conductors, separator);
  return {};
}

std::string stockProblem(const std::vector<double>* values, double low, double high, int conductors,
                         const std::string& separator) {
  std::string problem = rangeProblem(low, high, conductors, separator);
  // Without a list only the range and n can be judged. The list is counted whole, as given: low
  // and high serve the wording, so the caller must have limited the values to the range.
  if (!problem.empty() || !values || values->size() >= static_cast<size_t>(conductors)) return problem;
  return fewValues(texts::kSuggestFewValuesStock, values->size(), low, high, conductors, separator);
}

namespace {

// The header after the name of what the values come from: n, the range, the rows evaluated and the time,
// then how the search ended.
std::string headerTail(int conductors, double low, double high, const SearchResult& result,
                       const std::string& separator) {
  // A stop takes precedence over a complete enumeration: finish() can return both flags set when
  // the cancel arrives during its last step, the search for a suitable change. The row count is
  // that of rows examined, including those the screen ruled out.
  return texts::kSuggestHeaderOf + std::to_string(conductors) + texts::kSuggestHeaderRange +
         numberText(low, separator) + texts::kSuggestHeaderTo + numberText(high, separator) +
         texts::kSuggestHeaderEvaluated + std::to_string(result.evaluations) + texts::kSuggestHeaderSeconds +
         numberText(roundHalfEven(result.elapsedSeconds, 1), separator) + texts::kSuggestHeaderSecondsEnd +
         (result.stoppedEarly ? texts::kSuggestHeaderStopped
          : result.exhaustive ? texts::kSuggestHeaderExhaustive
                              : texts::kSuggestHeaderEnd);
}

}  // namespace

std::string suggestHeaderLine(ESeries series, int conductors, double low, double high,
                              const SearchResult& result, const std::string& separator) {
  return texts::kSuggestHeader + seriesName(series) + headerTail(conductors, low, high, result, separator);
}

std::string stockHeaderLine(int conductors, double low, double high, const SearchResult& result,
                            const std::string& separator) {
  // The explicit string is needed because both texts are plain pointers, which cannot be added.
  return std::string(texts::kSuggestHeader) + texts::kSuggestStockName +
         headerTail(conductors, low, high, result, separator);
}

std::string largestConductorsLine(const LargestSearch& found) {
  // With `largest` at 0, `conductors` names the n whose rows are shown instead.
  if (found.largest > 0) return texts::kSuggestMaxConductors + std::to_string(found.largest) + texts::kRowEnd;
  return texts::kSuggestNoSuitable + std::to_string(found.conductors) + texts::kSuggestNoSuitableEnd;
}

namespace {

// The largest shunt tolerance at which the row suits, or that not even an exact shunt makes it suit.
std::string shuntChangeLine(const SuitabilityChange& change, const std::string& separator) {
  // The test is for presence, not size: a tolerance of 0 that is present is still worded as a
  // limit.
  return change.shuntTolerance
             ? texts::kSuggestShuntChange + numberText(tolerancePercent(*change.shuntTolerance), separator) +
                   texts::kTolerancePercentEnd
             : std::string(texts::kSuggestShuntNone);
}

}  // namespace

// Appends one row's block to `lines`, leaving what is there: the values, the precise class if any,
// the model's figures, the path lines, the exact margin and the advice. The three pointers may be
// null, and their parts are then left out or take defaults.
void appendSuggestionLines(int rank, const SuggestedRow& row, const std::string& separator,
                           std::vector<std::string>& lines, const SuitabilityChange* change,
                           const SuggestionChain* chain, const std::vector<std::string>* pathLines) {
  // Shared by both models so that the path lines stand in the same place, after the figures and
  // before the exact margin.
  auto appendPath = [&] {
    if (pathLines) lines.insert(lines.end(), pathLines->begin(), pathLines->end());
  };
  std::string values;
  // The separator is empty only before the first value, so 100, 220 and 470 become "100 220 470".
  for (double v : row.values) values += (values.empty() ? "" : " ") + numberText(v, separator);
  lines.push_back(std::string(texts::kSuggestRowPrefix) + std::to_string(rank) + ": " + values +
                  (row.scaledCopies > 0 ? texts::kSuggestScaledCopies : "") + texts::kRowEnd);
  if (row.precise) appendPreciseLine(*row.precise, row.preciseTolerance, separator, lines);
  if (const AdcResult* adc = row.adc()) {
    // Without a chain the defaults are used; the reference keeps the temporary alive to the end of
    // the block.
    const SuggestionChain& c = chain ? *chain : SuggestionChain{};
    appendAdcLines(*adc, c.bits, false, c.shuntSeries, separator, lines);
    appendPath();
    // The same test for 0 decides in Search::figure() whether the exact margin is computed, so the
    // line appears just where the figure has a meaning.
    if (adc->maxResistorTolerance == 0)
      lines.push_back(std::string(texts::kSuggestExactMargin) +
                      significantText(row.exactMargin, 4, separator) + texts::kSuggestExactMarginLsb);
    if (change) {
      lines.push_back(shuntChangeLine(*change, separator));
      // No bits here means that even 32 do not suffice, so the absence gets a line of its own.
      lines.push_back(change->adcBits ? texts::kSuggestAdcChange + std::to_string(*change->adcBits) +
                                            texts::kSuggestAdcBits
                                      : std::string(texts::kSuggestAdcNone));
    }
    lines.push_back(texts::kRowEnd);
    return;
  }
  // The variant holds one of two results and the ADC's has returned above, so the pointer is not
  // null.
  const ToleranceResult& volts = *row.tolerance();
  appendToleranceLines(volts, false, separator, lines);
  appendPath();
  if (volts.maxResistorTolerance == 0)
    lines.push_back(std::string(texts::kSuggestExactMargin) + numberText(row.exactMargin, separator) +
                    texts::kToleranceVoltEnd);
  if (change) {
    lines.push_back(shuntChangeLine(*change, separator));
    lines.push_back(change->analyserError
                        ? texts::kSuggestAnalyserChange + numberText(*change->analyserError, separator) +
                              texts::kToleranceVoltEnd
                        : std::string(texts::kSuggestAnalyserNone));
    // Unlike with the ADC, missing bits say nothing about the row here, so no line is written.
    if (change->adcBits)
      lines.push_back(texts::kSuggestAdcChange + std::to_string(*change->adcBits) + texts::kSuggestAdcBits);
  }
  lines.push_back(texts::kRowEnd);
}

// Extends `object` in place. It must already hold at least one member, because the new fields
// start with a comma: {"a":1} becomes {"a":1,"scaled_copies":0,…}.
void appendSuggestionJson(std::string& object, const SuggestedRow& row, const SuitabilityChange* change) {
  const bool exact = row.figures().maxResistorTolerance == 0;
  // The volt field is written for every row, as null when the row has a tolerance or comes from
  // the ADC; the LSB field exists only for ADC rows. So an ADC row of tolerance 0 has null volts
  // and a number in LSB.
  std::string fields = ",\"scaled_copies\":" + std::to_string(row.scaledCopies) + ",\"exact_margin_volt\":" +
                       (exact && !row.adc() ? roundTripText(row.exactMargin) : "null");
  if (row.adc()) fields += ",\"exact_margin_lsb\":" + (exact ? roundTripText(row.exactMargin) : "null");
  // Without a change these fields are missing altogether; with one, a null marks a figure that
  // does not exist.
  if (change) {
    auto figure = [](const std::optional<double>& v) { return v ? roundTripText(*v) : std::string("null"); };
    fields += ",\"suitable_shunt_tolerance_percent\":" +
              (change->shuntTolerance ? roundTripText(tolerancePercent(*change->shuntTolerance))
                                      : std::string("null")) +
              ",\"suitable_analyser_error_volt\":" + figure(change->analyserError) +
              ",\"suitable_adc_bits\":" + (change->adcBits ? std::to_string(*change->adcBits) : "null");
  }
  // The last brace is the object's own when the text ends with it, so nested objects before it are
  // left alone. Text without a brace stays unchanged.
  const size_t close = object.rfind('}');
  if (close == std::string::npos) return;
  object.insert(close, fields);
}

std::string suggestProgressCaption(int conductors, const SearchProgress& p, const std::string& separator) {
  // Only the elapsed time is rounded, to one decimal, so the caption stays short as it ticks; the
  // budget appears as it was set. Until a row with a tolerance is found, the best tolerance reads
  // 0.
  return std::string(texts::kSuggestProgress) + std::to_string(conductors) + texts::kSuggestProgressTime +
         numberText(roundHalfEven(p.elapsedSeconds, 1), separator) + texts::kProgressCounter +
         numberText(p.budgetSeconds, separator) + texts::kSuggestProgressSeconds +
         std::to_string(p.evaluations) + texts::kSuggestProgressBest +
         numberText(tolerancePercent(p.bestResistorTolerance), separator) + texts::kSuggestProgressPercent;
}

}  // namespace tarvelin
