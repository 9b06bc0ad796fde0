// The .csv reader: fields, quotes, line ends, byte order mark, and the values the cells take.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/failure.h"
#include "run/row_reader.h"
#include "workbook/csv_cells.h"
#include "workbook/workbook.h"

namespace tarvelin {
namespace {

using Type = CellValue::Type;

std::string writeTemp(const std::string& name, const std::string& content) {
  auto path = std::filesystem::temp_directory_path() / ("tarvelin_csv_" + name);
  std::ofstream(path, std::ios::binary) << content;
  return path.string();
}

TEST(CsvReader, FieldValues) {
  struct Case {
    const char* field;
    Type type;
    double number;
  } cases[] = {
      {"100", Type::kNumber, 100},
      {"4.7", Type::kNumber, 4.7},
      {"1.5E+3", Type::kNumber, 1500},
      {"-2", Type::kNumber, -2},
      {" 12 ", Type::kNumber, 12},
      {".5", Type::kNumber, 0.5},
      {"TRUE", Type::kBool, 1},
      {"false", Type::kBool, 0},
      {"1/2/2020", Type::kDate, 43832},
      {"2020-01-02", Type::kDate, 43832},
      {"4,7", Type::kText, 0},
      {"abc", Type::kText, 0},
      {" ", Type::kText, 0},
      {"13/45/2020", Type::kText, 0},
      {"1e", Type::kText, 0},
      {"", Type::kEmpty, 0},
      // Digits grouped in threes are one number (a quoted field); other commas leave the text for the
      // regional conversion ("4,7" is 4.7 under a decimal comma, where "4,700" must not become 4.7).
      {"4,700", Type::kNumber, 4700},
      {"12,345,678.5", Type::kNumber, 12345678.5},
      {"-1,000", Type::kNumber, -1000},
      {"1,0000", Type::kText, 0},
      {"1,000,00", Type::kText, 0},
      {",100", Type::kText, 0},
      {"100,", Type::kText, 0},
      {"1.000,5", Type::kText, 0},
  };
  for (const auto& c : cases) {
    CellValue v = csvCellValue(c.field);
    EXPECT_EQ(v.type, c.type) << c.field;
    if (c.type == Type::kNumber || c.type == Type::kDate || c.type == Type::kBool) {
      EXPECT_EQ(v.number, c.number) << c.field;
    }
  }
}

// The separator is told by the first lines outside quotes: a ";" with no "," but decimal commas beside it,
// and no line of "," cells without ";". Whatever has no ";" stays a "," file.
TEST(CsvReader, SeparatorFromTheFile) {
  struct Case {
    const char* start;
    char separator;
  } cases[] = {
      {"1000;2200,5;4700\n", ';'},
      {"1000;2200;4700", ';'},
      {"1000,2200,4700\n1,5;2\n", ','},  // two commas in a cell: a line of "," cells, which decides
      {"1000,2200,4700\n", ','},
      {"4,7\n10\n", ','},                     // no ";": the product's "," file (4 and 7)
      {"Номинал, Ом;Кол-во\n4,7;10\n", ';'},  // a header with both tells nothing, the values do
      {"Номинал, Ом;Кол-во\n4,7,10\n", ','},
      {"100,a;b\n", ','},       // both in one line: nothing told, ","
      {"\"a;b\",100\n", ','},   // ";" inside quotes is no separator
      {"\"x\ny,z\";1\n", ';'},  // a quoted line break keeps the quotes open
      {"1;2,\n", ','},          // a "," before the line end is a field comma
      {"", ','},
  };
  for (const Case& c : cases) EXPECT_EQ(csvSeparator(c.start), c.separator) << c.start;
}

TEST(CsvReader, SemicolonFieldValues) {
  struct Case {
    const char* field;
    Type type;
    double number;
  } cases[] = {
      {"2200,5", Type::kNumber, 2200.5},
      {"-0,25", Type::kNumber, -0.25},
      {",5", Type::kNumber, 0.5},
      {"1,5E+03", Type::kNumber, 1500},
      {"1 000", Type::kNumber, 1000},
      {"12\u00A0345,5", Type::kNumber, 12345.5},     // no-break space, UTF-8
      {"12\xA0\x33\x34\x35", Type::kNumber, 12345},  // no-break space, Windows-1251: "12", 0xA0, "345"
      {"4,700", Type::kNumber, 4.7},                 // the comma is decimal here, never a group
      {"4.7", Type::kText, 0},                       // left to the regional conversion
      {"1 0000", Type::kText, 0},
      {"1,000,5", Type::kText, 0},
      {"1,5 000", Type::kText, 0},
      {"TRUE", Type::kBool, 1},
  };
  for (const auto& c : cases) {
    CellValue v = csvCellValue(c.field, ';');
    EXPECT_EQ(v.type, c.type) << c.field;
    if (c.type == Type::kNumber || c.type == Type::kBool) {
      EXPECT_EQ(v.number, c.number) << c.field;
    }
  }
}

// Rows of a ";" file with decimal commas read the same under either regional separator; a quoted field
// keeps its ";" and its line break, and rows released and read again keep the file's separator.
TEST(CsvReader, SemicolonTableRows) {
  std::string content =
      "\xEF\xBB\xBF"
      "1000;2200,5;4700\r\n\"4,7\";\"a;\nb\";;9\r\n";
  for (int r = 0; r < 5000; ++r) content += std::to_string(r) + ",5;1\r\n";
  const std::string path = writeTemp("semicolon.csv", content);
  for (const char* separator : {",", "."}) {
    auto book = openWorkbook(path);
    RowReadResult first = readRow(*book, 0, separator);
    ASSERT_TRUE(first.row) << separator;
    EXPECT_EQ(first.row->values, (std::vector<double>{1000, 2200.5, 4700})) << separator;
    EXPECT_EQ(book->cell(1, 0).number, 4.7);
    EXPECT_EQ(book->cell(1, 1).text, "a;\nb");
    EXPECT_EQ(book->cell(1, 3).number, 9);
    for (int r = 2; r < 5002; ++r) {
      EXPECT_EQ(book->cell(r, 1).number, 1);
      book->releaseRowsBefore(r);
    }
    EXPECT_EQ(book->cell(5001, 0).number, 4999.5);
    EXPECT_EQ(book->cell(2, 0).number, 0.5) << "a released row is read again with the same separator";
  }
}

TEST(CsvReader, QuotesLineEndsAndBom) {
  std::string path = writeTemp("quotes.csv",
                               "\xEF\xBB\xBF"
                               "100,\"4,7\",\"a\"\"b\"\r\n"
                               "\"line\nbreak\",\"220\",x\r"
                               "1,,3\n"
                               "\"\",5\n");
  auto book = openWorkbook(path);
  EXPECT_EQ(book->cell(0, 0).number, 100);
  EXPECT_EQ(book->cell(0, 1).text, "4,7");
  EXPECT_EQ(book->cell(0, 2).text, "a\"b");
  EXPECT_EQ(book->cell(1, 0).text, "line\nbreak");
  EXPECT_EQ(book->cell(1, 1).type, Type::kNumber);  // a quoted number is a number
  EXPECT_EQ(book->cell(1, 2).text, "x");
  EXPECT_EQ(book->cell(2, 1).type, Type::kEmpty);
  EXPECT_EQ(book->cell(2, 2).number, 3);
  EXPECT_EQ(book->cell(3, 0).type, Type::kEmpty);  // a quoted empty text is empty
  EXPECT_EQ(book->cell(9, 9).type, Type::kEmpty);
}

// Rows the caller has released are dropped from memory in batches; asked for again they still read right,
// from the file: quoted line breaks, CRLF, the fields after an empty one, and rows before and after the last
// dropped batch.
TEST(CsvReader, ReleasedRowsReadAgain) {
  std::string content = "\xEF\xBB\xBF";
  const int rows = 12000;
  for (int r = 0; r < rows; ++r) {
    content += std::to_string(r + 1);
    content += r % 7 == 0 ? ",\"x\ny,\"\"z\"" : ",2.5";
    content += r % 5 == 0 ? ",,tail" + std::to_string(r) : "," + std::to_string(r * 3);
    content += r % 3 == 0 ? "\r\n" : "\n";
  }
  const std::string path = writeTemp("released.csv", content);
  auto fresh = openWorkbook(path);
  auto released = openWorkbook(path);
  auto same = [&](int r) {
    for (int c = 0; c < 5; ++c) {
      const CellValue want = fresh->cell(r, c);
      const CellValue got = released->cell(r, c);
      EXPECT_EQ(got.type, want.type) << r << ", " << c;
      EXPECT_EQ(got.number, want.number) << r << ", " << c;
      EXPECT_EQ(got.text, want.text) << r << ", " << c;
    }
  };
  // Read in order, each row released once read, as the run engine does.
  for (int r = 0; r < rows; ++r) {
    EXPECT_EQ(released->cell(r, 0).number, r + 1);
    released->releaseRowsBefore(r + 1);
  }
  EXPECT_EQ(released->cell(rows, 0).type, Type::kEmpty);
  for (int r : {0, 1, 7, 1023, 1024, 1025, 4095, 4096, 5000, 8191, 8192, 9999, rows - 1}) same(r);
  EXPECT_EQ(released->cell(7, 1).text, "x\ny,\"z");
  EXPECT_EQ(released->cell(5, 3).text, "tail5");
}

TEST(CsvReader, MissingFileIsAFileFailure) {
  try {
    openWorkbook("/nonexistent/ряды.csv");
    FAIL();
  } catch (const FailureError& e) {
    EXPECT_EQ(e.failure().kind, FailureKind::kFile);
    EXPECT_NE(e.failure().description.find("/nonexistent/ряды.csv"), std::string::npos);
  }
}

TEST(CsvReader, DirectoryIsAFileFailure) {
  // Named like a table and like a workbook: neither is read as one (reading a directory throws from the
  // stream, and opening a pipe would wait for a writer).
  for (const char* name : {"folder.csv", "folder.xlsx"}) {
    auto dir = std::filesystem::temp_directory_path() / ("tarvelin_csv_" + std::string(name));
    std::filesystem::create_directories(dir);
    try {
      openWorkbook(dir.string());
      ADD_FAILURE() << name;
    } catch (const FailureError& e) {
      EXPECT_EQ(e.failure().kind, FailureKind::kFile);
      EXPECT_NE(e.failure().description.find("это не обычный файл"), std::string::npos) << name;
    }
  }
}

TEST(RowReader, RowsEndAtTheFirstEmptyCell) {
  auto book = openWorkbook(writeTemp("rows.csv", "100,220,,330\n\"4,7\",4.70\n\n5\n"));
  RowReadResult first = readRow(*book, 0, ",");
  ASSERT_TRUE(first.row);
  EXPECT_EQ(first.row->values, (std::vector<double>{100, 220}));
  EXPECT_EQ(first.row->text, "100 220 ");
  EXPECT_EQ(first.row->maximum, 220);
  RowReadResult second = readRow(*book, 1, ",");
  ASSERT_TRUE(second.row);
  EXPECT_EQ(second.row->text, "4,7 4,7 ");
  EXPECT_FALSE(rowPresent(*book, 2));
}

TEST(RowReader, BadCells) {
  const char* bad[] = {"0", "-5", "word", "1/2/2020", " ", "TRUE", "4.7x"};
  for (const char* field : bad) {
    auto book = openWorkbook(writeTemp("bad.csv", std::string("100,") + field + "\n"));
    RowReadResult read = readRow(*book, 0, ",");
    EXPECT_FALSE(read.row) << field;
    EXPECT_EQ(read.bad.column, 1) << field;
  }
  EXPECT_EQ(badCellMessage(BadCell{4, 0}),
            "Ошибка: в строке 5 стоблце 1 указано не положительное число. Операция прервана, результаты на "
            "экране.");
}

}  // namespace
}  // namespace tarvelin
