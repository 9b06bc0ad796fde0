// libFuzzer target of the binary workbook reader. An input that starts like a zip is written as it is; any
// other input is split at "\xFF\xFE" into the sheet, workbook, shared strings and styles parts of a stored
// .xlsb package (missing parts get small valid defaults), so that mutations reach the record parsers
// directly.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "support/stored_zip.h"

namespace {

std::string packageOf(const std::string& input) {
  // Defaults: one row with the RK number 7; one sheet "S" (rId1); the shared string "a"; two cell styles.
  std::string parts[4] = {
      std::string("\x91\x01\x00\x00\x11\x00\x00\x00\x00", 9) + std::string(13, '\0') +
          std::string("\x02\x0c\x00\x00\x00\x00\x00\x00\x00\x00\x1e\x00\x00\x00\x92\x01\x00", 17),
      std::string("\x9c\x01\x1a\x00\x00\x00\x00\x01\x00\x00\x00\x04\x00\x00\x00r\0I\0d\0"
                  "1\0\x01\x00\x00\x00S\0",
                  29),
      std::string("\x13\x07\x00\x01\x00\x00\x00"
                  "a\0",
                  9),
      std::string("\xe9\x04\x04\x02\x00\x00\x00\x2f\x04\x00\x00\x00\x00\x2f\x04\x00\x00\x0e\x00\xea\x04\x00",
                  22)};
  tarvelin::fuzzing::splitInto(input, parts);
  return tarvelin::testing::storedZip({
      {"_rels/.rels",
       "<Relationships><Relationship Id=\"rId1\" Type=\"x/officeDocument\" Target=\"xl/workbook.bin\"/>"
       "</Relationships>"},
      {"xl/workbook.bin", parts[1]},
      {"xl/_rels/workbook.bin.rels",
       "<Relationships><Relationship Id=\"rId1\" Type=\"x/worksheet\" Target=\"worksheets/sheet1.bin\"/>"
       "<Relationship Id=\"rId2\" Type=\"x/sharedStrings\" Target=\"sharedStrings.bin\"/>"
       "<Relationship Id=\"rId3\" Type=\"x/styles\" Target=\"styles.bin\"/></Relationships>"},
      {"xl/worksheets/sheet1.bin", parts[0]},
      {"xl/sharedStrings.bin", parts[2]},
      {"xl/styles.bin", parts[3]},
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = tarvelin::fuzzing::tempPath("fuzz_xlsb");
  tarvelin::fuzzing::fuzzZipBook(data, size, path, packageOf);
  return 0;
}
