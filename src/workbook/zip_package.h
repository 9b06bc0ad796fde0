// A zip package (.xlsx, .xlsm, .xlsb) opened read-only: its parts and relationships, with bounded reads.
#pragma once

#include <memory>
#include <string>

namespace tarvelin {

// The parts a workbook part points to.
struct WorkbookParts {
  std::string sheet;          // the part of the active sheet
  std::string sheetType;      // its relationship type
  std::string sharedStrings;  // "" when the book has none
  std::string styles;         // "" when the book has none
};

class ZipPackage;

// Reads the relationships of the workbook part `document` and finds the sheet of relationship `sheetRelId`
// and the shared strings and styles. Throws the file failure for a damaged relationships part, and for a
// sheet (named `sheetName` in the message) that the relationships do not name.
WorkbookParts workbookParts(const ZipPackage& package, const std::string& document,
                            const std::string& sheetRelId, const std::string& sheetName);

class ZipPackage {
 public:
  // Largest decompressed part we read; larger parts are a damaged or hostile file.
  static constexpr size_t kMaxPartBytes = size_t{1} << 30;

  // Throws FailureError (kFile) naming the file when it is no readable zip package.
  explicit ZipPackage(const std::string& path);
  ~ZipPackage();

  bool has(const std::string& part) const;
  // The part's bytes; throws FailureError (kFile) when it is missing, damaged or larger than maxBytes.
  std::string read(const std::string& part, size_t maxBytes = kMaxPartBytes) const;
  // The target of the office-document relationship of the package ("xl/workbook.xml", "xl/workbook.bin").
  std::string officeDocument() const;

  const std::string& path() const { return path_; }

 private:
  struct Impl;
  std::string path_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvelin
