// The choice of reader by a file's content: text tables under a book's name, and data that is no table.
#include "workbook/workbook.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "common/failure.h"
#include "support/stored_zip.h"
#include "workbook/reader_failure.h"

namespace tarvelin {
namespace {

// Saves small files whose name and content disagree and checks which reader openWorkbook picks.
// One test expects text to be read as a table even though the name is a book's; the other expects
// the 1004 failure with the exact text for a file that is no workbook. Every file goes through
// writeTemp, which returns the path that the failure text must contain.
std::string writeTemp(const std::string& name, const std::string& content) {
  std::string path = ::testing::TempDir() + "tarvelin_choice_" + name;
  testing::writeFile(path, content);
  return path;
}

// The fixed seed gives the same bytes in every run, so a failure can be repeated.
std::string randomBytes(size_t n) {
  std::mt19937 generator(7);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(generator() & 0xFF);
  return bytes;
}

TEST(WorkbookChoice, TextUnderABooksNameIsReadAsCsv) {
  const struct {
    const char* name;
    std::string content;
  } cases[] = {
      {"export.xls", "100,220\r\n"},
      {"bom.XLS",
       "\xEF\xBB\xBF"
       "100,220\n"},
      {"cp1251.xls", "100,220,\xD2\xE5\xEA\xF1\xF2\n"},  // a legacy code page is text too
      {"tabs.xls", "100,220\n\t\v\f\x1A"},
      {"binary.csv", std::string("100,220\n\0\x01", 10)},  // only a book's name asks for the test
  };
  for (const auto& c : cases) {
    auto book = openWorkbook(writeTemp(c.name, c.content));
    EXPECT_EQ(book->cell(0, 0).number, 100) << c.name;
    EXPECT_EQ(book->cell(0, 1).type, CellValue::Type::kNumber) << c.name;
  }
}

// A zero byte is forced into the 20 random bytes, since so few might hold none. The 4000 digits
// put the zero byte at offset 4000, so a look at the first few hundred bytes would not find it.
TEST(WorkbookChoice, DataThatIsNoTextUnderABooksNameIsNoWorkbook) {
  const struct {
    const char* name;
    std::string content;
  } cases[] = {
      {"random.xls", randomBytes(100000)},
      {"random_small.xls", randomBytes(20).replace(3, 1, 1, '\0')},
      {"nul_late.xls", std::string(4000, '1') + std::string(1, '\0')},
      {"control.xlsq", "100,220\x02\n"},
  };
  for (const auto& c : cases) {
    std::string path = writeTemp(c.name, c.content);
    try {
      openWorkbook(path);
      ADD_FAILURE() << c.name;
    } catch (const FailureError& e) {
      EXPECT_EQ(e.failure().number, 1004) << c.name;
      EXPECT_EQ(e.failure().description, fileFailureText(path, kReasonNotWorkbook)) << c.name;
    }
  }
}

}  // namespace
}  // namespace tarvelin
