// Tests of the zip workbook reader (.xlsx, .xlsm): cell values as the spreadsheet application gives them, the
// active sheet, and clear file failures for damaged or foreign files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <fstream>
#include <orcus/zip_archive.hpp>
#include <orcus/zip_archive_stream.hpp>
#include <sstream>

#include "common/failure.h"
#include "support/expect_cells.h"
#include "support/stored_zip.h"
#include "support/test_locale.h"
#include "workbook/workbook.h"

namespace tarvelin {
namespace {

using Type = CellValue::Type;
using testing::storedZip;
using testing::writeFile;
using testing::ZipParts;

// The same name gives the same path throughout one test, so a second write under that name
// replaces the first file. Call it only while a test is running: outside one, current_test_info()
// is null and is dereferenced here. The function only builds the path; no file is created.
std::string tempPath(const std::string& name) {
  // ctest runs the tests in parallel processes, and other checkouts on the machine run the same tests: each
  // test of each process gets file names of its own.
  return ::testing::TempDir() + "xlsx_reader_" + std::to_string(getpid()) + "_" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name;
}

std::string readFile(const std::string& path) {
  // Binary mode keeps every byte as stored, which the byte comparisons and the cutting of packages
  // below rely on. A file that cannot be opened gives an empty string.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// All parts of a package, to be patched and written again as a stored package.
ZipParts partsOf(const std::string& path) {
  // The archive works through a pointer to the stream, so the stream is declared first and
  // outlives it. load() has to run before the entries can be counted or read.
  orcus::zip_archive_stream_fd stream(path.c_str());
  orcus::zip_archive archive(&stream);
  archive.load();
  ZipParts parts;
  for (size_t i = 0; i < archive.get_file_entry_count(); ++i) {
    std::string name(archive.get_file_entry_name(i));
    std::vector<unsigned char> buf;
    archive.read_file_entry(name, buf);
    parts.emplace_back(name, std::string(buf.begin(), buf.end()));
  }
  return parts;
}

// Replaces the first occurrence of the text in the named part. A missing text or part fails the
// test, but ASSERT_NE and FAIL only leave this function: the caller goes on with the parts
// unpatched.
void patch(ZipParts& parts, const std::string& part, const std::string& from, const std::string& to) {
  for (auto& [name, content] : parts) {
    if (name != part) continue;
    size_t at = content.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    content.replace(at, from.size(), to);
    return;
  }
  FAIL() << part;
}

using tarvelin::testing::Expect;
using tarvelin::testing::expectCells;

// A book written by libxlsxwriter whose second sheet is active; cached booleans and errors are patched in,
// since the library writes only numbers and texts as formula results.
std::string writeTypesBook(bool date1904) {
  // Declared before the first libxlsxwriter call and kept to the end of the function, so it also
  // spans workbook_close(), where the library puts the package together.
  testing::CLocaleForThread cLocale;
  std::string raw = tempPath("types_raw.xlsx");
  lxw_workbook* wb = workbook_new(raw.c_str());
  lxw_worksheet* first = workbook_add_worksheet(wb, "First");
  lxw_worksheet* ws = workbook_add_worksheet(wb, "Second");
  // Only the inactive sheet holds 999. A reader that took the first sheet would give it for A1,
  // where the tests expect 100.
  worksheet_write_number(first, 0, 0, 999, nullptr);
  lxw_format* date = workbook_add_format(wb);
  format_set_num_format(date, "dd.mm.yyyy");
  lxw_format* builtinDate = workbook_add_format(wb);
  // Two ways for a style to say "date": a format code of the book's own above, and a built-in
  // format index here, which has no code written in the book. Both must come back as kDate.
  format_set_num_format_index(builtinDate, 14);
  lxw_format* fixed = workbook_add_format(wb);
  format_set_num_format(fixed, "0.00\" Ом\"");
  worksheet_write_number(ws, 0, 0, 100, nullptr);
  worksheet_write_number(ws, 0, 1, 4.7, nullptr);
  worksheet_write_string(ws, 0, 2, "4,7", nullptr);
  // The library does not calculate: the last argument is stored as the formula's cached result,
  // and that is the value the reader is expected to give.
  worksheet_write_formula_num(ws, 0, 3, "=50*2", nullptr, 100);
  worksheet_write_formula_str(ws, 0, 4, "=\"\"", nullptr, "");
  worksheet_write_number(ws, 0, 5, 330, nullptr);
  worksheet_write_number(ws, 1, 0, 43831, date);
  worksheet_write_number(ws, 1, 1, 43832.25, builtinDate);
  worksheet_write_number(ws, 1, 2, 12.5, fixed);
  worksheet_write_blank(ws, 1, 3, date);
  // The result 0 in this cell and the next is a placeholder. The patches below search for the
  // exact XML it produces, so another value, formula or position here must be changed there as
  // well.
  worksheet_write_formula_num(ws, 1, 4, "=TRUE()", nullptr, 0);
  worksheet_write_formula_num(ws, 1, 5, "=1/0", nullptr, 0);
  worksheet_write_string(ws, 1, 6, "Сопротивление", nullptr);
  worksheet_write_number(ws, 3, 0, 5, nullptr);
  worksheet_activate(ws);
  // Closing writes the file and frees the workbook with its sheets and formats. The package can be
  // read back only after this, and the pointers above must not be used again.
  EXPECT_EQ(workbook_close(wb), LXW_NO_ERROR);

  // The parts are packed again without compression, so their XML stands readable in the file's
  // bytes. The damaged copy in BadFilesFailWithAClearFileFailure is made by searching for it
  // there.
  ZipParts parts = partsOf(raw);
  patch(parts, "xl/worksheets/sheet2.xml", "<c r=\"E2\"><f>TRUE()</f><v>0</v></c>",
        "<c r=\"E2\" t=\"b\"><f>TRUE()</f><v>1</v></c>");
  patch(parts, "xl/worksheets/sheet2.xml", "<c r=\"F2\"><f>1/0</f><v>0</v></c>",
        "<c r=\"F2\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c>");
  // Only the flag differs between the two books; the stored serials are the same, so any
  // difference in the values read comes from the date system.
  if (date1904) patch(parts, "xl/workbook.xml", "<workbookPr ", "<workbookPr date1904=\"1\" ");
  std::string path = tempPath(date1904 ? "types1904.xlsx" : "types.xlsx");
  writeFile(path, storedZip(parts));
  return path;
}

// Besides the values, this fixes the edges: 1048575 and 16383 are the last row and column of a
// sheet counted from 0, and a position never written, even row -1, gives an empty cell and no
// failure. The date in B2 keeps its time of day as the fraction .25.
TEST(XlsxReader, GivesTheActiveSheetsValuesAsTheApplicationDoes) {
  auto book = openWorkbook(writeTypesBook(false));
  expectCells(*book,
              {{0, 0, Type::kNumber, 100, ""},
               {0, 1, Type::kNumber, 4.7, ""},
               {0, 2, Type::kText, 0, "4,7"},
               {0, 3, Type::kNumber, 100, ""},
               {0, 4, Type::kEmpty, 0, ""},  // cached empty text
               {0, 5, Type::kNumber, 330, ""},
               {0, 6, Type::kEmpty, 0, ""},
               {1, 0, Type::kDate, 43831, ""},
               {1, 1, Type::kDate, 43832.25, ""},
               {1, 2, Type::kNumber, 12.5, ""},
               {1, 3, Type::kEmpty, 0, ""},  // formatted blank
               {1, 4, Type::kBool, 1, ""},
               {1, 5, Type::kError, 0, "#DIV/0!"},
               {1, 6, Type::kText, 0, "Сопротивление"},
               {2, 0, Type::kEmpty, 0, ""},
               {3, 0, Type::kNumber, 5, ""},  // below the table's end, still there when asked for
               {1048575, 16383, Type::kEmpty, 0, ""},
               {-1, 0, Type::kEmpty, 0, ""}},
              "types");
}

// Dates are given as 1900-system serials whatever the book uses: the stored 43831 comes back as
// 43831 + 1462 = 45293. A1 has no date format, so its 100 is not shifted.
TEST(XlsxReader, Date1904BooksGiveTheSameDays) {
  auto book = openWorkbook(writeTypesBook(true));
  // Serial 43831 in the 1904 system is 1462 days later than in the 1900 system; plain numbers stay as they
  // are.
  expectCells(*book, {{1, 0, Type::kDate, 43831 + 1462.0, ""}, {0, 0, Type::kNumber, 100, ""}}, "1904");
}

// A package made of the given workbook, relationship and sheet parts.
std::string writeBook(const std::string& name, const std::string& sheet, const std::string& workbook = {},
                      const std::string& rels = {}, const std::string& extraPart = {},
                      const std::string& extraContent = {}) {
  const std::string ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
  // Ends with a slash so that a relationship kind can be appended. The workbook's r: namespace is
  // the same text without the slash, hence the substr below.
  const std::string rt = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  // What the sheets in the tests can count on: style 0 is a plain number and style 1 a date, while
  // the built-in date in cellStyleXfs belongs to a named style and must not turn unstyled cells
  // into dates. The shared strings are 0 to 2, so an index of 3 or more points outside the table.
  // An empty workbook or rels argument selects the default text, which leads to sheet1.xml through
  // rId1.
  ZipParts parts = {
      {"_rels/.rels", "<Relationships><Relationship Id=\"rId1\" Type=\"" + rt +
                          "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
      {"xl/workbook.xml",
       workbook.empty() ? "<workbook " + ns + " xmlns:r=\"" + rt.substr(0, rt.size() - 1) +
                              "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"
                        : workbook},
      {"xl/_rels/workbook.xml.rels",
       rels.empty() ? "<Relationships><Relationship Id=\"rId1\" Type=\"" + rt +
                          "worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" +
                          rt + "styles\" Target=\"styles.xml\"/><Relationship Id=\"rId3\" Type=\"" + rt +
                          "sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>"
                    : rels},
      {"xl/styles.xml",
       "<styleSheet " + ns +
           "><numFmts><numFmt numFmtId=\"164\" formatCode=\"yyyy\\-mm\\-dd\"/></numFmts><cellStyleXfs>"
           "<xf numFmtId=\"14\"/></cellStyleXfs><cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/>"
           "</cellXfs></styleSheet>"},
      {"xl/sharedStrings.xml", "<sst " + ns +
                                   "><si><t>a&amp;b_x000D_</t></si><si><r><t>x</t></r><rPh><t>y</t></rPh>"
                                   "<r><t>z</t></r></si><si><t/></si></sst>"},
      {"xl/worksheets/sheet1.xml", sheet}};
  if (!extraPart.empty()) parts.emplace_back(extraPart, extraContent);
  std::string path = tempPath(name);
  writeFile(path, storedZip(parts));
  return path;
}

// Each case is a form the format allows but libxlsxwriter's book above does not show.
TEST(XlsxReader, ReadsTheCellFormsOtherWritersUse) {
  struct Case {
    const char* name;
    std::string sheet;
    std::vector<Expect> cells;
  };
  // Cells without a position are counted on from the previous one, starting at A1. In shared and
  // inline strings the phonetic run is left out, so x, y, z reads "xz". An ISO date becomes a
  // serial, noon giving .5, but its type follows the cell's style: 1900-01-01 without a date style
  // is the number 1. A formula with no cached value is an empty cell.
  const std::vector<Case> cases = {
      {"no positions",
       "<worksheet><sheetData><row><c><v>1</v></c><c><v>2</v></c></row><row><c><v>3</v></c></row>"
       "</sheetData></worksheet>",
       {{0, 0, Type::kNumber, 1, ""}, {0, 1, Type::kNumber, 2, ""}, {1, 0, Type::kNumber, 3, ""}}},
      {"shared strings: entities, escapes, runs without phonetics, empty item",
       "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
       "<c r=\"C1\" t=\"s\"><v>2</v></c></row></sheetData></worksheet>",
       {{0, 0, Type::kText, 0, "a&b\r"}, {0, 1, Type::kText, 0, "xz"}, {0, 2, Type::kEmpty, 0, ""}}},
      {"inline strings and formula texts",
       "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>4,7</t></is></c>"
       "<c r=\"B1\" t=\"str\"><f>A1</f><v>x</v></c><c r=\"C1\" t=\"str\"><f>\"\"</f><v/></c>"
       "<c r=\"D1\" t=\"inlineStr\"><is><r><t>p</t></r><rPh><t>q</t></rPh><r><t>r</t></r></is></c></row>"
       "</sheetData></worksheet>",
       {{0, 0, Type::kText, 0, "4,7"},
        {0, 1, Type::kText, 0, "x"},
        {0, 2, Type::kEmpty, 0, ""},
        {0, 3, Type::kText, 0, "pr"}}},
      {"ISO dates, by the cell's format",
       "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"d\" s=\"1\"><v>2020-01-01T12:00:00</v></c>"
       "<c r=\"B1\" t=\"d\"><v>1900-01-01</v></c><c r=\"C1\" "
       "s=\"1\"><v>45000</v></c></row></sheetData></worksheet>",
       {{0, 0, Type::kDate, 43831.5, ""}, {0, 1, Type::kNumber, 1, ""}, {0, 2, Type::kDate, 45000, ""}}},
      {"formula never calculated, cells out of order, prefixed elements",
       "<x:worksheet xmlns:x=\"urn:x\"><x:sheetData><x:row r=\"2\"><x:c r=\"C2\"><x:v>3</x:v></x:c>"
       "<x:c r=\"A2\"><x:f>1+1</x:f></x:c><x:c "
       "r=\"B2\"><x:v>2</x:v></x:c></x:row></x:sheetData></x:worksheet>",
       {{1, 0, Type::kEmpty, 0, ""}, {1, 1, Type::kNumber, 2, ""}, {1, 2, Type::kNumber, 3, ""}}},
  };
  // Every case writes to the same path. That works because the temporary book lives only until the
  // end of its statement, before the next case replaces the file.
  for (const auto& c : cases) expectCells(*openWorkbook(writeBook("forms.xlsx", c.sheet)), c.cells, c.name);
}

TEST(XlsxReader, FindsTheSheetByActiveTabAndAnyTargetForm) {
  const std::string rt = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  // activeTab counts from 0 and the first view decides, so the active sheet is B, reached through
  // rId7. Had the second view counted, sheet A would be read.
  std::string workbook =
      "<workbook xmlns:r=\"r\"><bookViews><workbookView activeTab=\"1\"/><workbookView activeTab=\"0\"/>"
      "</bookViews><sheets><sheet name=\"A\" r:id=\"rId1\"/><sheet name=\"B\" "
      "r:id=\"rId7\"/></sheets></workbook>";
  // The target is resolved against the workbook's folder: "../xl/sheets/./Second%20sheet.xml" from
  // xl/ becomes "xl/sheets/Second sheet.xml", with %20 decoded to the space in the part's name.
  std::string rels = "<Relationships><Relationship Id=\"rId1\" Type=\"" + rt +
                     "worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId7\" Type=\"" + rt +
                     "worksheet\" Target=\"../xl/sheets/./Second%20sheet.xml\"/></Relationships>";
  // The default sheet1.xml is given an empty table here, so choosing the wrong sheet shows as an
  // empty A1 instead of 42.
  auto book = openWorkbook(writeBook(
      "tabs.xlsx", "<worksheet><sheetData/></worksheet>", workbook, rels, "xl/sheets/Second sheet.xml",
      "<worksheet><sheetData><row><c><v>42</v></c></row></sheetData></worksheet>"));
  expectCells(*book, {{0, 0, Type::kNumber, 42, ""}}, "second tab");
}

TEST(XlsxReader, CommittedFixtures) {
  const std::string dir = TARVELIN_FIXTURES;
  // Text stays text even if it looks like a number ("100"), and a single space is text, not an
  // empty cell. The .csv reader differs on the first point, since its fields carry no type.
  expectCells(*openWorkbook(dir + "/xlsx_inline_strings_absolute_targets.xlsx"),
              {{0, 0, Type::kText, 0, "100"},
               {0, 1, Type::kText, 0, "4,7"},
               {0, 2, Type::kNumber, 330, ""},
               {1, 0, Type::kText, 0, " "},
               {2, 0, Type::kEmpty, 0, ""}},
              "inline strings, absolute targets, first sheet without activeTab");
  expectCells(*openWorkbook(dir + "/xlsm_active_second_sheet_date_bool_error.xlsm"),
              {{0, 0, Type::kNumber, 100, ""},
               {0, 1, Type::kText, 0, "220"},
               {0, 2, Type::kEmpty, 0, ""},
               {0, 3, Type::kNumber, 330, ""},
               {1, 0, Type::kDate, 43831, ""},
               {1, 1, Type::kDate, 43832.5, ""},
               {1, 2, Type::kBool, 1, ""},
               {1, 3, Type::kError, 0, "#DIV/0!"},
               {1, 4, Type::kEmpty, 0, ""},
               {1, 5, Type::kText, 0, "слово"},
               {2, 0, Type::kEmpty, 0, ""},
               {3, 0, Type::kNumber, 5, ""}},
              "macro-enabled, second sheet active");
}

// Passes when opening the file or reading column A of its first ten rows throws a kFile failure
// that quotes the path and contains the reason. The reads are needed because rows below the
// table's end are parsed only when asked for, so their damage would not show on opening alone.
void expectFileFailure(const std::string& path, const std::string& reason) {
  SCOPED_TRACE(path);
  try {
    auto book = openWorkbook(path);
    for (int r = 0; r < 10; ++r) book->cell(r, 0);
    ADD_FAILURE() << "no failure, expected: " << reason;
  } catch (const FailureError& e) {
    EXPECT_EQ(e.failure().kind, FailureKind::kFile);
    EXPECT_NE(e.failure().description.find("«" + path + "»"), std::string::npos) << e.failure().description;
    EXPECT_NE(e.failure().description.find(reason), std::string::npos) << e.failure().description;
  }
}

TEST(XlsxReader, BadFilesFailWithAClearFileFailure) {
  std::string good = readFile(writeTypesBook(false));
  std::string sheet1 = "<worksheet><sheetData><row><c><v>1</v></c></row></sheetData></worksheet>";

  // tempPath() creates nothing, so this file does not exist.
  expectFileFailure(tempPath("missing.xlsx"), "файл не найден");
  std::string empty = tempPath("empty.xlsx");
  writeFile(empty, "");
  expectFileFailure(empty, "файл пуст");
  std::string truncated = tempPath("truncated.xlsx");
  // A zip archive's directory stands at its end, so the first half of a good book has parts but no
  // directory to find them by.
  writeFile(truncated, good.substr(0, good.size() / 2));
  expectFileFailure(truncated, "файл повреждён или не является книгой Excel");
  std::string foreign = tempPath("foreign.xlsx");
  // A sound zip archive without a workbook inside gets a reason of its own, different from that of
  // a broken archive.
  writeFile(foreign, storedZip({{"hello.txt", "hello"}}));
  expectFileFailure(foreign, "файл не является книгой Excel");

  // A changed byte inside a part: its checksum no longer matches.
  std::string corrupt = good;
  // The "<" after the part's name matches only where the name is followed directly by the content,
  // not in the archive's directory. The byte at +3 turns "<sheetData>" into "<shXetData>"; the
  // length stays the same, so all offsets remain right and only the checksum disagrees.
  size_t at = corrupt.find("<sheetData>", corrupt.find("xl/worksheets/sheet2.xml<"));
  corrupt[at + 3] = 'X';
  std::string corruptPath = tempPath("corrupt.xlsx");
  writeFile(corruptPath, corrupt);
  expectFileFailure(corruptPath, "часть «xl/worksheets/sheet2.xml» повреждена");

  // A part that claims almost 1 GiB: refused before anything is allocated.
  std::string forged = storedZip({{"xl/workbook.xml", "<workbook/>"}});
  // "PK\x01\x02" starts a directory entry, and the four bytes at offset 24 are the uncompressed
  // size, lowest byte first: 0x3FFFFFFF, one byte short of 1 GiB. The real content is still the
  // short "<workbook/>".
  size_t directory = forged.find("PK\x01\x02");
  forged.replace(directory + 24, 4, std::string("\xFF\xFF\xFF\x3F", 4));
  std::string forgedPath = tempPath("forged.xlsx");
  writeFile(forgedPath, forged);
  expectFileFailure(forgedPath, "часть «xl/workbook.xml» повреждена");

  expectFileFailure(writeBook("cut.xlsx", "<worksheet><sheetData><row><c><v>1</v></c>"),
                    "часть «xl/worksheets/sheet1.xml» повреждена");
  expectFileFailure(writeBook("badxml.xlsx", "<worksheet><sheetData><row <c/></sheetData></worksheet>"),
                    "часть «xl/worksheets/sheet1.xml» повреждена");
  // The last column of a sheet is XFD, so XFE is the first one outside.
  expectFileFailure(writeBook("badref.xlsx",
                              "<worksheet><sheetData><row><c r=\"XFE1\"><v>1</v></c></row>"
                              "</sheetData></worksheet>"),
                    "повреждена");
  // Index 3 is one past the three shared strings that writeBook() supplies.
  expectFileFailure(writeBook("badsst.xlsx",
                              "<worksheet><sheetData><row><c t=\"s\"><v>3</v></c></row>"
                              "</sheetData></worksheet>"),
                    "повреждена");
  // Found by fuzzing: a bad character reference (std::stoi inside orcus), a text cut inside a UTF-8 sequence
  // (orcus steps past the buffer), and a text ending inside a tag.
  expectFileFailure(writeBook("badchar.xlsx",
                              "<worksheet><sheetData><row><c t=\"inlineStr\"><is><t>&#x;</t></is>"
                              "</c></row></sheetData></worksheet>"),
                    "повреждена");
  // 0xF3 opens a four-byte UTF-8 sequence, and the part ends right there.
  expectFileFailure(writeBook("cututf8.xlsx", "<worksheet><sheetData><row><c a\xF3"), "повреждена");
  expectFileFailure(writeBook("opentag.xlsx", "<worksheet><sheetData><row><c><v>1</v></c></row><"),
                    "повреждена");
  expectFileFailure(writeBook("nosheets.xlsx", sheet1, "<workbook><sheets/></workbook>"),
                    "в книге нет листов");
  // The default relationships go from rId1 to rId3, so rId9 leads nowhere; the message names the
  // sheet by its title.
  expectFileFailure(writeBook("norel.xlsx", sheet1,
                              "<workbook xmlns:r=\"r\"><sheets><sheet name=\"Лист\" r:id=\"rId9\"/></sheets>"
                              "</workbook>"),
                    "в книге не найден лист «Лист»");
  // The relationship still calls this part a worksheet. What it really is shows only in its root
  // element.
  expectFileFailure(writeBook("chart.xlsx", "<chartsheet><drawing/></chartsheet>"),
                    "активный лист книги не является листом с ячейками");
}

// The sheet is parsed to the table's end when opened; damage below it shows when those rows are asked for,
// and names the file as a failure on opening does.
TEST(XlsxReader, DamageBelowTheTableNamesTheFileWhenReached) {
  // Rows 2 to 4 are absent, so the table ends after row 1, and the bad shared string index 9 lies
  // below it. Row 5 is row 4 when counted from 0.
  const std::string path = writeBook("damage_below.xlsx",
                                     "<worksheet><sheetData><row r=\"1\"><c><v>1</v></c></row>"
                                     "<row r=\"5\"><c t=\"s\"><v>9</v></c></row></sheetData></worksheet>");
  auto book = openWorkbook(path);
  EXPECT_EQ(book->cell(0, 0).number, 1);
  try {
    book->cell(4, 0);
    ADD_FAILURE() << "read the damaged row";
  } catch (const FailureError& e) {
    EXPECT_EQ(e.failure().kind, FailureKind::kFile);
    EXPECT_EQ(e.failure().description,
              "Не удается открыть файл «" + path + "»: часть «xl/worksheets/sheet1.xml» повреждена");
  }
}

// A sheet of many pieces (each about a megabyte of XML): row r (from 0) holds r in column A and r + 0.5 in B.
struct LongSheetCase {
  const char* name;
  bool references;  // rows and cells carry their references (as the application writes them)
  int gapEvery;     // an empty <row/> after every this many rows (0: none); no references then
  // Needs references: without them the rows after the omitted one would each move up by one.
  int lateRow;      // a last row that goes back to this row (-1: none), making the rows out of order
};

// Builds the XML with the given number of filled rows and sets *sheetRows to the count with the
// gaps included, which is also the first row past the end. With 150000 rows and a gap every 997
// there are 150 gaps, so it gives 150150.
std::string longSheet(const LongSheetCase& c, int rows, int* sheetRows) {
  std::string xml = "<worksheet><sheetData>";
  int r = 0;
  for (int i = 0; i < rows; ++i, ++r) {
    // The gap takes a row number of its own: at i = 997 row 997 is left empty and the values go on
    // with 998 in row 998.
    if (c.gapEvery > 0 && i > 0 && i % c.gapEvery == 0) {
      xml += "<row/>";
      ++r;
    }
    const std::string n = std::to_string(r);
    if (r == c.lateRow) continue;  // written last
    if (c.references)
      xml += "<row r=\"" + std::to_string(r + 1) + "\"><c r=\"A" + std::to_string(r + 1) + "\"><v>" + n +
             "</v></c><c r=\"B" + std::to_string(r + 1) + "\"><v>" + n + ".5</v></c></row>";
    else
      xml += "<row><c><v>" + n + "</v></c><c><v>" + n + ".5</v></c></row>";
  }
  // The late row has an extra 7 in column C, which no other row has.
  if (c.lateRow >= 0) {
    const std::string n = std::to_string(c.lateRow), ref = std::to_string(c.lateRow + 1);
    xml += "<row r=\"" + ref + "\"><c r=\"A" + ref + "\"><v>" + n + "</v></c><c r=\"B" + ref + "\"><v>" + n +
           ".5</v></c><c r=\"C" + ref + "\"><v>7</v></c></row>";
  }
  *sheetRows = r;
  return xml + "</sheetData></worksheet>";
}

TEST(XlsxReader, LongSheetsReadInPiecesGiveEveryCell) {
  const LongSheetCase cases[] = {
      {"references", true, 0, -1},
      {"no_references_with_gaps", false, 997, -1},
      {"rows_out_of_order", true, 0, 12345},  // read whole then
  };
  constexpr int kRows = 150000;  // several megabytes of XML
  for (const LongSheetCase& c : cases) {
    SCOPED_TRACE(c.name);
    int sheetRows = 0;
    const std::string path = writeBook(std::string(c.name) + ".xlsx", longSheet(c, kRows, &sheetRows));
    auto book = openWorkbook(path);
    int r = 0;
    // Must count gaps exactly as longSheet() does, or r and the stored values drift apart.
    for (int i = 0; i < kRows; ++i, ++r) {
      if (c.gapEvery > 0 && i > 0 && i % c.gapEvery == 0) {
        ASSERT_EQ(book->cell(r, 0).type, Type::kEmpty) << r;
        ++r;
      }
      ASSERT_EQ(book->cell(r, 0).number, r) << r;
      ASSERT_EQ(book->cell(r, 1).number, r + 0.5) << r;
      EXPECT_GE(book->shareBefore(r), 0);
      EXPECT_LE(book->shareBefore(r), 1);
      // Releases while reading goes on, so row 10, read again below, was dropped long before.
      if (r % 1000 == 0) book->releaseRowsBefore(r);
    }
    EXPECT_EQ(book->cell(sheetRows, 0).type, Type::kEmpty);
    // A released row asked for again is read again.
    EXPECT_EQ(book->cell(10, 0).number, 10);
    if (c.lateRow >= 0) {
      EXPECT_EQ(book->cell(c.lateRow, 2).number, 7);
    }
  }
}

TEST(XlsxReader, DamageInALaterPieceComesAfterTheRowsBeforeIt) {
  int sheetRows = 0;
  std::string xml = longSheet({"", true, 0, -1}, 100000, &sheetRows);
  // longSheet() fills references 1 to 100000; the bad row goes in after them as 100001, which is
  // row 100000 counted from 0.
  xml.insert(xml.rfind("</sheetData>"), "<row r=\"100001\"><c t=\"s\"><v>9</v></c></row>");
  const std::string path = writeBook("damage_late.xlsx", xml);
  auto book = openWorkbook(path);
  for (int r = 0; r < 100000; r += 7) ASSERT_EQ(book->cell(r, 0).number, r) << r;
  EXPECT_THROW(book->cell(100000, 0), FailureError);
}

TEST(XlsxReader, NeitherWritesNorChangesTheFile) {
  std::string path = writeTypesBook(false);
  // With the file read-only, a reader that asks for write access fails to open it, unless the
  // tests run as root.
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  struct stat before {};
  stat(path.c_str(), &before);
  std::string bytes = readFile(path);
  {
    // The inner block destroys the book before the file is examined again, so a change made on
    // closing would be noticed too.
    auto book = openWorkbook(path);
    book->cell(3, 0);
  }
  struct stat after {};
  stat(path.c_str(), &after);
  EXPECT_EQ(readFile(path), bytes);
  // The time is compared to the nanosecond: writing the same bytes back within the same second
  // would pass the other two checks.
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  chmod(path.c_str(), 0644);
}

}  // namespace
}  // namespace tarvelin
