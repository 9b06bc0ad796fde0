// Reading one resistor row of the table: values from column 1 up to the first empty cell.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "workbook/workbook.h"

namespace tarvelin {

struct ResistorRow {
  std::vector<double> values;  // ohms, index 0 = column 1; at least one value
  std::string text;            // each value's number text followed by one blank
  double maximum = 0;
};

// A cell that is no number greater than 0; row and column count from 0.
struct BadCell {
  int row = 0;
  int column = 0;
};

// True when the cell in column 1 of the row is not empty. Empty means no content or the empty text.
bool rowPresent(const Workbook& book, int row);

// Reads the row; a numeric cell or a text that converts under the regional `separator` must be > 0.
// Returns the bad cell instead when one is found. Reading stops after 2^20 + 1 values: only a .csv line can
// be that long, and such a row is far too long to enumerate anyway.
struct RowReadResult {
  std::optional<ResistorRow> row;
  BadCell bad;
};
RowReadResult readRow(const Workbook& book, int row, const std::string& separator);

// Reads the row's values and maximum into `into`, whose storage is reused; its text is left alone. Returns
// false and sets `bad` when a bad cell is found.
bool readRowValues(const Workbook& book, int row, const std::string& separator, ResistorRow& into,
                   BadCell& bad);

// Appends the row text of the values to `text`: each value's number text followed by one blank.
void appendRowText(const std::vector<double>& values, const std::string& separator, std::string& text);

// The text of the message for a bad cell.
std::string badCellMessage(const BadCell& bad);

}  // namespace tarvelin
