// Zip packages read as streams: deflated parts parsed piece by piece give the cells a whole parse gives,
// damaged data and forged packages fail as files, and memory the system cannot give is the memory failure.
#include "workbook/zip_package.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "common/failure.h"
#include "common/read_only_file.h"
#include "support/sanitizer.h"
#include "support/stored_zip.h"
#include "workbook/reader_failure.h"
#include "workbook/workbook.h"

namespace tarvelin {
namespace {

using Type = CellValue::Type;

const std::string kRt = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

std::string tempPath(const std::string& name) {
  return ::testing::TempDir() + "zip_package_" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name;
}

// The smallest package with a sheet and shared strings. The full name "xl/strings.xml" does not
// occur in the contents of the other parts, since the relationship says "strings.xml"; the tests
// below rely on this when they search the package bytes for the part's headers.
testing::ZipParts bookParts(const std::string& sheet, const std::string& strings) {
  return {
      {"_rels/.rels", "<Relationships><Relationship Id=\"r\" Type=\"" + kRt +
                          "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
      {"xl/workbook.xml",
       "<workbook xmlns:r=\"r\"><sheets><sheet name=\"S\" r:id=\"s\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels", "<Relationships><Relationship Id=\"s\" Type=\"" + kRt +
                                         "worksheet\" Target=\"sheet.xml\"/><Relationship Id=\"t\" Type=\"" +
                                         kRt + "sharedStrings\" Target=\"strings.xml\"/></Relationships>"},
      {"xl/sheet.xml", sheet},
      {"xl/strings.xml", strings}};
}

std::string write(const std::string& name, const std::string& bytes) {
  std::string path = tempPath(name);
  testing::writeFile(path, bytes);
  return path;
}

// Compares the complete description, so the reason has to be exact. Reading the first cell after
// opening also catches a failure that comes with the first row.
void expectFileFailure(const std::string& path, const std::string& reason) {
  try {
    openWorkbook(path)->cell(0, 0);
    ADD_FAILURE() << "opened " << path;
  } catch (const FailureError& e) {
    EXPECT_EQ(e.failure().description, fileFailureText(path, reason));
  }
}

TEST(ZipPackage, PiecesOfLongPartsParseAsTheWholePart) {
  // Markup that holds the text of a cut place: CDATA, a comment, a quoted ">" and a prefixed name; then
  // enough items and rows for many pieces.
  std::string strings =
      "<?xml version=\"1.0\"?><x:sst xmlns:x=\"urn:x\"><x:si><x:t><![CDATA[a</x:si>&b]]></x:t></x:si>"
      "<!-- <x:si><x:t>no</x:t></x:si> --><x:si q=\"</x:si>\"><x:t>&lt;2&gt;</x:t></x:si>"
      "<x:si><x:r><x:t>3</x:t></x:r><x:r><x:t>_x0034_</x:t></x:r></x:si>";
  // The three items above have indexes 0 to 2, the filler takes 3 to 200002, and "last" is item
  // 200003, or kFiller + 3. One item lost or doubled where two pieces meet would shift it. The
  // item inside the comment must not count either, or cell B1 would read "no".
  const int kFiller = 200000;
  for (int i = 0; i < kFiller; ++i) strings += "<x:si><x:t>f" + std::to_string(i) + "</x:t></x:si>";
  strings += "<x:si><x:t>last</x:t></x:si></x:sst>";
  std::string sheet =
      "<worksheet><sheetData><row r=\"1\"><c t=\"s\"><v>0</v></c><c t=\"s\"><v>1</v></c>"
      "<c t=\"s\"><v>2</v></c><c t=\"s\"><v>" +
      std::to_string(kFiller + 3) + "</v></c></row>";
  // Row r holds r + 0.5, so the last row, at index 99999, has to give 100000.5. A row lost at a
  // cut or joined to the next would show there, and the index after it has to be empty.
  const int kRows = 100000;
  for (int r = 2; r <= kRows; ++r)
    sheet += "<row r=\"" + std::to_string(r) + "\"><c><v>" + std::to_string(r) + ".5</v></c></row>\n";
  sheet += "</sheetData></worksheet>";
  // Stored and deflated packages hold the same parts, so both ways of reading have to give the
  // same cells.
  for (bool deflated : {false, true}) {
    auto book = openWorkbook(write("pieces.xlsx", testing::storedZip(bookParts(sheet, strings), deflated)));
    EXPECT_EQ(book->cell(0, 0).text, "a</x:si>&b");
    EXPECT_EQ(book->cell(0, 1).text, "<2>");
    // Two runs join into one text: "3" and the escape _x0034_, which is the character "4".
    EXPECT_EQ(book->cell(0, 2).text, "34");
    EXPECT_EQ(book->cell(0, 3).text, "last");
    EXPECT_EQ(book->cell(kRows - 1, 0).number, kRows + 0.5);
    EXPECT_EQ(book->cell(kRows, 0).type, Type::kEmpty);
  }
}

TEST(ZipPackage, DamagedOrForgedPackagesFailAsFiles) {
  const std::string sheet = "<worksheet><sheetData><row><c><v>1</v></c></row></sheetData></worksheet>";
  std::string strings = "<sst>";
  // The many items make the deflated data much longer than 200 bytes, so the byte changed below
  // lies inside this part.
  for (int i = 0; i < 5000; ++i) strings += "<si><t>item " + std::to_string(i) + "</t></si>";
  strings += "</sst>";
  const std::string good = testing::storedZip(bookParts(sheet, strings), true);
  // The first match is the name in the local header, and the part's data begins right behind it.
  const size_t stringsData = good.find("xl/strings.xml") + std::string("xl/strings.xml").size();
  const std::string damaged = damagedPart("xl/strings.xml");

  std::string flipped = good;
  flipped[stringsData + 200] = static_cast<char>(flipped[stringsData + 200] ^ 0x55);
  expectFileFailure(write("flipped.xlsx", flipped), damaged);

  // A checksum that does not match the inflated bytes.
  std::string badCrc = good;
  // The last match is the name in the directory record, which follows 46 bytes of fixed fields;
  // the checksum is at byte 16 of them. Flipping one bit is sure to make it differ, and the data
  // itself stays intact.
  const size_t central = good.rfind("xl/strings.xml") - 46;
  badCrc[central + 16] = static_cast<char>(badCrc[central + 16] ^ 1);
  expectFileFailure(write("crc.xlsx", badCrc), damaged);

  // Two directory entries of one data (a zip bomb's overlapping entries).
  testing::ZipParts parts = bookParts(sheet, strings);
  std::string twice = testing::storedZip(parts);
  std::string copy = twice;
  size_t first = copy.find("PK\x01\x02");
  // The search starts behind the first signature, as it would otherwise find the same record
  // again. Both records then lead to one local header, and the package as a whole is refused, not
  // a single part.
  size_t second = copy.find("PK\x01\x02", first + 4);
  // The second entry's local offset (at 42 in the record) is made the first one's.
  copy.replace(second + 42, 4, copy.substr(first + 42, 4));
  expectFileFailure(write("overlap.xlsx", copy), kReasonNotWorkbook);
}

// The package tells what failed and in which part or sheet, never in which file: openWorkbook() adds that.
TEST(ZipPackage, ReadErrorsNameThePartNotTheFile) {
  using Kind = ReadError::Kind;
  const std::string sheet = "<worksheet><sheetData/></worksheet>";
  std::string badCrc = testing::storedZip(bookParts(sheet, "<sst/>"));
  const size_t central = badCrc.rfind("xl/strings.xml") - 46;
  badCrc[central + 16] = static_cast<char>(badCrc[central + 16] ^ 1);
  // Both packages are built outside the try block below: a wrong checksum or a missing workbook
  // must not fail until the part is asked for.
  const ZipPackage package(std::make_unique<ReadOnlyFile>(write("parts.xlsx", badCrc)));
  const ZipPackage foreign(
      std::make_unique<ReadOnlyFile>(write("foreign.xlsx", testing::storedZip({{"a.txt", "a"}}))));

  struct Case {
    const char* name;
    std::function<void()> read;
    Kind kind;
    std::string detail;
  };
  // The calls capture the packages by reference and run in the loop below. The limit of 4 bytes is
  // less than the sheet part holds, and "none" is a relationship id that the workbook part does
  // not have, so the error names the sheet by its title.
  const Case cases[] = {
      {"missing part", [&] { package.read("xl/none.xml"); }, Kind::kMissingPart, "xl/none.xml"},
      // Found without regard to case, and named as the package names it.
      {"too large", [&] { package.read("XL/SHEET.XML", 4); }, Kind::kPartTooLarge, "xl/sheet.xml"},
      {"checksum", [&] { package.read("xl/strings.xml"); }, Kind::kDamagedPart, "xl/strings.xml"},
      {"sheet", [&] { workbookParts(package, "xl/workbook.xml", "none", "Лист"); }, Kind::kMissingSheet,
       "Лист"},
      {"no workbook", [&] { foreign.officeDocument(); }, Kind::kNoWorkbookPart, ""},
  };
  for (const Case& c : cases) {
    try {
      c.read();
      ADD_FAILURE() << c.name << ": no error";
    } catch (const ReadError& e) {
      EXPECT_EQ(e.kind, c.kind) << c.name;
      EXPECT_EQ(e.detail, c.detail) << c.name;
    }
  }
}

TEST(ZipPackage, MemoryTheSystemCannotGiveIsTheMemoryFailure) {
  // AddressSanitizer reserves a huge address range for itself, which does not go together with the
  // address space limit set below.
  if (testing::kAddressSanitizer) GTEST_SKIP() << testing::kNeedsPlainMemory;
  std::string strings = "<sst>";
  // Each item is 26 bytes, so the part unpacks to about 104 million bytes, 40 million of them
  // text, while the repeated content keeps the deflated file small.
  for (int i = 0; i < 4000000; ++i) strings += "<si><t>1234567890</t></si>";
  strings += "</sst>";
  const std::string path =
      write("many_strings.xlsx",
            testing::storedZip(bookParts("<worksheet><sheetData/></worksheet>", strings), true));
  strings = std::string();
  // The child process takes the limit, so the other tests keep their memory. The first number in
  // statm is its present address space in pages; the limit is that size plus 48 MiB, enough to
  // start opening but not to hold the strings. The exit code tells the outcomes apart: 7 for the
  // memory failure, 1 for a failure of another kind, 0 when the book opened.
  EXPECT_EXIT(
      {
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max =
            static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (rlim_t{48} << 20);
        setrlimit(RLIMIT_AS, &limit);
        int code = 0;
        try {
          openWorkbook(path);
        } catch (const FailureError& e) {
          code = e.failure().kind == FailureKind::kMemory ? 7 : 1;
        }
        _exit(code);
      },
      ::testing::ExitedWithCode(7), "");
}

}  // namespace
}  // namespace tarvelin
