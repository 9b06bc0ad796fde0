// Test doubles of the run's surroundings: a workbook held in memory and a progress sink that ignores everything.
#pragma once

#include <string>
#include <vector>

#include "check/line_list.h"
#include "check/run_engine.h"
#include "check/spreadsheet/workbook.h"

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

class SilentProgress : public ProgressSink {
 public:
  void report(const Progress&) override {}
};

}  // namespace tarvelin::reference
