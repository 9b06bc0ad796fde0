// The result lines of suggested rows: the one place where the search's figures meet the decimal separator.
#pragma once

#include <string>
#include <vector>

#include "suggest/e_series.h"
#include "suggest/series_search.h"

namespace tarvelin {

// What is wrong with searching n values of `series` in [low, high] ohms, as a Russian sentence without the
// final stop; empty when nothing is.
std::string searchProblem(ESeries series, double low, double high, int conductors,
                          const std::string& separator);

// The header line of one search.
std::string suggestHeaderLine(ESeries series, int conductors, double low, double high,
                              const SearchResult& result, const std::string& separator);

// The line that states the largest number of conductors with a suitable row.
std::string largestConductorsLine(const LargestSearch& found);

// The lines of one suggested row: the row (its values ascending, as number texts), then the tolerance mode's
// lines of the row (best shunt, smallest margin and its pair, largest resistor tolerance, largest analyser
// error, verdict), then ".". `rank` counts from 1.
void appendSuggestionLines(int rank, const SuggestedRow& row, const std::string& separator,
                           std::vector<std::string>& lines);

// The progress caption.
std::string suggestProgressCaption(int conductors, const SearchProgress& progress,
                                   const std::string& separator);

}  // namespace tarvelin
