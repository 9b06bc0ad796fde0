// A workbook held in memory, for tests and benchmarks of the run.
#pragma once

#include <string>
#include <vector>

#include "check/progress.h"
#include "run/line_list.h"
#include "run/run_engine.h"
#include "workbook/workbook.h"

namespace tarvelin::reference {

// The active sheet as rows of cells; every cell outside the given ones is empty.
class MemoryWorkbook : public Workbook {
 public:
  MemoryWorkbook() = default;
  explicit MemoryWorkbook(std::vector<std::vector<CellValue>> rows) : rows_(std::move(rows)) {}
  // Rows of numeric cells.
  static MemoryWorkbook ofNumbers(const std::vector<std::vector<double>>& rows);

  CellValue cell(int row, int column) const override;

 private:
  std::vector<std::vector<CellValue>> rows_;
};

using tarvelin::LineList;
using tarvelin::SilentProgress;

}  // namespace tarvelin::reference
