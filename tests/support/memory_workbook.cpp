// Test doubles of the run's surroundings.
#include "support/memory_workbook.h"

namespace tarvelin::reference {

// Rows may differ in length and are not padded: cell() answers for the missing cells at the end of
// a short row.
MemoryWorkbook MemoryWorkbook::ofNumbers(const std::vector<std::vector<double>>& rows) {
  std::vector<std::vector<CellValue>> cells;
  cells.reserve(rows.size());
  for (const auto& row : rows) {
    std::vector<CellValue> line;
    line.reserve(row.size());
    for (double v : row) line.push_back(CellValue::ofNumber(v));
    cells.push_back(std::move(line));
  }
  return MemoryWorkbook(std::move(cells));
}

CellValue MemoryWorkbook::cell(int row, int column) const {
  // Negative indexes must be turned away before the casts to size_t, which would make them huge.
  if (row < 0 || column < 0 || row >= static_cast<int>(rows_.size())) return CellValue::empty();
  const auto& line = rows_[static_cast<size_t>(row)];
  // The width is checked per row: with rows of 3 and 1 cells, (0, 2) is a cell and (1, 2) is
  // empty.
  if (column >= static_cast<int>(line.size())) return CellValue::empty();
  return line[static_cast<size_t>(column)];
}

}  // namespace tarvelin::reference
