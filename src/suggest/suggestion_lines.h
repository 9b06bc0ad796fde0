// The result lines of suggested rows: the one place where the search's figures meet the decimal separator.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "suggest/e_series.h"
#include "suggest/series_search.h"

namespace tarvelin {

// What is wrong with searching n values of `series` in [low, high] ohms, as a Russian sentence without the
// final stop; empty when nothing is.
std::string searchProblem(ESeries series, double low, double high, int conductors,
                          const std::string& separator);

// What is wrong with searching n values of a stock list in [low, high] ohms, as searchProblem; `values`
// are those the list offers in the range, or null before the list is read (the range and n only).
std::string stockProblem(const std::vector<double>* values, double low, double high, int conductors,
                         const std::string& separator);

// The header line of one search, marked when it was stopped early.
std::string suggestHeaderLine(ESeries series, int conductors, double low, double high,
                              const SearchResult& result, const std::string& separator);

// The line that states the largest number of conductors with a suitable row.
std::string largestConductorsLine(const LargestSearch& found);

// The header line of a search of a stock list (values read from a file) instead of a series, likewise.
std::string stockHeaderLine(int conductors, double low, double high, const SearchResult& result,
                            const std::string& separator);

// The lines of one suggested row: the row (its values ascending, as number texts, "(также ×10)" when scaled
// copies fit the candidates), then the tolerance mode's lines of the row (best shunt, smallest margin and its
// pair, largest resistor tolerance, largest analyser error, verdict), the margin with exact resistors when
// the row has no resistor tolerance, what would make it suitable when `change` is given, then ".". `rank`
// counts from 1.
// A row of the ADC's result gets the tolerance mode's ADC lines (`chain` given with it) in
// place of the volts lines (appendAdcLines: the standard shunt of `chain->shuntSeries`, the margin in LSB at
// `chain->bits`, …), the margin with exact resistors is in LSB, and what would make the row suitable is
// the shunt tolerance and the fewest ADC bits (the ADC's error is in LSB: no analyser error).
struct SuggestionChain {
  int bits = 12;
  std::optional<std::string> shuntSeries;  // "E96" when the shunt was chosen from a series
};
// `pathLines`, the lines that state the tester's path and drift as the tolerance mode gives them, follow the
// row's figures as they follow a tolerance run's.
void appendSuggestionLines(int rank, const SuggestedRow& row, const std::string& separator,
                           std::vector<std::string>& lines, const SuitabilityChange* change = nullptr,
                           const SuggestionChain* chain = nullptr,
                           const std::vector<std::string>* pathLines = nullptr);

// The suggestion's own JSON fields, each preceded by ",": "scaled_copies", "exact_margin_volt" (null unless
// the row has no resistor tolerance; with the row's ADC result always null, and "exact_margin_lsb" follows in
// its place), and with `change` "suitable_shunt_tolerance_percent", "suitable_analyser_error_volt",
// "suitable_adc_bits" (null where none exists). Inserted before the closing brace of the tolerance mode's
// object `object`.
void appendSuggestionJson(std::string& object, const SuggestedRow& row, const SuitabilityChange* change);

// The progress caption.
std::string suggestProgressCaption(int conductors, const SearchProgress& progress,
                                   const std::string& separator);

}  // namespace tarvelin
