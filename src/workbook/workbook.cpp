// Choosing the reader of a table file, once: by its first bytes, and for a zip package by its workbook part.
#include <cstring>

#include "common/ascii_case.h"
#include "common/read_only_file.h"
#include "workbook/reader_failure.h"
#include "workbook/readers.h"
#include "workbook/zip_package.h"

namespace tarvelin {

namespace {

bool endsWith(const std::string& s, const char* tail) {
  size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

std::unique_ptr<Workbook> openZipWorkbook(const std::string& path, const std::atomic<bool>* cancel) {
  auto package = std::make_shared<const ZipPackage>(path, cancel);
  std::string document = package->officeDocument();
  if (endsWith(lowerAscii(document), ".bin")) return openXlsbWorkbook(*package, document);
  return openXlsxWorkbook(std::move(package), document);
}

// Bytes at the start of a file that tell a text table from other data.
constexpr size_t kTextSample = 4096;

// Whether the start of a file reads as text: a byte order mark, or no NUL byte and no control character other
// than the blanks and line ends of text (tab, LF, VT, FF, CR) and the end-of-text mark (Ctrl-Z). Texts in any
// 8-bit code page pass; random or binary data has such bytes within its first few KiB.
bool looksLikeText(const unsigned char* p, size_t n) {
  if ((n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) ||
      (n >= 2 && ((p[0] == 0xFF && p[1] == 0xFE) || (p[0] == 0xFE && p[1] == 0xFF))))
    return true;
  for (size_t i = 0; i < n; ++i)
    if (p[i] < 0x20 && !(p[i] >= '\t' && p[i] <= '\r') && p[i] != 0x1A) return false;
  return true;
}

}  // namespace

std::unique_ptr<Workbook> openWorkbook(const std::string& path, const std::atomic<bool>* cancel) {
  unsigned char magic[kTextSample] = {};
  size_t got = 0;
  {
    ReadOnlyFile file(path);
    if (!file.isOpen()) throwFileFailure(path, file.reason());
    got = file.size() < sizeof magic ? static_cast<size_t>(file.size()) : sizeof magic;
    if (!file.readAt(0, magic, got)) throwFileFailure(path, kReasonReadError);
  }
  if (got >= 4 && magic[0] == 'P' && magic[1] == 'K' && magic[2] == 3 && magic[3] == 4)
    return openZipWorkbook(path, cancel);
  static const unsigned char kOle2[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  if (got >= 8 && std::memcmp(magic, kOle2, 8) == 0) return openXlsWorkbook(path, cancel);
  // Excel 2.x-4.0 sheets are bare BIFF records starting with their BOF record: named, not read.
  if (got >= 4 && magic[0] == 0x09 && (magic[1] == 0x00 || magic[1] == 0x02 || magic[1] == 0x04) &&
      magic[3] == 0x00)
    throwFileFailure(path, kReasonOldFormat);
  const std::string name = lowerAscii(path.substr(path.find_last_of("/\\") + 1));
  // A name of a zip-packaged book on anything else: the spreadsheet application refuses it too.
  for (const char* zipBook : {".xlsx", ".xlsm", ".xltx", ".xltm", ".xlsb"})
    if (endsWith(name, zipBook)) throwFileFailure(path, got == 0 ? kReasonEmpty : kReasonNotWorkbook);
  // Other names of books hold a text table (as web exports write them) or are no workbook at all.
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && name.compare(dot, 4, ".xls") == 0 && !looksLikeText(magic, got))
    throwFileFailure(path, kReasonNotWorkbook);
  return openCsvWorkbook(path, cancel);
}

}  // namespace tarvelin
