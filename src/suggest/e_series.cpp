// The standard resistor series as tables of one decade each, and their values inside a range.
#include "suggest/e_series.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "common/number_text.h"
#include "workbook/workbook.h"

namespace tarvelin {
namespace {

// The three-digit values: E48 takes every fourth and E96 every second of them.
const std::vector<int> kE192 = {
    100, 101, 102, 104, 105, 106, 107, 109, 110, 111, 113, 114, 115, 117, 118, 120, 121, 123, 124, 126,
    127, 129, 130, 132, 133, 135, 137, 138, 140, 142, 143, 145, 147, 149, 150, 152, 154, 156, 158, 160,
    162, 164, 165, 167, 169, 172, 174, 176, 178, 180, 182, 184, 187, 189, 191, 193, 196, 198, 200, 203,
    205, 208, 210, 213, 215, 218, 221, 223, 226, 229, 232, 234, 237, 240, 243, 246, 249, 252, 255, 258,
    261, 264, 267, 271, 274, 277, 280, 284, 287, 291, 294, 298, 301, 305, 309, 312, 316, 320, 324, 328,
    332, 336, 340, 344, 348, 352, 357, 361, 365, 370, 374, 379, 383, 388, 392, 397, 402, 407, 412, 417,
    422, 427, 432, 437, 442, 448, 453, 459, 464, 470, 475, 481, 487, 493, 499, 505, 511, 517, 523, 530,
    536, 542, 549, 556, 562, 569, 576, 583, 590, 597, 604, 612, 619, 626, 634, 642, 649, 657, 665, 673,
    681, 690, 698, 706, 715, 723, 732, 741, 750, 759, 768, 777, 787, 796, 806, 816, 825, 835, 845, 856,
    866, 876, 887, 898, 909, 920, 931, 942, 953, 965, 976, 988};

// A table of its own, because E192 does not contain these values: it has 267 and 271 but no 270.
// The scale is the same, so scaled() serves both tables.
const std::vector<int> kE24 = {100, 110, 120, 130, 150, 160, 180, 200, 220, 240, 270, 300,
                               330, 360, 390, 430, 470, 510, 560, 620, 680, 750, 820, 910};

// Starts at index 0, so each derived series keeps 100 as its first value: step 4 gives 100, 150,
// 220, 330, 470, 680 from kE24 and 100, 105, 110, 115 and so on from kE192.
std::vector<int> everyNth(const std::vector<int>& values, size_t step) {
  std::vector<int> picked;
  for (size_t i = 0; i < values.size(); i += step) picked.push_back(values[i]);
  return picked;
}

// Hundredths times 10^exponent as the double nearest to that decimal: exact products for exponents from 0
// up, one correctly rounded division below.
double scaled(int hundredths, int exponent) {
  if (exponent >= 0) return hundredths * std::pow(10.0, exponent);
  // Multiplying by 0.01 would round twice, as 0.01 is itself inexact. Dividing by the exact 100
  // rounds once: 470 / 100 is the double 4.7.
  return hundredths / std::pow(10.0, -exponent);
}

}  // namespace

std::optional<ESeries> parseSeries(std::string_view name) {
  // The length is tested first, so that name[0] is not read from an empty text. The rest must
  // match a series' digits in full: "e24" is found, "E240" is not.
  if (name.size() < 2 || (name[0] != 'E' && name[0] != 'e')) return std::nullopt;
  std::string_view digits = name.substr(1);
  for (ESeries series : allSeries())
    if (seriesName(series).substr(1) == digits) return series;
  return std::nullopt;
}

std::string seriesName(ESeries series) {
  switch (series) {
    case ESeries::kE6:
      return "E6";
    case ESeries::kE12:
      return "E12";
    case ESeries::kE24:
      return "E24";
    case ESeries::kE48:
      return "E48";
    case ESeries::kE96:
      return "E96";
    case ESeries::kE192:
      return "E192";
  }
  return "";
}

const std::vector<ESeries>& allSeries() {
  static const std::vector<ESeries> all = {ESeries::kE6,  ESeries::kE12, ESeries::kE24,
                                           ESeries::kE48, ESeries::kE96, ESeries::kE192};
  return all;
}

const std::vector<int>& decadeHundredths(ESeries series) {
  // Built once, on the first call, and kept until the program ends, so the references returned
  // below stay valid for callers.
  static const std::vector<int> e6 = everyNth(kE24, 4), e12 = everyNth(kE24, 2), e48 = everyNth(kE192, 4),
                                e96 = everyNth(kE192, 2);
  switch (series) {
    case ESeries::kE6:
      return e6;
    case ESeries::kE12:
      return e12;
    case ESeries::kE24:
      return kE24;
    case ESeries::kE48:
      return e48;
    case ESeries::kE96:
      return e96;
    case ESeries::kE192:
      return kE192;
  }
  return kE192;
}

std::vector<double> seriesValues(ESeries series, double low, double high) {
  std::vector<double> values;
  // Written as negated comparisons so that a NaN bound is refused too. Past this line both
  // logarithms are finite and their casts to int are defined.
  if (!(low > 0) || !(high >= low) || !std::isfinite(high)) return values;
  // Decade d holds the values hundredths * 10^(d - 2), from 1 * 10^d up to below 10 * 10^d.
  const int first = static_cast<int>(std::floor(std::log10(low))) - 1;
  // One decade is added at each end in case log10 rounds across a power of ten; the range test
  // below drops the surplus. For 4.7 to 47 the loop runs over decades -1 to 2, and only 0 and 1
  // give values.
  const int last = static_cast<int>(std::floor(std::log10(high))) + 1;
  for (int decade = first; decade <= last; ++decade)
    for (int hundredths : decadeHundredths(series)) {
      double value = scaled(hundredths, decade - 2);
      // The result needs no sorting: a decade's table ascends and ends below 1000, where the next
      // decade begins.
      if (value >= low && value <= high) values.push_back(value);
    }
  return values;
}

namespace {

// Where a stock table ends: this many empty rows, or empty cells of a row, one after another.
constexpr int kStockEmptyRows = 1024;
constexpr int kStockEmptyCells = 64;

}  // namespace

std::vector<double> stockValues(const std::string& path, double low, double high,
                                const std::string& separator, const std::atomic<bool>* cancel) {
  std::unique_ptr<Workbook> book = openWorkbook(path, cancel);
  std::vector<double> values;
  // emptyRows counts consecutive empty rows only, so a gap of 1023 is read across, while a table
  // whose first 1024 rows are empty gives no values.
  for (int row = 0, emptyRows = 0; emptyRows < kStockEmptyRows; ++row) {
    bool any = false;
    for (int column = 0, emptyCells = 0; emptyCells < kStockEmptyCells; ++column) {
      const CellValue cell = book->cell(row, column);
      // A text cell without characters counts as empty, so a run of them ends the row just as
      // missing cells do.
      if (cell.type == CellValue::Type::kEmpty ||
          (cell.type == CellValue::Type::kText && cell.text.empty())) {
        ++emptyCells;
        continue;
      }
      emptyCells = 0;
      // Content of any kind keeps the table going: a row holding only a header or a note gives no
      // value, yet it resets the count of empty rows.
      any = true;
      std::optional<double> value;
      if (cell.type == CellValue::Type::kNumber)
        value = cell.number;
      else if (cell.type == CellValue::Type::kText)
        value = parseRegionalNumber(cell.text, separator);
      // A value is absent when the text is not a number or the cell is of another type. NaN fails
      // the first comparison, and the finite test matters when high is infinite.
      if (value && *value > 0 && std::isfinite(*value) && *value >= low && *value <= high)
        values.push_back(*value);
    }
    emptyRows = any ? 0 : emptyRows + 1;
    // Rows are read in ascending order and never revisited, so the earlier ones are no longer
    // needed.
    book->releaseRowsBefore(row);
  }
  std::sort(values.begin(), values.end());
  // unique removes only adjacent equals, hence the sort before it. The search also relies on this
  // order, as it looks candidates up by binary search.
  values.erase(std::unique(values.begin(), values.end()), values.end());
  return values;
}

}  // namespace tarvelin
