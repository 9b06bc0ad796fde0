// Result lines and the progress caption of the series search.
#include "suggest/suggestion_lines.h"

#include <cmath>

#include "analysis/result_lines.h"
#include "common/number_text.h"
#include "common/texts.h"
#include "suggest/suggest_texts.h"

namespace tarvelin {

std::string searchProblem(ESeries series, double low, double high, int conductors,
                          const std::string& separator) {
  if (!(low > 0) || !(high > 0) || !std::isfinite(low) || !std::isfinite(high))
    return texts::kSuggestRangeNotPositive;
  const std::string range = numberText(low, separator) + ".." + numberText(high, separator);
  if (low > high) return texts::kSuggestRangeEmpty + range + texts::kSuggestRangeEmptyEnd;
  if (conductors < kMinSuggestConductors || conductors > kMaxSuggestConductors)
    return texts::kSuggestConductorsOutside;
  const size_t values = seriesValues(series, low, high).size();
  if (values < static_cast<size_t>(conductors))
    return texts::kSuggestFewValues + range + texts::kSuggestFewValuesSeries + seriesName(series) +
           texts::kSuggestFewValuesCount + std::to_string(values) + texts::kSuggestFewValuesLess +
           std::to_string(conductors) + ")";
  return {};
}

std::string suggestHeaderLine(ESeries series, int conductors, double low, double high,
                              const SearchResult& result, const std::string& separator) {
  return std::string(texts::kSuggestHeader) + seriesName(series) + texts::kSuggestHeaderOf +
         std::to_string(conductors) + texts::kSuggestHeaderRange + numberText(low, separator) +
         texts::kSuggestHeaderTo + numberText(high, separator) + texts::kSuggestHeaderEvaluated +
         std::to_string(result.evaluations) + texts::kSuggestHeaderSeconds +
         numberText(roundHalfEven(result.elapsedSeconds, 1), separator) + texts::kSuggestHeaderSecondsEnd +
         (result.exhaustive ? texts::kSuggestHeaderExhaustive : texts::kSuggestHeaderEnd);
}

std::string largestConductorsLine(const LargestSearch& found) {
  if (found.largest > 0) return texts::kSuggestMaxConductors + std::to_string(found.largest) + texts::kRowEnd;
  return texts::kSuggestNoSuitable + std::to_string(found.conductors) + texts::kSuggestNoSuitableEnd;
}

void appendSuggestionLines(int rank, const SuggestedRow& row, const std::string& separator,
                           std::vector<std::string>& lines) {
  std::string values;
  for (double v : row.values) values += (values.empty() ? "" : " ") + numberText(v, separator);
  lines.push_back(std::string(texts::kSuggestRowPrefix) + std::to_string(rank) + ": " + values +
                  texts::kRowEnd);
  appendToleranceLines(row.figures, false, separator, lines);
  lines.push_back(texts::kRowEnd);
}

std::string suggestProgressCaption(int conductors, const SearchProgress& p, const std::string& separator) {
  return std::string(texts::kSuggestProgress) + std::to_string(conductors) + texts::kSuggestProgressTime +
         numberText(roundHalfEven(p.elapsedSeconds, 1), separator) + texts::kProgressCounter +
         numberText(p.budgetSeconds, separator) + texts::kSuggestProgressSeconds +
         std::to_string(p.evaluations) + texts::kSuggestProgressBest +
         numberText(tolerancePercent(p.bestResistorTolerance), separator) + texts::kSuggestProgressPercent;
}

}  // namespace tarvelin
