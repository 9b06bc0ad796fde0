// The threshold table read back by our own .csv reader and by an independent .xlsx reader, a row with equal
// connections, and files that cannot be written.
#include "export/threshold_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "common/failure.h"
#include "support/temp_dir.h"
#include "support/test_locale.h"
#include "workbook/workbook.h"

namespace tarvelin {
namespace {

namespace fs = std::filesystem;

using testing::tempDir;

ToleranceSettings settings() {
  ToleranceSettings s;
  s.supplyVoltage = 5;
  return s;
}

// Rows 1 and 3 of a table; row 3 has equal connections (100 || 100 = 50).
std::vector<ThresholdTableRow> rows() {
  return {ThresholdTableRow{1, {100, 200, 400}, settings(), 61.7},
          ThresholdTableRow{3, {100, 100, 50}, settings(), 40}};
}

// The lines the table must hold, as numbers (NAN where the cell is empty) with the conductor text.
struct Expected {
  double row;
  std::string conductors;
  double numbers[6];
};

std::vector<Expected> expected() {
  std::vector<Expected> lines;
  for (const ThresholdTableRow& row : rows()) {
    const std::vector<ConnectionBand> bands = connectionBands(row.values, row.settings, row.shunt);
    for (size_t k = 0; k < bands.size(); ++k) {
      const ConnectionBand& b = bands[k];
      const bool last = k + 1 == bands.size();
      lines.push_back({double(row.row),
                       conductorNumbersText(b.mask),
                       {b.resistance, b.reading, b.lo, b.hi, last ? NAN : (b.hi + bands[k + 1].lo) / 2,
                        last ? NAN : bands[k + 1].lo - b.hi}});
    }
  }
  return lines;
}

TEST(ThresholdTable, CsvReadsBackByOurReader) {
  const fs::path path = tempDir() / "пороги.csv";
  writeThresholdTable(path.string(), rows());
  const std::unique_ptr<Workbook> book = openWorkbook(path.string());
  EXPECT_EQ(book->cell(0, 2).text, "Сопротивление, Ом");
  EXPECT_EQ(book->cell(0, 7).text, "Запас до следующего, В");
  const std::vector<Expected> lines = expected();
  ASSERT_EQ(lines.size(), 14u);
  for (size_t i = 0; i < lines.size(); ++i) {
    const int r = static_cast<int>(i) + 1;
    EXPECT_EQ(book->cell(r, 0).number, lines[i].row);
    const CellValue conductors = book->cell(r, 1);
    EXPECT_EQ(conductors.type == CellValue::Type::kNumber ? std::to_string(int(conductors.number))
                                                          : conductors.text,
              lines[i].conductors);
    for (int c = 0; c < 6; ++c) {
      const CellValue cell = book->cell(r, 2 + c);
      if (std::isnan(lines[i].numbers[c])) {
        EXPECT_EQ(cell.type, CellValue::Type::kEmpty) << r << " " << c;
      } else {
        EXPECT_EQ(cell.type, CellValue::Type::kNumber) << r << " " << c;
        EXPECT_EQ(cell.number, lines[i].numbers[c]) << r << " " << c;  // every digit survives
      }
    }
  }
  EXPECT_EQ(book->cell(15, 0).type, CellValue::Type::kEmpty);
  // Row 3: the two connections of 50 ohms stand next to each other with a negative margin between them.
  EXPECT_EQ(lines[9].conductors, "1 2");
  EXPECT_EQ(lines[10].conductors, "3");
  EXPECT_LT(lines[9].numbers[5], 0);
  EXPECT_EQ(lines[9].numbers[0], lines[10].numbers[0]);
}

TEST(ThresholdTable, XlsxReadsBackByAnIndependentReader) {
  const fs::path dir = tempDir();
  const fs::path path = dir / "пороги.xlsx";
  writeThresholdTable(path.string(), rows());
  const fs::path dump = dir / "dump.txt";
  const std::string command =
      "/usr/bin/python3 -c \"import openpyxl,sys\n"
      "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
      "print(ws.title)\n"
      "for row in ws.iter_rows(values_only=True): print('|'.join(repr(v) for v in row))\" '" +
      path.string() + "' > '" + dump.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(dump);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "Пороги");
  std::getline(in, line);
  EXPECT_EQ(line.find("'Строка'|'Проводники'|'Сопротивление, Ом'"), 0u);
  for (const Expected& e : expected()) {
    ASSERT_TRUE(std::getline(in, line));
    std::vector<std::string> cells;
    for (size_t start = 0, bar; start <= line.size(); start = bar + 1) {
      bar = line.find('|', start);
      if (bar == std::string::npos) bar = line.size();
      cells.push_back(line.substr(start, bar - start));
    }
    ASSERT_EQ(cells.size(), 8u) << line;
    EXPECT_EQ(testing::cNumber(cells[0]), e.row);
    EXPECT_EQ(cells[1], "'" + e.conductors + "'");
    for (int c = 0; c < 6; ++c) {
      if (std::isnan(e.numbers[c])) {
        EXPECT_EQ(cells[2 + c], "None");
      } else {
        // Every digit survives: the reader's shortest repr reads back to the very double.
        EXPECT_EQ(testing::cNumber(cells[2 + c]), e.numbers[c]) << line;
      }
    }
  }
}

// Rows of the tester's path end every .csv line with it and give the .xlsx the settings sheet, rows of volts
// too; the plain rows of the tests above get none of it.
TEST(ThresholdTable, PathColumnsFollowEveryOther) {
  ToleranceSettings path = settings();
  path.pathMin = 0.1;
  path.pathMax = 0.25;
  path.tempco = 100;
  path.shuntTempco = 20;
  path.temperatureMin = -40;
  path.temperatureMax = 85;
  const std::vector<ThresholdTableRow> table{ThresholdTableRow{1, {100, 200, 400}, path, 61.7},
                                             ThresholdTableRow{2, {100, 220}, settings(), 50}};
  const fs::path dir = tempDir();
  writeThresholdTable((dir / "пороги.csv").string(), table);
  const std::unique_ptr<Workbook> csv = openWorkbook((dir / "пороги.csv").string());
  const char* const captions[] = {"Сопротивление цепи от, Ом", "Сопротивление цепи до, Ом",
                                  "ТКС резисторов, ppm/K",     "ТКС шунта, ppm/K",
                                  "Температура от, °C",        "Температура до, °C"};
  EXPECT_EQ(csv->cell(0, 7).text, "Запас до следующего, В");
  for (int c = 0; c < 6; ++c) EXPECT_EQ(csv->cell(0, 8 + c).text, captions[c]);
  const double row1[] = {0.1, 0.25, 100, 20, -40, 85}, row2[] = {0, 0, 0, 0, 25, 25};
  for (int c = 0; c < 6; ++c) {
    EXPECT_EQ(csv->cell(1, 8 + c).number, row1[c]) << c;
    EXPECT_EQ(csv->cell(7, 8 + c).number, row1[c]) << c;  // the last state of row 1
    EXPECT_EQ(csv->cell(8, 8 + c).number, row2[c]) << c;
  }
  EXPECT_EQ(csv->cell(0, 14).type, CellValue::Type::kEmpty);

  const fs::path xlsx = dir / "пороги.xlsx", dump = dir / "dump.txt";
  writeThresholdTable(xlsx.string(), table);
  const std::string command =
      "/usr/bin/python3 -c \"import openpyxl,sys\n"
      "book = openpyxl.load_workbook(sys.argv[1])\n"
      "print(book.sheetnames)\n"
      "for row in book['Параметры'].iter_rows(values_only=True): print(row)\" '" +
      xlsx.string() + "' > '" + dump.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(dump);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "['Пороги', 'Параметры']");
  std::getline(in, line);
  EXPECT_NE(
      line.find("'Ошибка усиления АЦП, %', 'Сопротивление цепи от, Ом', 'Сопротивление цепи до, Ом', "
                "'ТКС резисторов, ppm/K', 'ТКС шунта, ppm/K', 'Температура от, °C', 'Температура до, °C')"),
      std::string::npos)
      << line;
  std::getline(in, line);
  EXPECT_EQ(line, "(1, 61.7, None, 5, 1, 0.1, 0, None, None, None, None, None, 0.1, 0.25, 100, 20, -40, 85)");
  std::getline(in, line);
  EXPECT_EQ(line, "(2, 50, None, 5, 1, 0.1, 0, None, None, None, None, None, 0, 0, 0, 0, 25, 25)");
}

TEST(ThresholdTable, FailuresLeaveNoFile) {
  const fs::path dir = tempDir();
  const fs::path existing = dir / "keep.csv";
  std::ofstream(existing) << "kept";
  for (const fs::path& path : {dir / "no such folder" / "t.csv", dir / "t.txt", dir / "t"}) {
    try {
      writeThresholdTable(path.string(), rows());
      ADD_FAILURE() << path;
    } catch (const FailureError& error) {
      EXPECT_EQ(error.failure().kind, FailureKind::kFile);
      EXPECT_NE(error.failure().description.find(path.string()), std::string::npos);
    }
  }
  // A folder in the way of the rename: the old folder stays and no temporary file is left.
  fs::create_directories(dir / "busy.csv" / "inside");
  EXPECT_THROW(writeThresholdTable((dir / "busy.csv").string(), rows()), FailureError);
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir)) files += entry.is_regular_file();
  EXPECT_EQ(files, 1);  // keep.csv only
}

}  // namespace
}  // namespace tarvelin
