// The .xlsb reader: cell values of every record kind on committed fixtures (SheetJS bases with patched
// records, checked against LibreOffice's .xlsx twins), the table's shape for the row reader, and damaged
// packages.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/failure.h"
#include "run/row_reader.h"
#include "support/stored_zip.h"
#include "workbook/readers.h"

namespace tarvelin {
namespace {

using Type = CellValue::Type;

// Reads .xlsb books in two ways: fixtures whose cells are listed one by one or compared with an
// .xlsx twin, and packages put together here from single records. For the second way, varint and
// rec frame a record, sheetOf and bundleSheet build the parts, and write zips a Package and
// returns its path. A default Package is a valid book with one cell, so a test replaces just the
// part it wants to change or damage. The expected failure texts name the part inside the package
// that could not be read.
std::string fixture(const std::string& name) {
  return std::string(TARVELIN_FIXTURES) + "/xlsb/" + name;
}

// `number` counts for numbers, dates and booleans, `text` for texts and errors; for the other
// types expectCell ignores both, and the tables fill in 0 and "".
struct Expected {
  const char* file;
  int row, column;
  Type type;
  double number;
  const char* text;
};

void expectCell(const Workbook& book, const Expected& e) {
  CellValue v = book.cell(e.row, e.column);
  SCOPED_TRACE(std::string(e.file) + " row " + std::to_string(e.row) + " column " + std::to_string(e.column));
  EXPECT_EQ(v.type, e.type);
  // A boolean is compared through `number`, where true is 1 and false is 0.
  if (e.type == Type::kNumber || e.type == Type::kDate || e.type == Type::kBool) {
    EXPECT_EQ(v.number, e.number);
  }
  if (e.type == Type::kText || e.type == Type::kError) {
    EXPECT_EQ(v.text, e.text);
  }
}

TEST(XlsbReader, CellValuesOfEveryRecordKind) {
  const Expected cases[] = {
      // The second sheet is the active one (BrtBookView); full BrtCellRk, BrtCellReal and BrtCellSt records.
      {"active_second_sheet.xlsb", 0, 0, Type::kNumber, 100, ""},
      {"active_second_sheet.xlsb", 0, 2, Type::kNumber, 4.7, ""},
      {"active_second_sheet.xlsb", 1, 1, Type::kText, 0, "4,7"},
      {"active_second_sheet.xlsb", 1, 2, Type::kText, 0, "Ом"},
      {"active_second_sheet.xlsb", 1, 3, Type::kEmpty, 0, ""},
      // A custom date format, built-in 14 and 20 are dates; "0.00" and a quoted "дн" are not.
      {"dates.xlsb", 0, 0, Type::kDate, 45000, ""},
      {"dates.xlsb", 0, 1, Type::kDate, 45000, ""},
      {"dates.xlsb", 0, 2, Type::kNumber, 4.7, ""},
      {"dates.xlsb", 0, 3, Type::kNumber, 100, ""},
      {"dates.xlsb", 0, 4, Type::kDate, 0.5, ""},
      {"dates.xlsb", 0, 5, Type::kNumber, 12, ""},
      // In the 1904 date system the same serials are handed on as 1900-system serials; numbers stay.
      {"dates_1904.xlsb", 0, 0, Type::kDate, 46462, ""},
      {"dates_1904.xlsb", 0, 4, Type::kDate, 1462.5, ""},
      {"dates_1904.xlsb", 0, 3, Type::kNumber, 100, ""},
      // Row 1 in full records (BrtCellBool, BrtCellError), row 2 in compact ones one column to the right.
      {"bool_error.xlsb", 0, 0, Type::kBool, 1, ""},
      {"bool_error.xlsb", 0, 1, Type::kBool, 0, ""},
      {"bool_error.xlsb", 0, 2, Type::kError, 0, "#DIV/0!"},
      {"bool_error.xlsb", 0, 3, Type::kError, 0, "#N/A"},
      {"bool_error.xlsb", 1, 0, Type::kNumber, 5, ""},
      {"bool_error.xlsb", 1, 1, Type::kBool, 1, ""},
      {"bool_error.xlsb", 1, 2, Type::kBool, 0, ""},
      {"bool_error.xlsb", 1, 3, Type::kError, 0, "#DIV/0!"},
      {"bool_error.xlsb", 1, 4, Type::kError, 0, "#N/A"},
      // BrtCellBlank and BrtShortBlank are empty cells; the cells after them are still there.
      {"blank_ends_row.xlsb", 0, 2, Type::kEmpty, 0, ""},
      {"blank_ends_row.xlsb", 0, 3, Type::kNumber, 330, ""},
      {"blank_ends_row.xlsb", 1, 0, Type::kEmpty, 0, ""},
      {"blank_ends_row.xlsb", 1, 1, Type::kNumber, 1, ""},
      // Shared strings; the empty one is an empty cell; row 3 has no record at all.
      {"table_end.xlsb", 1, 0, Type::kText, 0, "4,7"},
      {"table_end.xlsb", 1, 1, Type::kEmpty, 0, ""},
      {"table_end.xlsb", 1, 2, Type::kText, 0, "x"},
      {"table_end.xlsb", 2, 0, Type::kEmpty, 0, ""},
      {"table_end.xlsb", 3, 0, Type::kNumber, 4, ""},
      // Cached formula results; a cached empty text is an empty cell.
      {"formula_cache.xlsb", 0, 0, Type::kNumber, 200, ""},
      {"formula_cache.xlsb", 0, 1, Type::kText, 0, "abc"},
      {"formula_cache.xlsb", 0, 2, Type::kBool, 1, ""},
      {"formula_cache.xlsb", 0, 3, Type::kError, 0, "#N/A"},
      {"formula_cache.xlsb", 0, 4, Type::kEmpty, 0, ""},
      {"formula_cache.xlsb", 1, 0, Type::kEmpty, 0, ""},
      {"formula_cache.xlsb", 1, 1, Type::kNumber, 5, ""},
      // RK numbers: integer, integer / 100, high bits of a double, the same / 100, a negative integer.
      {"numbers_and_strings.xlsb", 0, 0, Type::kNumber, 100, ""},
      {"numbers_and_strings.xlsb", 0, 1, Type::kNumber, 4.7, ""},
      {"numbers_and_strings.xlsb", 0, 2, Type::kNumber, 0.5, ""},
      {"numbers_and_strings.xlsb", 0, 3, Type::kNumber, 12.5, ""},
      {"numbers_and_strings.xlsb", 0, 4, Type::kNumber, -5, ""},
      // A rich shared string gives its whole text; BrtCellRString likewise.
      {"numbers_and_strings.xlsb", 1, 0, Type::kText, 0, "Сопротивление"},
      {"numbers_and_strings.xlsb", 1, 1, Type::kText, 0, "b"},
      {"numbers_and_strings.xlsb", 1, 2, Type::kText, 0, "Ом"},
  };
  // Rows of the same fixture stand together in the table, so a book is opened once and kept until
  // the file name changes. A row added out of place would still pass but would open its file
  // again.
  std::string open;
  std::unique_ptr<Workbook> book;
  for (const auto& e : cases) {
    if (open != e.file) {
      book = openWorkbook(fixture(e.file));
      open = e.file;
    }
    expectCell(*book, e);
  }
}

// The fixed area of 6 rows and 8 columns also takes in cells that the list above does not mention,
// among them empty ones. Unlike expectCell it compares number and text for every type, so both
// readers must also agree on what they leave in the fields a type does not use.
TEST(XlsbReader, SameCellValuesAsTheXlsxTwin) {
  for (const char* name : {"active_second_sheet", "dates", "dates_1904", "bool_error", "blank_ends_row",
                           "table_end", "formula_cache", "numbers_and_strings"}) {
    auto binary = openWorkbook(fixture(std::string(name) + ".xlsb"));
    auto xml = openWorkbook(fixture(std::string(name) + ".xlsx"));
    for (int row = 0; row < 6; ++row) {
      for (int column = 0; column < 8; ++column) {
        CellValue a = binary->cell(row, column), b = xml->cell(row, column);
        SCOPED_TRACE(std::string(name) + " row " + std::to_string(row) + " column " + std::to_string(column));
        EXPECT_EQ(a.type, b.type);
        EXPECT_EQ(a.number, b.number);
        EXPECT_EQ(a.text, b.text);
      }
    }
  }
}

TEST(XlsbReader, RowsAndTableEndForTheRowReader) {
  auto blank = openWorkbook(fixture("blank_ends_row.xlsb"));
  RowReadResult r = readRow(*blank, 0, ",");
  ASSERT_TRUE(r.row);
  // The blank in column 2 ends the row, so the 330 in column 3 is not among the values.
  EXPECT_EQ(r.row->values, (std::vector<double>{100, 220}));
  // Row 1 has a number in column 1, but its first cell is blank, and that alone makes the row
  // count as absent.
  EXPECT_FALSE(rowPresent(*blank, 1));

  auto table = openWorkbook(fixture("table_end.xlsb"));
  EXPECT_TRUE(rowPresent(*table, 0));
  EXPECT_TRUE(rowPresent(*table, 1));
  // Row 2 has no record at all; the number in row 3 does not bring the table back.
  EXPECT_FALSE(rowPresent(*table, 2));
  r = readRow(*table, 1, ",");
  ASSERT_TRUE(r.row);
  // "4,7" becomes 4.7 because the decimal separator passed in is a comma. The empty shared string
  // in column 1 then ends the row before the "x" in column 2, which would be a bad cell.
  EXPECT_EQ(r.row->values, (std::vector<double>{4.7}));

  auto formulas = openWorkbook(fixture("formula_cache.xlsb"));
  // The first cell is a formula whose cached result is an empty text, and that counts as empty
  // here as well.
  EXPECT_FALSE(rowPresent(*formulas, 1));

  auto dates = openWorkbook(fixture("dates.xlsb"));
  r = readRow(*dates, 0, ",");
  EXPECT_FALSE(r.row);
  // A date is not accepted as a measured value, so the row is refused at its very first cell.
  EXPECT_EQ(r.bad.column, 0);
}

// Hand-made packages for damaged and unusual files.
std::string varint(uint32_t v, bool type) {
  std::string out;
  // Seven bits go into a byte, lowest first, and the top bit says that another byte follows: type
  // 156 becomes 9C 01. The loop runs at least once, so 0 still gives one byte.
  do {
    char byte = static_cast<char>(v & 0x7F);
    v >>= 7;
    if (v) byte = static_cast<char>(byte | 0x80);
    // A type gets at most two bytes and a length at most four, so `v` must stay below 16384 or
    // 2^28. A larger one would be cut off with the top bit of its last byte still set.
    out.push_back(byte);
  } while (v && out.size() < (type ? 2u : 4u));
  return out;
}
// Lowest byte first, the order of the integers inside .xlsb records.
std::string u32(uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
          static_cast<char>(v >> 24)};
}
// Writes the character count and then UTF-16 with a zero high byte, which gives the same text back
// for ASCII input.
std::string wide(const std::string& ascii) {
  std::string out = u32(static_cast<uint32_t>(ascii.size()));
  for (char c : ascii) out += std::string{c, '\0'};
  return out;
}
// The length is taken from `body`, so records made here are consistent; the damaged cases have to
// break a length by hand.
std::string rec(uint32_t type, const std::string& body) {
  return varint(type, true) + varint(static_cast<uint32_t>(body.size()), false) + body;
}
// `relId` is the link to the sheet's part: it has to match an Id in the relationships that write
// puts into the package, where "rId1" leads to sheet1.bin.
std::string bundleSheet(const std::string& relId, const std::string& name) {
  return rec(156, u32(0) + u32(1) + wide(relId) + wide(name));
}
// Cell records carry a column but no row, so they belong to the row header that precedes them.
std::string rowHeader(uint32_t row) {
  return rec(0, u32(row) + std::string(13, '\0'));
}
// Wraps the records in the begin and end records of the sheet (129, 130) and of its data (145,
// 146).
std::string sheetOf(const std::string& records) {
  return rec(129, "") + rec(145, "") + records + rec(146, "") + rec(130, "");
}
const std::string kOneSheetBook =
    rec(131, "") + rec(143, "") + bundleSheet("rId1", "Лист1") + rec(144, "") + rec(132, "");
// The RK value (7 << 2) | 2 is the integer 7, which the tests of undamaged packages look for in
// the first cell.
const std::string kOneCell = sheetOf(rowHeader(0) + rec(2, u32(0) + u32(0) + u32((7 << 2) | 2)));

// The damaged cases fill this struct by position, so the order of the fields matters; those left
// out keep the defaults of a readable book.
struct Package {
  std::string book = kOneSheetBook;
  std::string sheet = kOneCell;
  // Becomes the last part of the relationship's type; "chartsheet" makes the same part a sheet
  // without cells.
  std::string sheetType = "worksheet";
  std::string strings = {};  // no shared-string part when empty
  std::string styles = {};   // no style part when empty
  std::string rels = {};     // the usual relationships of the workbook part when empty
};

// The usual relationships mention shared strings and styles even if the package has no such parts,
// so a default package also shows that a reader copes with links that lead nowhere.
std::string write(const Package& p, const std::string& name) {
  std::string rels = "<Relationships><Relationship Id=\"rId1\" Type=\"x/" + p.sheetType +
                     "\" Target=\"worksheets/sheet1.bin\"/>"
                     "<Relationship Id=\"rId2\" Type=\"x/sharedStrings\" Target=\"sharedStrings.bin\"/>"
                     "<Relationship Id=\"rId3\" Type=\"x/styles\" Target=\"styles.bin\"/></Relationships>";
  // Replaces the whole text, so a test that sets `rels` has to supply the sheet's link itself if
  // it needs one.
  if (!p.rels.empty()) rels = p.rels;
  testing::ZipParts parts = {
      {"_rels/.rels",
       "<Relationships><Relationship Id=\"rId1\" Type=\"x/officeDocument\" Target=\"xl/workbook.bin\"/>"
       "</Relationships>"},
      {"xl/workbook.bin", p.book},
      {"xl/_rels/workbook.bin.rels", rels},
      {"xl/worksheets/sheet1.bin", p.sheet},
  };
  if (!p.strings.empty()) parts.push_back({"xl/sharedStrings.bin", p.strings});
  if (!p.styles.empty()) parts.push_back({"xl/styles.bin", p.styles});
  // ctest runs the tests in parallel processes: each test gets file names of its own.
  std::string path = ::testing::TempDir() + "xlsb_" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name + ".xlsb";
  testing::writeFile(path, testing::storedZip(parts));
  return path;
}

TEST(XlsbReader, HandMadePackageReads) {
  auto book = openWorkbook(write(Package{}, "plain"));
  EXPECT_EQ(book->cell(0, 0).type, Type::kNumber);
  EXPECT_EQ(book->cell(0, 0).number, 7);
  // This is the last cell a sheet can have. The two after it lie outside the sheet, at a negative
  // row and past the last column, and must read as empty instead of failing.
  EXPECT_EQ(book->cell(1048575, 16383).type, Type::kEmpty);
  EXPECT_EQ(book->cell(-1, 0).type, Type::kEmpty);
  EXPECT_EQ(book->cell(0, 1 << 20).type, Type::kEmpty);

  // An active tab beyond the sheet list falls back to the first sheet.
  Package p;
  // The active tab comes after 24 bytes of other view data. It is 5 here while the list holds one
  // sheet, whose index is 0.
  p.book = rec(131, "") + rec(135, "") + rec(158, std::string(24, '\0') + u32(5) + "\x78") + rec(136, "") +
           rec(143, "") + bundleSheet("rId1", "S") + rec(144, "") + rec(132, "");
  EXPECT_EQ(openWorkbook(write(p, "tab_beyond"))->cell(0, 0).number, 7);
}

TEST(XlsbReader, DamagedFilesGiveFileFailures) {
  // Cells need a row header before them, or the case would fail for that reason;
  // "cell_outside_row" leaves it out on purpose.
  const std::string cellPrefix = rowHeader(0);
  // The cell holds an index into the shared strings. With a table of one string, index 0 is the
  // last valid one, so 1 is out of range.
  auto isstCell = [](uint32_t index) { return rec(7, u32(0) + u32(0) + u32(index)); };
  struct Case {
    const char* name;
    // Most cases break one thing. In "record_past_end" the final byte, the zero length of the
    // closing record, turns into 5 although nothing follows it. In "short_cell_beyond_sheet" a
    // full cell takes the last column, 16383, and the short cell after it, which has no column of
    // its own, would land in 16384.
    Package package;
    const char* reason;
  } cases[] = {
      {"record_past_end",
       {kOneSheetBook.substr(0, kOneSheetBook.size() - 1) + "\x05"},
       "часть «xl/workbook.bin» повреждена"},
      {"record_type_too_long", {"\xFF\xFF\x01\x00"}, "часть «xl/workbook.bin» повреждена"},
      {"record_length_too_long",
       {std::string("\x83\x01\xFF\xFF\xFF\xFF\x01", 7)},
       "часть «xl/workbook.bin» повреждена"},
      {"sheet_name_count_past_record",
       {rec(156, u32(0) + u32(1) + wide("rId1") + u32(0x7FFFFFFF))},
       "часть «xl/workbook.bin» повреждена"},
      {"no_sheets", {rec(131, "") + rec(132, "")}, "в книге нет листов"},
      {"sheet_without_relationship", {bundleSheet("rId9", "Sheet9")}, "в книге не найден лист «Sheet9»"},
      {"chart_sheet",
       {kOneSheetBook, kOneCell, "chartsheet"},
       "активный лист книги не является листом с ячейками"},
      {"cell_outside_row",
       {kOneSheetBook, sheetOf(rec(5, u32(0) + u32(0) + std::string(8, '\0')))},
       "часть «xl/worksheets/sheet1.bin» повреждена"},
      {"row_beyond_sheet",
       {kOneSheetBook, sheetOf(rowHeader(1048576))},
       "часть «xl/worksheets/sheet1.bin» повреждена"},
      {"column_beyond_sheet",
       {kOneSheetBook, sheetOf(cellPrefix + rec(4, u32(16384) + u32(0) + "\x01"))},
       "часть «xl/worksheets/sheet1.bin» повреждена"},
      {"short_cell_beyond_sheet",
       {kOneSheetBook, sheetOf(cellPrefix + rec(4, u32(16383) + u32(0) + "\x01") + rec(15, u32(0) + "\x01"))},
       "часть «xl/worksheets/sheet1.bin» повреждена"},
      {"cell_record_too_short",
       {kOneSheetBook, sheetOf(cellPrefix + rec(5, u32(0) + u32(0) + "\x01\x02"))},
       "часть «xl/worksheets/sheet1.bin» повреждена"},
      {"text_count_past_record",
       {kOneSheetBook, sheetOf(cellPrefix + rec(6, u32(0) + u32(0) + u32(0xFFFFFFFF) + "a\0"))},
       "часть «xl/worksheets/sheet1.bin» повреждена"},
      {"shared_string_out_of_range",
       {kOneSheetBook, sheetOf(cellPrefix + isstCell(1)), "worksheet",
        rec(159, u32(1) + u32(1)) + rec(19, std::string(1, '\0') + wide("a"))},
       "часть «xl/worksheets/sheet1.bin» повреждена"},
      {"shared_string_without_table",
       {kOneSheetBook, sheetOf(cellPrefix + isstCell(0))},
       "часть «xl/worksheets/sheet1.bin» повреждена"},
      {"shared_string_damaged",
       {kOneSheetBook, kOneCell, "worksheet",
        rec(159, u32(0x7FFFFFFF) + u32(0x7FFFFFFF)) + rec(19, std::string(1, '\0') + u32(1000))},
       "часть «xl/sharedStrings.bin» повреждена"},
      {"relationship_bad_character_reference",
       {kOneSheetBook, kOneCell, "worksheet", "", "", "<Relationships>&#99999999999;</Relationships>"},
       "часть «xl/_rels/workbook.bin.rels» повреждена"},
      {"style_damaged",
       {kOneSheetBook, kOneCell, "worksheet", "", rec(617, u32(1)) + rec(47, std::string(2, '\0'))},
       "часть «xl/styles.bin» повреждена"},
  };
  for (const auto& c : cases) {
    std::string path = write(c.package, c.name);
    SCOPED_TRACE(c.name);
    try {
      // No cell is asked for, so the damage has to be noticed during opening.
      openWorkbook(path);
      ADD_FAILURE() << "opened";
    } catch (const FailureError& e) {
      EXPECT_EQ(e.failure().kind, FailureKind::kFile);
      // The complete text is compared, so the path, the part's name and the wording all have to
      // match.
      EXPECT_EQ(e.failure().description, fileFailureText(path, c.reason));
    }
  }
}

TEST(XlsbReader, DateStyledNumbersOutsideTheDateRangeStayNumbers) {
  // Style index 0 is written into each of these cells, so one style record decides how all three
  // are read.
  auto real = [](uint32_t column, double v) {
    std::string bits(8, '\0');
    std::memcpy(bits.data(), &v, 8);
    return rec(5, u32(column) + u32(0) + bits);
  };
  Package p;
  // The style record has 16 bytes with the number format at offset 2. The value 0x0E is the
  // built-in format 14, a date.
  p.styles = rec(617, u32(1)) + rec(47, std::string(2, '\0') + "\x0E" + std::string(13, '\0')) + rec(618, "");
  // The last day a date can have is serial 2958465, so 3000000 lies above the range and -1 below
  // it, while 45000 is an ordinary date.
  p.sheet = sheetOf(rowHeader(0) + real(0, 45000) + real(1, 3000000) + real(2, -1));
  auto book = openWorkbook(write(p, "date_range"));
  EXPECT_EQ(book->cell(0, 0).type, Type::kDate);
  EXPECT_EQ(book->cell(0, 1).type, Type::kNumber);  // past 9999-12-31: no date
  EXPECT_EQ(book->cell(0, 1).number, 3000000);
  EXPECT_EQ(book->cell(0, 2).type, Type::kNumber);  // before the first day
}

// A later record for the same cell replaces the earlier one, even when another row was written in
// between and the row numbers go backwards.
TEST(XlsbReader, RepeatedRowsAndCellsKeepTheLastRecord) {
  // Row 0 written twice, the second time with a new value in column 0 and a blank over column 1.
  std::string cellA = rec(2, u32(0) + u32(0) + u32((1 << 2) | 2));
  std::string cellB = rec(2, u32(1) + u32(0) + u32((2 << 2) | 2));
  std::string cellA2 = rec(2, u32(0) + u32(0) + u32((3 << 2) | 2));
  // A blank record has a column and a style but no value. It must clear the 2 stored before, not
  // be skipped as if nothing were there.
  std::string blankB = rec(1, u32(1) + u32(0));
  Package p;
  // Row 0 first gets 1 and 2, row 5 gets 1, then row 0 gets 3 and a blank. The record `cellA` can
  // serve both rows because it holds no row number.
  p.sheet = sheetOf(rowHeader(0) + cellA + cellB + rowHeader(5) + cellA + rowHeader(0) + cellA2 + blankB);
  auto book = openWorkbook(write(p, "repeated"));
  EXPECT_EQ(book->cell(0, 0).number, 3);
  EXPECT_EQ(book->cell(0, 1).type, Type::kEmpty);
  // Going back to row 0 must not touch row 5, which keeps its 1.
  EXPECT_EQ(book->cell(5, 0).number, 1);
}

}  // namespace
}  // namespace tarvelin
