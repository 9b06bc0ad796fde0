// libFuzzer target of the zip workbook reader. An input that starts like a zip is written as it is; any other
// input is split at "\xFF\xFE" into the sheet, workbook, shared strings, styles and workbook relationship
// parts of a stored package (missing parts get plain defaults), so that mutations reach the XML readers.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "support/stored_zip.h"

namespace {

std::string packageOf(const std::string& input) {
  std::string parts[5] = {
      "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData></worksheet>",
      "<workbook xmlns:r=\"r\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>",
      "<sst><si><t>a</t></si></sst>",
      "<styleSheet><cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs></styleSheet>",
      "<Relationships><Relationship Id=\"rId1\" Type=\"x/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
      "<Relationship Id=\"rId2\" Type=\"x/sharedStrings\" Target=\"/xl/sharedStrings.xml\"/>"
      "<Relationship Id=\"rId3\" Type=\"x/styles\" Target=\"styles.xml\"/></Relationships>"};
  tarvelin::fuzzing::splitInto(input, parts);
  return tarvelin::testing::storedZip({
      {"_rels/.rels",
       "<Relationships><Relationship Id=\"rId1\" Type=\"x/officeDocument\" Target=\"xl/workbook.xml\"/>"
       "</Relationships>"},
      {"xl/workbook.xml", parts[1]},
      {"xl/_rels/workbook.xml.rels", parts[4]},
      {"xl/worksheets/sheet1.xml", parts[0]},
      {"xl/sharedStrings.xml", parts[2]},
      {"xl/styles.xml", parts[3]},
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = tarvelin::fuzzing::tempPath("fuzz_xlsx");
  tarvelin::fuzzing::fuzzZipBook(data, size, path, packageOf);
  return 0;
}
