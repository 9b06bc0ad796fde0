// Rows of values held in memory as a workbook, so that rows the program made itself (a series search's) are
// checked by the same run as the rows of a table file.
#pragma once

#include <vector>

#include "workbook/workbook.h"

namespace tarvelin {

// The active sheet of rows of number cells from column A; every other cell is empty.
class RowsWorkbook : public Workbook {
 public:
  explicit RowsWorkbook(std::vector<std::vector<double>> rows) : rows_(std::move(rows)) {}

  CellValue cell(int row, int column) const override {
    if (row < 0 || column < 0 || row >= static_cast<int>(rows_.size())) return CellValue::empty();
    const std::vector<double>& line = rows_[static_cast<size_t>(row)];
    if (column >= static_cast<int>(line.size())) return CellValue::empty();
    return CellValue::ofNumber(line[static_cast<size_t>(column)]);
  }
  double shareBefore(int row) const override {
    return rows_.empty() ? 0 : static_cast<double>(row) / static_cast<double>(rows_.size());
  }

 private:
  std::vector<std::vector<double>> rows_;
};

}  // namespace tarvelin
