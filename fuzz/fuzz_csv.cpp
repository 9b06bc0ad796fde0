// libFuzzer target of the .csv reader. The input is the text file itself (an input that would be taken for a
// zip package or a compound file is left to the other targets). The rows are read as a run reads them, each
// up to its first empty cell with the rows before it released, to the end of the file; then released rows
// are asked for again (read once more from the file) and far cells, beyond the end and in long lines.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "support/stored_zip.h"

namespace {

// Rows read at most: more than the reader drops at once, so that releasing and reading again are reached.
constexpr int kMaxRows = 20000;

void readAsARun(const std::string& path) {
  using tarvelin::CellValue;
  try {
    auto book = tarvelin::openWorkbook(path);
    int rows = 0;
    while (rows < kMaxRows) {
      book->shareBefore(rows);
      for (int column = 0; column < 40; ++column)
        if (book->cell(rows, column).type == CellValue::Type::kEmpty) break;
      book->releaseRowsBefore(rows);
      ++rows;
      if (book->shareBefore(rows) >= 1) break;
    }
    for (int row : {0, 1, rows / 2, rows - 1})
      for (int column : {0, 1, 39, 1000}) book->cell(row, column);
    book->cell(rows + 5000, 0);
    book->cell(1048575, 16383);
  } catch (const tarvelin::FailureError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = tarvelin::fuzzing::tempPath("fuzz_csv");
  static const unsigned char kOle2[4] = {0xD0, 0xCF, 0x11, 0xE0};
  if (size >= 4 && (std::memcmp(data, "PK\x03\x04", 4) == 0 || std::memcmp(data, kOle2, 4) == 0)) return 0;
  tarvelin::testing::writeFile(path, std::string(reinterpret_cast<const char*>(data), size));
  readAsARun(path);
  return 0;
}
