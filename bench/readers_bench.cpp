// Timing of the workbook readers: 10 000 rows of 30 numbers as .xlsx (stored package) and as .xls (BIFF8),
// opened and read cell by cell as the row reader does. Run by hand: readers_bench [rows].
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/ole2_writer.h"
#include "support/stored_zip.h"
#include "workbook/workbook.h"

namespace {

// Times opening and reading together, in milliseconds. A row ends at its first empty cell and the
// table at the first row whose column A is empty, so the size is found from the data. The count
// restarts at zero on every call.
double readAll(const std::string& path, int rows, int columns, long& cells) {
  auto start = std::chrono::steady_clock::now();
  auto book = tarvelin::openWorkbook(path);
  cells = 0;
  for (int r = 0;; ++r) {
    if (book->cell(r, 0).type == tarvelin::CellValue::Type::kEmpty) break;
    for (int c = 0; book->cell(r, c).type != tarvelin::CellValue::Type::kEmpty; ++c) ++cells;
  }
  (void)rows;
  (void)columns;
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  int rows = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int columns = 30;
  std::string sheet = "<worksheet><sheetData>";
  std::string biff;
  auto rec = tarvelin::testing::biffRecord;
  for (int r = 0; r < rows; ++r) {
    sheet += "<row r=\"" + std::to_string(r + 1) + "\">";
    for (int c = 0; c < columns; ++c) {
      // Every cell gets a different value with a fraction: row 2, column 3 holds 100 + 60 + 3 +
      // 0.5 = 163.5.
      double v = 100.0 + r * columns + c + 0.5;
      // The cells carry no reference, so their order alone gives the column.
      sheet += "<c><v>" + std::to_string(v) + "</v></c>";
      // Fourteen bytes: three 16-bit fields (row, column, format index), then the 8-byte double at
      // offset 6.
      std::string data(14, '\0');
      uint16_t head[3] = {static_cast<uint16_t>(r), static_cast<uint16_t>(c), 0};
      std::memcpy(data.data(), head, 6);
      std::memcpy(data.data() + 6, &v, 8);
      biff += rec(0x0203, data);
    }
    sheet += "</row>";
  }
  sheet += "</sheetData></worksheet>";
  std::string xlsx = "/tmp/readers_bench.xlsx", xls = "/tmp/readers_bench.xls";
  tarvelin::testing::writeFile(
      xlsx, tarvelin::testing::storedZip(
                {{"_rels/.rels",
                  "<Relationships><Relationship Id=\"r\" Type=\"x/officeDocument\" "
                  "Target=\"xl/workbook.xml\"/></Relationships>"},
                 {"xl/workbook.xml",
                  "<workbook xmlns:r=\"r\"><sheets><sheet name=\"S\" r:id=\"rId1\"/></sheets>"
                  "</workbook>"},
                 {"xl/_rels/workbook.xml.rels",
                  "<Relationships><Relationship Id=\"rId1\" Type=\"x/worksheet\" "
                  "Target=\"worksheets/sheet1.xml\"/></Relationships>"},
                 {"xl/worksheets/sheet1.xml", sheet}}));
  // The explicit length 4 keeps the zero bytes; without it the string would end at the first one
  // and be empty.
  std::string bof = std::string("\x00\x06\x05\x00", 4) + std::string(12, '\0');
  std::string sheetBof = std::string("\x00\x06\x10\x00", 4) + std::string(12, '\0');
  std::string name = "S";
  std::string globalsHead = rec(0x0809, bof);
  size_t boundSize = 4 + 8 + name.size();
  // The sheet's position in the stream: 20 bytes of first record, 13 of this one and 4 of the
  // closing empty record give 37. Any record added before the sheet must be counted here.
  uint32_t offset = static_cast<uint32_t>(globalsHead.size() + boundSize + 4);
  std::string bound(4, '\0');
  std::memcpy(bound.data(), &offset, 4);
  // The third byte is the length of the name and must change with it.
  bound += std::string("\x00\x00\x01\x00", 4) + name;
  tarvelin::testing::writeOle2(
      xls, "Workbook",
      globalsHead + rec(0x0085, bound) + rec(0x000A, "") + rec(0x0809, sheetBof) + biff + rec(0x000A, ""));
  for (const auto& path : {xlsx, xls}) {
    long cells = 0;
    double best = 1e9;
    // Each pass opens the file anew, so the minimum still includes the opening.
    for (int i = 0; i < 5; ++i) best = std::min(best, readAll(path, rows, columns, cells));
    std::printf("%s: %ld cells, best of 5: %.1f ms\n", path.c_str(), cells, best);
  }
}
