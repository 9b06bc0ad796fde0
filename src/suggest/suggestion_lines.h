// The result lines of suggested rows: the one place where the search's figures meet the decimal separator.
#pragma once

#include <string>
#include <vector>

#include "suggest/e_series.h"
#include "suggest/series_search.h"

namespace tarvelin {

// The figures as shown: the resistor tolerance in percent rounded down to 0.001 % and the analyser error
// rounded down to 1 µV, so that a shown figure is always safe.
double shownTolerancePercent(double fraction);
double shownAnalyserError(double volts);

// What is wrong with searching n values of `series` in [low, high] ohms, as a Russian sentence without the
// final stop; empty when nothing is.
std::string searchProblem(ESeries series, double low, double high, int conductors,
                          const std::string& separator);

// The header line of one search.
std::string suggestHeaderLine(ESeries series, int conductors, double low, double high,
                              const SearchResult& result, const std::string& separator);

// The line that states the largest number of conductors with a suitable row.
std::string largestConductorsLine(const LargestSearch& found);

// The lines of one suggested row: the row (its values ascending, as number texts), its largest resistor
// tolerance, largest analyser error, best shunt and verdict, then ".". `rank` counts from 1.
void appendSuggestionLines(int rank, const SuggestedRow& row, const std::string& separator,
                           std::vector<std::string>& lines);

// The progress caption.
std::string suggestProgressCaption(int conductors, const SearchProgress& progress,
                                   const std::string& separator);

}  // namespace tarvelin
