// Test doubles of the run's surroundings: a workbook held in memory, a result list over a vector of lines and
// a progress sink that ignores everything.
#pragma once

#include <string>
#include <vector>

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

class LineList : public ResultList {
 public:
  LineList() = default;
  explicit LineList(std::vector<std::string> lines) : lines_(std::move(lines)) {}

  void append(const std::string& line) override { lines_.push_back(line); }
  std::string last() const override { return lines_.empty() ? std::string() : lines_.back(); }
  void removeLast() override {
    if (!lines_.empty()) lines_.pop_back();
  }
  int count() const override { return static_cast<int>(lines_.size()); }

  const std::vector<std::string>& lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

class SilentProgress : public ProgressSink {
 public:
  void report(const Progress&) override {}
};

}  // namespace tarvelin::reference
