// The readers poll the cancel flag while they read: opening a large file and reading a sheet further on both
// stop with ReadCancelled once the flag is set.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>

#include "support/ole2_writer.h"
#include "support/stored_zip.h"
#include "workbook/workbook.h"

namespace tarvelin {
namespace {

// Writes tables big enough that reading them takes a while, then checks that a raised flag ends
// the read with an exception. Two builders return file contents as strings, and the tests save
// them under temporary names and pass openWorkbook the address of an atomic flag. One test raises
// the flag before opening, the other after a successful open, so the flag must live as long as the
// book that was given it.
constexpr int kRows = 200000;  // several MiB in every format

std::string tempPath(const std::string& name) {
  return ::testing::TempDir() + "tarvelin_cancel_" + name;
}

// `blankRowAfter` is the zero-based index of the row left out: 10 drops the row numbered 11, and
// -1 matches no index, so the table has no gap.
std::string xlsxWithRows(int rows, int blankRowAfter) {
  std::string sheet = "<worksheet><sheetData>";
  for (int r = 0; r < rows; ++r) {
    if (r == blankRowAfter) continue;  // the table ends here; the rest is read only when asked for
    sheet +=
        "<row r=\"" + std::to_string(r + 1) + "\"><c><v>100</v></c><c><v>220</v></c><c><v>330</v></c></row>";
  }
  sheet += "</sheetData></worksheet>";
  return testing::sheetOnlyBook(sheet);
}

// Row numbers are written as 16 bits, so `rows` may not exceed 65536; the caller passes 50000.
std::string xlsStream(int rows, int columns) {
  auto u16 = [](uint16_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; };
  auto u32 = [&](uint32_t v) { return u16(v & 0xFFFF) + u16(v >> 16); };
  std::string bof = testing::biffRecord(0x0809, u16(0x0600) + u16(5) + std::string(12, '\0'));
  std::string sheetBof = testing::biffRecord(0x0809, u16(0x0600) + u16(0x10) + std::string(12, '\0'));
  std::string eof = testing::biffRecord(0x000A, "");
  std::string cells;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      double v = 100;
      std::string number =
          u16(static_cast<uint16_t>(r)) + u16(static_cast<uint16_t>(c)) + u16(0) + std::string(8, '\0');
      // The value overwrites the eight zero bytes that follow the row, column and format index,
      // two bytes each.
      std::memcpy(number.data() + 6, &v, 8);
      cells += testing::biffRecord(0x0203, number);
    }
  }
  std::string boundSheet =
      testing::biffRecord(0x0085, u32(0) + std::string(2, '\0') + std::string("\x01\x00S", 3));
  // The sheet's offset is part of a record that lies before the sheet. A first record with offset
  // 0 gives the length, which the real offset does not change, so the second one can be built with
  // the final position.
  uint32_t sheetAt = static_cast<uint32_t>(bof.size() + boundSheet.size() + eof.size());
  boundSheet = testing::biffRecord(0x0085, u32(sheetAt) + std::string(2, '\0') + std::string("\x01\x00S", 3));
  return bof + boundSheet + eof + sheetBof + cells + eof;
}

TEST(ReadCancel, OpeningALargeFileStops) {
  std::string csv;
  for (int r = 0; r < kRows * 4; ++r) csv += "100,220,330\n";
  testing::writeFile(tempPath("large.csv"), csv);
  testing::writeFile(tempPath("large.xlsx"), xlsxWithRows(kRows, -1));
  ASSERT_TRUE(testing::writeOle2(tempPath("large.xls"), "Workbook", xlsStream(kRows / 4, 4)));
  const struct {
    const char* name;
    int lastRow;
  } cases[] = {{"large.csv", kRows * 4 - 1}, {"large.xlsx", kRows - 1}, {"large.xls", kRows / 4 - 1}};
  for (const auto& [name, lastRow] : cases) {
    std::atomic<bool> cancel{false};
    auto book = openWorkbook(tempPath(name), &cancel);  // not cancelled: the whole table reads
    EXPECT_EQ(book->cell(lastRow, 0).number, 100) << name;
    cancel = true;
    EXPECT_THROW(openWorkbook(tempPath(name), &cancel), ReadCancelled) << name;
  }
}

TEST(ReadCancel, ReadingFurtherStops) {
  std::string path = tempPath("table_end.xlsx");
  testing::writeFile(path, xlsxWithRows(kRows, 10));
  std::atomic<bool> cancel{false};
  auto book = openWorkbook(path, &cancel);
  EXPECT_EQ(book->cell(9, 0).number, 100);
  cancel = true;
  // Row index 9 is the last one before the gap, so this far row makes the reader go on past the
  // table's end.
  EXPECT_THROW(book->cell(kRows - 1, 0), ReadCancelled);
}

}  // namespace
}  // namespace tarvelin
