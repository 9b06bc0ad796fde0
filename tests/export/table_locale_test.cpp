// Every table file under a Russian process locale (the window sets it; the C library then writes decimal
// commas): the workbook's XML keeps "." and the numbers read back bit for bit, as the .csv's do.
#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "export/row_table.h"
#include "export/threshold_table.h"
#include "support/temp_dir.h"
#include "workbook/workbook.h"

namespace tarvelin {
namespace {

namespace fs = std::filesystem;

// The process locale set to a generated ru_RU.UTF-8 for the test's life, then restored with LOCPATH.
class RussianLocale {
 public:
  explicit RussianLocale(const fs::path& folder) {
    saved_ = std::setlocale(LC_ALL, nullptr);
    if (const char* path = std::getenv("LOCPATH")) savedPath_ = path;
    if (!std::setlocale(LC_ALL, "ru_RU.UTF-8")) {
      const fs::path locales = folder / "locales";
      fs::create_directories(locales);
      const std::string command =
          "localedef -i ru_RU -f UTF-8 '" + (locales / "ru_RU.UTF-8").string() + "' >/dev/null 2>&1";
      if (std::system(command.c_str()) == 0 || fs::exists(locales / "ru_RU.UTF-8")) {
        setenv("LOCPATH", locales.c_str(), 1);
        std::setlocale(LC_ALL, "ru_RU.UTF-8");
      }
    }
    active_ = std::strcmp(std::localeconv()->decimal_point, ",") == 0;
  }
  ~RussianLocale() {
    std::setlocale(LC_ALL, saved_.c_str());
    if (savedPath_)
      setenv("LOCPATH", savedPath_->c_str(), 1);
    else
      unsetenv("LOCPATH");
  }
  bool active() const { return active_; }

 private:
  std::string saved_;
  std::optional<std::string> savedPath_;
  bool active_ = false;
};

using testing::tempDir;

// A part of the workbook as an independent unzip gives it.
std::string part(const fs::path& book, const std::string& name) {
  const fs::path out = book.parent_path() / "part.xml";
  const std::string command = "unzip -p '" + book.string() + "' '" + name + "' > '" + out.string() + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(out, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every <v> of a sheet is a number in the C form, and the page margins use ".".
void expectCNumbers(const std::string& sheet) {
  const std::regex value("<v>([^<]*)</v>");
  int values = 0;
  for (auto it = std::sregex_iterator(sheet.begin(), sheet.end(), value); it != std::sregex_iterator();
       ++it) {
    ++values;
    EXPECT_TRUE(std::regex_match((*it)[1].str(), std::regex("-?[0-9]+(\\.[0-9]+)?(e[-+]?[0-9]+)?")))
        << (*it)[1];
  }
  EXPECT_GE(values, 9);
  EXPECT_NE(sheet.find("<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\""),
            std::string::npos);
}

// The cells of both files, read back by the program's reader, hold the same doubles, bit for bit.
void expectSameCells(const fs::path& csv, const fs::path& xlsx, int lines, int columns) {
  const std::unique_ptr<Workbook> a = openWorkbook(csv.string());
  const std::unique_ptr<Workbook> b = openWorkbook(xlsx.string());
  int numbers = 0;
  for (int r = 0; r < lines; ++r) {
    for (int c = 0; c < columns; ++c) {
      const CellValue x = a->cell(r, c), y = b->cell(r, c);
      // The conductor lists are texts in the workbook; the .csv reader takes "3" for a number.
      if (x.type != CellValue::Type::kNumber || y.type == CellValue::Type::kText) continue;
      ++numbers;
      ASSERT_EQ(y.type, CellValue::Type::kNumber) << r << " " << c;
      EXPECT_EQ(std::memcmp(&x.number, &y.number, sizeof(double)), 0) << r << " " << c << " " << x.number;
    }
  }
  EXPECT_GT(numbers, lines);
}

TEST(TableLocale, BothTablesKeepPointAndEveryBitUnderARussianLocale) {
  const fs::path dir = tempDir();
  RussianLocale locale(dir);
  if (!locale.active()) GTEST_SKIP() << "no ru_RU.UTF-8 locale can be set or generated here";

  ToleranceSettings settings;
  settings.supplyVoltage = 5;
  // Values whose shortest digits are 17 long, where 16 significant digits read back as another double.
  const std::vector<ThresholdTableRow> thresholds = {
      {1, {100, 200, 400, 800}, settings, 61.7}, {2, {0.1 + 0.2, 1.0 / 3, 2.0 / 3, 4.7}, settings, 1.0 / 7}};
  const std::vector<std::vector<double>> rows = {{0.1 + 0.2, 1.0 / 3, 4.7, 5e-324, 1.7976931348623157e308},
                                                 {-0.3227, 100, 1e21, 2.2250738585072014e-308}};
  for (const char* extension : {".csv", ".xlsx"}) {
    writeThresholdTable((dir / ("t" + std::string(extension))).string(), thresholds);
    writeRowTable((dir / ("r" + std::string(extension))).string(), rows);
  }
  EXPECT_STREQ(std::localeconv()->decimal_point, ",") << "the writers leave the process locale as it was";

  expectCNumbers(part(dir / "t.xlsx", "xl/worksheets/sheet1.xml"));
  expectCNumbers(part(dir / "r.xlsx", "xl/worksheets/sheet1.xml"));
  expectSameCells(dir / "t.csv", dir / "t.xlsx", 1 + 15 + 15, 8);
  expectSameCells(dir / "r.csv", dir / "r.xlsx", 2, 5);
  // The row table against the very values written, and the 17-digit value in its shortest form.
  const std::unique_ptr<Workbook> book = openWorkbook((dir / "r.xlsx").string());
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c)
      EXPECT_EQ(book->cell(static_cast<int>(r), static_cast<int>(c)).number, rows[r][c]) << r << " " << c;
  EXPECT_NE(part(dir / "r.xlsx", "xl/worksheets/sheet1.xml").find("<v>0.30000000000000004</v>"),
            std::string::npos);
}

}  // namespace
}  // namespace tarvelin
