// Choosing the reader of a table file, once: by its first bytes, and for a zip package by its workbook part.
// This is the one place that knows the file's name: the readers' errors become the failures that name it.
#include <cstring>

#include "common/ascii_case.h"
#include "common/failure.h"
#include "common/read_only_file.h"
#include "workbook/reader_failure.h"
#include "workbook/readers.h"
#include "workbook/zip_package.h"

namespace tarvelin {

namespace {

std::unique_ptr<Workbook> openZipWorkbook(std::unique_ptr<ReadOnlyFile> file,
                                          const std::atomic<bool>* cancel) {
  auto package = std::make_shared<const ZipPackage>(std::move(file), cancel);
  std::string document = package->officeDocument();
  if (endsWithNoCase(document, ".bin")) return openXlsbWorkbook(*package, document);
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

// The reader of an opened file, chosen by its first bytes and, for what they do not tell, by its `name`.
std::unique_ptr<Workbook> openReader(std::unique_ptr<ReadOnlyFile> file, const std::string& name,
                                     const std::atomic<bool>* cancel) {
  unsigned char magic[kTextSample] = {};
  const size_t got = file->size() < sizeof magic ? static_cast<size_t>(file->size()) : sizeof magic;
  if (!file->readAt(0, magic, got)) throw ReadError{ReadError::Kind::kReadError, {}};
  if (got >= 4 && magic[0] == 'P' && magic[1] == 'K' && magic[2] == 3 && magic[3] == 4)
    return openZipWorkbook(std::move(file), cancel);
  static const unsigned char kOle2[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  if (got >= 8 && std::memcmp(magic, kOle2, 8) == 0) return openXlsWorkbook(*file, cancel);
  // Excel 2.x-4.0 sheets are bare BIFF records starting with their BOF record: named, not read.
  if (got >= 4 && magic[0] == 0x09 && (magic[1] == 0x00 || magic[1] == 0x02 || magic[1] == 0x04) &&
      magic[3] == 0x00)
    throw ReadError{ReadError::Kind::kOldFormat, {}};
  // A name of a zip-packaged book on anything else: the spreadsheet application refuses it too.
  for (const char* zipBook : {".xlsx", ".xlsm", ".xltx", ".xltm", ".xlsb"})
    if (endsWithNoCase(name, zipBook))
      throw ReadError{got == 0 ? ReadError::Kind::kEmpty : ReadError::Kind::kNotWorkbook, {}};
  // Other names of books hold a text table (as web exports write them) or are no workbook at all.
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && equalsNoCase(std::string_view(name).substr(dot, 4), ".xls") &&
      !looksLikeText(magic, got))
    throw ReadError{ReadError::Kind::kNotWorkbook, {}};
  return openCsvWorkbook(std::move(file), cancel);
}

// A reader's workbook whose later read errors are the failures naming its file.
class FileWorkbook : public Workbook {
 public:
  FileWorkbook(std::unique_ptr<Workbook> book, std::string path)
      : book_(std::move(book)), path_(std::move(path)) {}

  CellValue cell(int row, int column) const override {
    try {
      return book_->cell(row, column);
    } catch (const ReadError& error) {
      throw FailureError(fileFailure(path_, error));
    }
  }
  double shareBefore(int row) const override { return book_->shareBefore(row); }
  void releaseRowsBefore(int row) const override { book_->releaseRowsBefore(row); }

 private:
  std::unique_ptr<Workbook> book_;
  std::string path_;
};

}  // namespace

std::unique_ptr<Workbook> openWorkbook(const std::string& path, const std::atomic<bool>* cancel) {
  auto file = std::make_unique<ReadOnlyFile>(path);
  if (!file->isOpen())
    throw FailureError(makeFailure(FailureKind::kFile, fileFailureText(path, file->reason())));
  try {
    return std::make_unique<FileWorkbook>(
        openReader(std::move(file), path.substr(path.find_last_of("/\\") + 1), cancel), path);
  } catch (const ReadError& error) {
    throw FailureError(fileFailure(path, error));
  }
}

}  // namespace tarvelin
