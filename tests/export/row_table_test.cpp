// Row tables read back by the program's own table reader, in both formats, and a failed write.
#include "export/row_table.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/failure.h"
#include "workbook/workbook.h"

namespace tarvelin {
namespace {

namespace fs = std::filesystem;

TEST(RowTable, ReadsBackExactlyInBothFormats) {
  // Rows of different lengths give the table a ragged right edge, and 1.0 / 3 reads back equal
  // only if enough digits are written.
  const std::vector<std::vector<double>> rows = {{100, 215, 4.7, 1.0 / 3}, {1e21, 47000}, {3}};
  const fs::path folder = fs::temp_directory_path() / "tarvelin_row_table_test";
  fs::create_directories(folder);
  for (const char* name : {"rows.csv", "rows.XLSX"}) {
    const std::string path = (folder / name).string();
    writeRowTable(path, rows);
    auto workbook = openWorkbook(path);
    for (size_t r = 0; r < rows.size(); ++r) {
      for (size_t c = 0; c < rows[r].size(); ++c) {
        CellValue cell = workbook->cell(static_cast<int>(r), static_cast<int>(c));
        EXPECT_EQ(cell.type, CellValue::Type::kNumber) << name;
        EXPECT_EQ(cell.number, rows[r][c]) << name << " " << r << " " << c;
      }
      // A cell past a row's own end must be empty even where a longer row has a value: row 2 holds
      // only 3, while row 1 has 47000 in that column.
      EXPECT_EQ(workbook->cell(static_cast<int>(r), static_cast<int>(rows[r].size())).type,
                CellValue::Type::kEmpty);
    }
    EXPECT_EQ(workbook->cell(3, 0).type, CellValue::Type::kEmpty);
  }
  // Nothing is left beside the tables.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
  // The folder name is fixed, so files left here would be counted by the next run's check for
  // exactly two entries.
  fs::remove_all(folder);
}

TEST(RowTable, UnwritableTargetFailsAndKeepsNothing) {
  // The folder's parent is missing too, and the writer must fail rather than create the folder to
  // make room for the table.
  const fs::path folder = fs::temp_directory_path() / "tarvelin_row_table_missing" / "no";
  EXPECT_THROW(writeRowTable((folder / "rows.csv").string(), {{1}}), FailureError);
  EXPECT_THROW(writeRowTable((folder / "rows.xlsx").string(), {{1}}), FailureError);
  EXPECT_FALSE(fs::exists(folder));
}

}  // namespace
}  // namespace tarvelin
