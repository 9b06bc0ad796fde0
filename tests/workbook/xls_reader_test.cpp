// Tests of the BIFF8 workbook reader (.xls): records written by hand into compound files, committed books
// written by Spreadsheet::WriteExcel and xlwt, and clear file failures for older, encrypted or damaged books.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "common/failure.h"
#include "support/expect_cells.h"
#include "support/ole2_writer.h"
#include "support/stored_zip.h"
#include "workbook/workbook.h"

namespace tarvelin {
namespace {

using Type = CellValue::Type;
using testing::biffRecord;
using testing::writeOle2;

// Builds BIFF8 streams byte by byte, wraps them in compound files and compares the cells that
// openWorkbook reports with expected ones. The small byte helpers make record bodies, the record
// helpers make cells, workbookStream joins globals and sheets with correct offsets, and writeBook
// saves the result under a name that belongs to the running test. Books from other writers are
// then read from the fixture folder, and a last group checks that unusable books end in a file
// failure that names the path and the reason.
std::string tempPath(const std::string& name) {
  // ctest runs the tests in parallel processes: each test gets file names of its own.
  return ::testing::TempDir() + "xls_reader_" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name;
}

std::string u8(uint8_t v) {
  return std::string(1, static_cast<char>(v));
}
// Low byte first, as BIFF stores its integers: 0x0600 becomes the bytes 00 06.
std::string u16(uint16_t v) {
  return u8(v & 0xFF) + u8(v >> 8);
}
std::string u32(uint32_t v) {
  return u16(v & 0xFFFF) + u16(v >> 16);
}
// Copies the double as it lies in memory, so the result has the file's byte order on a
// little-endian machine.
std::string f64(double v) {
  std::string s(8, '\0');
  std::memcpy(s.data(), &v, 8);
  return s;
}
// `kind` is 5 for the workbook globals, 0x10 for a worksheet and 0x20 for a chart. The version
// 0x0600 means BIFF8; the tests for older books pass 0x0500.
std::string bof(uint16_t kind, uint16_t version = 0x0600) {
  return biffRecord(0x0809, u16(version) + u16(kind) + u16(0) + u16(0) + u32(0) + u32(0));
}
std::string eof() {
  return biffRecord(0x000A, "");
}
std::string cellHead(uint16_t row, uint16_t column, uint16_t xf) {
  return u16(row) + u16(column) + u16(xf);
}
std::string number(uint16_t r, uint16_t c, double v, uint16_t xf = 0) {
  return biffRecord(0x0203, cellHead(r, c, xf) + f64(v));
}
// `result` must be exactly eight bytes, either f64 of a number or a specialResult. The formula
// itself has length 0, so a reader can take the value only from this cached result.
std::string formula(uint16_t r, uint16_t c, const std::string& result, uint16_t xf = 0) {
  return biffRecord(0x0006, cellHead(r, c, xf) + result + u16(0) + u32(0) + u16(0));
}
// The closing 0xFFFF tells a reader that these eight bytes are no double. Byte 0 gives the kind (0
// text, 1 boolean, 2 error, 3 empty text) and byte 2 the boolean or error code; a text follows in
// a STRING record of its own.
std::string specialResult(uint8_t kind, uint8_t value = 0) {
  return u8(kind) + u8(0) + u8(value) + u8(0) + u8(0) + u8(0) + u16(0xFFFF);
}

// `records` holds just the content: workbookStream adds the BOF and EOF around it.
struct Sheet {
  uint8_t kind;  // 0 worksheet, 2 chart
  std::string records;
};

// A workbook stream: globals (BOF, the given records, one BOUNDSHEET per sheet, EOF), then the sheets.
std::string workbookStream(const std::string& globals, const std::vector<Sheet>& sheets) {
  // The name is "S" and the sheet's index, so the record's length depends on the index but not on
  // the offset.
  auto boundSheet = [](uint32_t offset, uint8_t kind, int i) {
    std::string name = "S" + std::to_string(i);
    return biffRecord(0x0085,
                      u32(offset) + u8(0) + u8(kind) + u8(static_cast<uint8_t>(name.size())) + u8(0) + name);
  };
  // Offsets count from the start of the stream, so the length of the whole globals part must be
  // known before the first sheet record is written. Records with offset 0 are measured for this,
  // and the EOF that is appended at the end is counted too.
  size_t size = bof(5).size() + globals.size() + eof().size();
  for (size_t i = 0; i < sheets.size(); ++i) size += boundSheet(0, 0, static_cast<int>(i)).size();
  std::string head = bof(5) + globals, body;
  for (size_t i = 0; i < sheets.size(); ++i) {
    // Must run before `body` grows: `size + body.size()` is then where this sheet's BOF will
    // stand. The first sheet starts at `size`, the second at `size` plus the first one's BOF,
    // records and EOF.
    head += boundSheet(static_cast<uint32_t>(size + body.size()), sheets[i].kind, static_cast<int>(i));
    body += bof(sheets[i].kind == 2 ? 0x20 : 0x10) + sheets[i].records + eof();
  }
  return head + eof() + body;
}

// The stream's name is a parameter because the failure tests need compound files whose main stream
// is that of an older book, an encrypted package or a text document.
std::string writeBook(const std::string& name, const std::string& stream,
                      const std::string& streamName = "Workbook") {
  std::string path = tempPath(name);
  EXPECT_TRUE(writeOle2(path, streamName, stream));
  return path;
}

using tarvelin::testing::Expect;
using tarvelin::testing::expectCells;

// The first sheet holds 999 in its first cell and the second holds 100, so a reader that ignored
// the active tab would fail at once.
TEST(XlsReader, ReadsTheRecordsOfTheActiveSheet) {
  std::string xf = u16(0) + std::string(16, '\0');
  // The three XF records get the indexes 0 to 2: general, the custom date format 164 and the
  // built-in date format 14. Cells refer to them by index, so their order matters. The CONTINUE
  // record opens with a flag byte of its own, which switches the six-character text from one byte
  // to two bytes a character after "abc".
  std::string globals =
      biffRecord(0x003D, std::string(10, '\0') + u16(1) + std::string(6, '\0')) +  // WINDOW1: second tab
      biffRecord(0x0022, u16(1)) +                                                 // DATEMODE: 1904
      biffRecord(0x041E, u16(164) + u16(10) + u8(0) + "dd/mm/yyyy") +
      biffRecord(0x00E0, u16(0) + u16(0) + std::string(16, '\0')) +
      biffRecord(0x00E0, u16(0) + u16(164) + std::string(16, '\0')) +
      biffRecord(0x00E0, u16(0) + u16(14) + std::string(16, '\0')) +
      // SST: "abc" goes on in a CONTINUE record as UTF-16 "где"; "ok" and an empty text follow.
      biffRecord(0x00FC, u32(3) + u32(3) + u16(6) + u8(0) + "abc") +
      biffRecord(0x003C,
                 u8(1) + std::string("\x33\x04\x34\x04\x35\x04", 6) + u16(2) + u8(0) + "ok" + u16(0) + u8(0));
  // In an RK number bit 1 marks an integer and bit 0 a division by 100: (470 << 2) | 3 is 470 /
  // 100 = 4.7, and (5 << 2) | 2 is 5. The text result "4,7" is again split, with its last
  // character in a CONTINUE record. The cell in row 4 comes after the chart's EOF and shows that
  // reading goes on there.
  std::string sheet =
      biffRecord(0x0200, u32(0) + u32(0xFFFFFFFF) + u16(0) + u16(0xFFFF) + u16(0)) +      // DIMENSIONS, huge
      number(0, 0, 100) + biffRecord(0x027E, cellHead(0, 1, 0) + u32((470u << 2) | 3)) +  // RK 4.70
      biffRecord(0x00BD,
                 u16(0) + u16(2) + u16(0) + u32((5u << 2) | 2) + u16(0) + u32((6u << 2) | 2) + u16(3)) +
      biffRecord(0x00FD, cellHead(0, 4, 0) + u32(0)) + biffRecord(0x00FD, cellHead(0, 5, 0) + u32(2)) +
      biffRecord(0x0204, cellHead(0, 6, 0) + u16(3) + u8(0) + "a,b") +
      biffRecord(0x0205, cellHead(1, 0, 0) + u8(1) + u8(0)) +
      biffRecord(0x0205, cellHead(1, 1, 0) + u8(0x07) + u8(1)) + number(1, 2, 10, 1) + number(1, 3, 10, 2) +
      formula(2, 0, f64(220)) + formula(2, 1, specialResult(0)) + biffRecord(0x0207, u16(3) + u8(0) + "4,") +
      biffRecord(0x003C, u8(1) + std::string("\x37\x00", 2)) + formula(2, 2, specialResult(1, 1)) +
      formula(2, 3, specialResult(2, 0x2A)) + formula(2, 4, specialResult(3)) + bof(0x20) + number(3, 0, 1) +
      eof() +  // an embedded chart's records are not cells
      biffRecord(0x00FD, cellHead(4, 0, 0) + u32(1));
  auto book =
      openWorkbook(writeBook("records.xls", workbookStream(globals, {{0, number(0, 0, 999)}, {0, sheet}})));
  // The serial 10 of the 1904 system is expected as 10 + 1462 = 1472 of the 1900 system. The last
  // entry is the bottom right cell of a BIFF8 sheet, which holds nothing here.
  expectCells(*book,
              {{0, 0, Type::kNumber, 100, ""},
               {0, 1, Type::kNumber, 4.7, ""},
               {0, 2, Type::kNumber, 5, ""},
               {0, 3, Type::kNumber, 6, ""},
               {0, 4, Type::kText, 0, "abcгде"},
               {0, 5, Type::kEmpty, 0, ""},
               {0, 6, Type::kText, 0, "a,b"},
               {1, 0, Type::kBool, 1, ""},
               {1, 1, Type::kError, 0, "#DIV/0!"},
               {1, 2, Type::kDate, 10 + 1462.0, ""},
               {1, 3, Type::kDate, 10 + 1462.0, ""},
               {2, 0, Type::kNumber, 220, ""},
               {2, 1, Type::kText, 0, "4,7"},
               {2, 2, Type::kBool, 1, ""},
               {2, 3, Type::kError, 0, "#N/A"},
               {2, 4, Type::kEmpty, 0, ""},
               {3, 0, Type::kEmpty, 0, ""},
               {4, 0, Type::kText, 0, "ok"},
               {65535, 255, Type::kEmpty, 0, ""}},
              "records");
}

TEST(XlsReader, CommittedFixtures) {
  const std::string dir = TARVELIN_FIXTURES;
  expectCells(*openWorkbook(dir + "/xls_active_second_sheet_formulas.xls"),
              {{0, 0, Type::kNumber, 100, ""},
               {0, 1, Type::kNumber, 220.5, ""},
               {0, 2, Type::kText, 0, "слово"},
               {1, 0, Type::kNumber, 100, ""},
               {1, 1, Type::kText, 0, "4,7"},
               {1, 2, Type::kEmpty, 0, ""},  // cached empty text ends the row
               {1, 3, Type::kNumber, 330, ""},
               {2, 0, Type::kDate, 43831, ""},
               {3, 0, Type::kEmpty, 0, ""},  // the table's end
               {4, 0, Type::kNumber, 777, ""}},
              "WriteExcel");
  auto book = openWorkbook(dir + "/xls_bool_error_blank_sst.xls");
  expectCells(*book,
              {{0, 0, Type::kNumber, 1, ""},
               {0, 2, Type::kNumber, 3.25, ""},
               {0, 3, Type::kNumber, -7, ""},
               {1, 0, Type::kBool, 1, ""},
               {1, 1, Type::kBool, 0, ""},
               {1, 2, Type::kError, 0, "#DIV/0!"},
               {1, 3, Type::kEmpty, 0, ""},
               {1, 4, Type::kNumber, 10, ""},
               {2, 0, Type::kDate, 45000.5, ""},
               {2, 1, Type::kNumber, 45000.5, ""}},
              "xlwt");
  // 1500 shared strings, Latin and Cyrillic, continued over several records.
  for (int i = 0; i < 1500; ++i) {
    std::string one = i % 2 ? "строка " + std::to_string(i) + " " : "line " + std::to_string(i) + " ";
    CellValue v = book->cell(3 + i / 10, i % 10);
    // ASSERT ends the test at the first wrong text; after one misread string the rest would likely
    // fail too and flood the output.
    ASSERT_EQ(v.type, Type::kText) << i;
    ASSERT_EQ(v.text, one + one + one) << i;
  }
}

// Standard error is captured around the call, because a library that prints its own warnings would
// otherwise go unnoticed.
void expectFileFailure(const std::string& path, const std::string& reason) {
  SCOPED_TRACE(path);
  ::testing::internal::CaptureStderr();
  try {
    auto book = openWorkbook(path);
    ADD_FAILURE() << "no failure, expected: " << reason;
  } catch (const FailureError& e) {
    EXPECT_EQ(e.failure().kind, FailureKind::kFile);
    EXPECT_NE(e.failure().description.find("«" + path + "»"), std::string::npos) << e.failure().description;
    EXPECT_NE(e.failure().description.find(reason), std::string::npos) << e.failure().description;
  }
  // Ends the capture started above, so it has to be reached on both ways out of the try block.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(XlsReader, BadBooksFailWithAClearFileFailure) {
  const std::string oldFormat = "в формате Excel 5.0/95 или более раннем";
  const std::string one = number(0, 0, 1);
  expectFileFailure(writeBook("biff5.xls", bof(5, 0x0500) + eof(), "Book"), oldFormat);
  expectFileFailure(writeBook("biff5w.xls", bof(5, 0x0500) + eof()), oldFormat);
  // BIFF4 has no compound file around its records, so they are written straight to disk without
  // writeBook.
  std::string biff4 = tempPath("biff4.xls");
  testing::writeFile(biff4, biffRecord(0x0409, u16(0) + u16(0x10) + u16(0)) + eof());
  expectFileFailure(biff4, oldFormat);
  expectFileFailure(
      writeBook("encrypted.xls", workbookStream(biffRecord(0x002F, u16(0) + u32(0)), {{0, one}})),
      "защищена паролем");
  expectFileFailure(writeBook("encrypted_xlsx.xls", "x", "EncryptedPackage"), "защищена паролем");
  expectFileFailure(writeBook("document.xls", "text", "WordDocument"), "файл не является книгой Excel");
  expectFileFailure(writeBook("nosheets.xls", workbookStream("", {})), "в книге нет листов");
  expectFileFailure(writeBook("chart.xls", workbookStream("", {{2, ""}})), "не является листом с ячейками");
  // The last nine bytes are the four of the EOF record and five of the eight of the double before
  // it, so the NUMBER record announces 14 bytes and has 9.
  std::string cut = workbookStream("", {{0, one}});
  expectFileFailure(writeBook("cutrecord.xls", cut.substr(0, cut.size() - 9)), "файл повреждён");
  // The cell refers to shared string 0, but the globals contain no string table.
  expectFileFailure(
      writeBook("badsst.xls", workbookStream("", {{0, biffRecord(0x00FD, cellHead(0, 0, 0) + u32(0))}})),
      "файл повреждён");

  // A compound file cut short: libgsf notices, and prints nothing.
  std::ifstream in(std::string(TARVELIN_FIXTURES) + "/xls_bool_error_blank_sst.xls", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  std::string truncated = tempPath("truncated.xls");
  testing::writeFile(truncated, bytes.str().substr(0, 3000));
  expectFileFailure(truncated, "повреждён");
}

}  // namespace
}  // namespace tarvelin
