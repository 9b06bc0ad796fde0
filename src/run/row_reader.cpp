// Reading and checking the cells of one resistor row.
#include "run/row_reader.h"

#include <cmath>

#include "common/number_text.h"
#include "common/texts.h"

namespace tarvelin {

namespace {

// Reading a row stops once it holds more than this many values; the cells after them are not read.
constexpr int kMaxRowValues = 1 << 20;

// A number cell is never empty, not even 0: a 0 is a bad cell and does not end the row.
bool isEmpty(const CellValue& v) {
  return v.type == CellValue::Type::kEmpty || (v.type == CellValue::Type::kText && v.text.empty());
}

}  // namespace

bool rowPresent(const Workbook& book, int row) {
  return !isEmpty(book.cell(row, 0));
}

RowReadResult readRow(const Workbook& book, int row, const std::string& separator) {
  RowReadResult result;
  ResistorRow data;
  data.values.reserve(16);  // a short row grows without moving
  if (!readRowValues(book, row, separator, data, result.bad)) return result;
  appendRowText(data.values, separator, data.text);
  result.row = std::move(data);
  return result;
}

bool readRowValues(const Workbook& book, int row, const std::string& separator, ResistorRow& into,
                   BadCell& bad) {
  // Clearing keeps the capacity, so a caller that passes the same row again avoids new
  // allocations.
  into.values.clear();
  into.maximum = 0;
  for (int column = 0;; ++column) {
    CellValue cell = book.cell(row, column);
    // Tested before any conversion, so an empty first cell returns true with no values, which
    // RowSource takes as the table's end.
    if (isEmpty(cell)) break;
    std::optional<double> value;
    if (cell.type == CellValue::Type::kNumber)
      value = cell.number;
    else if (cell.type == CellValue::Type::kText)
      value = parseRegionalNumber(cell.text, separator);
    // The negated comparison also catches NaN, and isfinite then rejects infinity; a cell of any
    // other type has no value and is bad too.
    if (!value || !(*value > 0) || !std::isfinite(*value)) {
      bad = BadCell{row, column};
      return false;
    }
    into.values.push_back(*value);
    if (into.maximum < *value) into.maximum = *value;
    // Checked after the push, so a cut row holds 1048577 values and still returns true.
    if (static_cast<int>(into.values.size()) > kMaxRowValues) break;
  }
  return true;
}

void appendRowText(const std::vector<double>& values, const std::string& separator, std::string& text) {
  for (double value : values) {
    text += numberText(value, separator);
    text += ' ';
  }
}

std::string badCellMessage(const BadCell& bad) {
  // Indices from 0 become positions from 1: BadCell{4, 2} is reported as 5 and 3.
  return std::string(texts::kBadCellPrefix) + std::to_string(bad.row + 1) + texts::kBadCellColumn +
         std::to_string(bad.column + 1) + texts::kBadCellEnd;
}

}  // namespace tarvelin
