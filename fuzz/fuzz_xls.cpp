// libFuzzer target of the BIFF8 workbook reader. An input that starts like an OLE2 file is written as it is;
// any other input becomes the Workbook stream of a fresh compound file, so that mutations reach the record
// readers rather than the container.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "support/ole2_writer.h"
#include "support/stored_zip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = tarvelin::fuzzing::tempPath("fuzz_xls");
  static const unsigned char kOle2[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::string input(reinterpret_cast<const char*>(data), size);
  if (size >= 8 && std::memcmp(data, kOle2, 8) == 0)
    tarvelin::testing::writeFile(path, input);
  else if (!tarvelin::testing::writeOle2(path, "Workbook", input))
    return 0;
  tarvelin::fuzzing::readTable(path, {{65535, 255}});
  return 0;
}
