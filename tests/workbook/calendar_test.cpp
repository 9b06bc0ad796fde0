// The one calendar of the readers: the serials the spreadsheet application gives dates, in every reader that
// turns a written date into a serial.
#include "workbook/calendar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/stored_zip.h"
#include "workbook/csv_cells.h"
#include "workbook/workbook.h"

namespace tarvelin {
namespace {

struct DateCase {
  int year, month, day;
  double serial;
};

// 60 is the 29 February 1900 that the 1900 date system counts although the calendar has none.
const DateCase kDates[] = {
    {1900, 1, 1, 1},     {1900, 2, 28, 59},    {1900, 3, 1, 61},        {1904, 1, 1, 1462},
    {2020, 1, 2, 43832}, {2024, 2, 29, 45351}, {9999, 12, 31, 2958465},
};

std::string twoDigits(int v) {
  return (v < 10 ? "0" : "") + std::to_string(v);
}

TEST(Calendar, SerialsOfTheApplication) {
  for (const auto& d : kDates) EXPECT_EQ(dateSerial(d.year, d.month, d.day), d.serial) << d.year;
  EXPECT_FALSE(dateSerial(1900, 2, 29));
  EXPECT_FALSE(dateSerial(1899, 12, 31));
  EXPECT_FALSE(dateSerial(2023, 2, 29));
}

TEST(Calendar, CsvAndXlsxReadersAgree) {
  std::string row;
  for (const auto& d : kDates) {
    std::string us = std::to_string(d.month) + "/" + std::to_string(d.day) + "/" + std::to_string(d.year);
    std::string iso = std::to_string(d.year) + "-" + twoDigits(d.month) + "-" + twoDigits(d.day);
    for (const std::string& field : {us, iso}) {
      CellValue v = csvCellValue(field);
      EXPECT_EQ(v.type, CellValue::Type::kDate) << field;
      EXPECT_EQ(v.number, d.serial) << field;
    }
    row += "<c t=\"d\"><v>" + iso + "</v></c>";
  }
  std::string path = ::testing::TempDir() + "tarvelin_calendar.xlsx";
  testing::writeFile(
      path, testing::sheetOnlyBook("<worksheet><sheetData><row>" + row + "</row></sheetData></worksheet>"));
  auto book = openWorkbook(path);
  for (size_t i = 0; i < std::size(kDates); ++i)
    EXPECT_EQ(book->cell(0, static_cast<int>(i)).number, kDates[i].serial) << kDates[i].year;
}

}  // namespace
}  // namespace tarvelin
