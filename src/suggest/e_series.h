// The standard resistor series E6 … E192: their values per decade and the values of a series inside a range.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

enum class ESeries { kE6, kE12, kE24, kE48, kE96, kE192 };

// The series search's series when none is given (the other defaults of the search: analysis/defaults.h):
// E24, the series of the common 1 % and 5 % resistors.
inline constexpr ESeries kSearchSeriesDefault = ESeries::kE24;

// "E6", "E12", "E24", "E48", "E96", "E192" (the letter in either case); nothing for any other text.
std::optional<ESeries> parseSeries(std::string_view name);
std::string seriesName(ESeries series);
// The series in ascending order of density, for choosers.
const std::vector<ESeries>& allSeries();

// The values of one decade in hundredths, ascending: E24 gives 100, 110, 120, 130, 150, … 910. E6, E12 and
// E24 keep their historical values (2.7, 3.3, 4.7, 8.2, …); E48, E96 and E192 are the three-digit values,
// with E192's 9.20 where the geometric formula gives 9.19.
const std::vector<int>& decadeHundredths(ESeries series);

// Every standard value of the series in [low, high] ohms, ascending. Each value is the double nearest to its
// decimal form (4.7 Ω is the double 4.7, 47 kΩ is 47000 exactly), so that it compares equal to the value
// typed or read from a table. Empty when low > high or either bound is not a positive finite number.
std::vector<double> seriesValues(ESeries series, double low, double high);

// The values a stock table offers in [low, high] ohms: every positive finite number of the table file at
// `path` (any format openWorkbook reads; a number cell, or a text that is a number under the regional
// `separator`), each once, ascending; other cells (headers, notes) are passed over. Blank lines and blank
// cells between values are passed over too: the table ends after 1024 empty rows in a row, a row after 64
// empty cells in a row.
// Throws what openWorkbook and the workbook's cells throw: FailureError for a file that cannot be read,
// ReadCancelled when `cancel` is set.
std::vector<double> stockValues(const std::string& path, double low, double high,
                                const std::string& separator, const std::atomic<bool>* cancel = nullptr);

}  // namespace tarvelin
