// Checking the cells a workbook reader gives against a table of expected values.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "workbook/workbook.h"

namespace tarvelin::testing {

struct Expect {
  int row, column;
  CellValue::Type type;
  double number;
  std::string text;
};

inline void expectCells(const Workbook& book, const std::vector<Expect>& cells, const std::string& where) {
  for (const auto& e : cells) {
    CellValue v = book.cell(e.row, e.column);
    SCOPED_TRACE(where + " cell " + std::to_string(e.row) + "," + std::to_string(e.column));
    EXPECT_EQ(v.type, e.type);
    if (e.type == CellValue::Type::kText || e.type == CellValue::Type::kError) {
      EXPECT_EQ(v.text, e.text);
    } else {
      EXPECT_EQ(v.number, e.number);
    }
  }
}

}  // namespace tarvelin::testing
