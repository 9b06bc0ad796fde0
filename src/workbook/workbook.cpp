// Choosing the reader of a table file by its first bytes.
#include <cctype>
#include <cstring>

#include "common/failure.h"
#include "common/read_only_file.h"
#include "common/texts.h"
#include "workbook/readers.h"

namespace tarvelin {

std::string fileFailureText(const std::string& path, const std::string& reason) {
  return std::string(texts::kFailureFile) + " «" + path + "»: " + reason;
}

void throwFileFailure(const std::string& path, const std::string& reason) {
  throw FailureError(makeFailure(FailureKind::kFile, fileFailureText(path, reason)));
}

std::string damagedPart(const std::string& part) {
  return "часть «" + part + "» повреждена";
}

std::unique_ptr<Workbook> openWorkbook(const std::string& path) {
  unsigned char magic[8] = {};
  size_t got = 0;
  {
    ReadOnlyFile file(path);
    if (!file.isOpen()) throwFileFailure(path, file.reason());
    got = file.size() < sizeof magic ? static_cast<size_t>(file.size()) : sizeof magic;
    if (!file.readAt(0, magic, got)) throwFileFailure(path, "ошибка чтения");
  }
  if (got >= 4 && magic[0] == 'P' && magic[1] == 'K' && magic[2] == 3 && magic[3] == 4)
    return openZipWorkbook(path);
  static const unsigned char kOle2[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  if (got == 8 && std::memcmp(magic, kOle2, 8) == 0) return openXlsWorkbook(path);
  // Excel 2.x-4.0 sheets are bare BIFF records starting with their BOF record; the .xls reader names them.
  if (got >= 4 && magic[0] == 0x09 && (magic[1] == 0x00 || magic[1] == 0x02 || magic[1] == 0x04) &&
      magic[3] == 0x00)
    return openXlsWorkbook(path);
  // A name of a zip-packaged book on anything else: the spreadsheet application refuses it too.
  std::string lower = path.substr(path.size() > 5 ? path.size() - 5 : 0);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == ".xlsx" || lower == ".xlsm" || lower == ".xltx" || lower == ".xltm" || lower == ".xlsb")
    throwFileFailure(path, got == 0 ? "файл пуст" : "файл повреждён или не является книгой Excel");
  return openCsvWorkbook(path);
}

}  // namespace tarvelin
