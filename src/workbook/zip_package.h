// A zip package (.xlsx, .xlsm, .xlsb) opened read-only: its parts and relationships, with bounded reads.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "workbook/read_poll.h"

namespace tarvelin {

// The parts a workbook part points to.
struct WorkbookParts {
  std::string sheet;          // the part of the active sheet
  std::string sheetType;      // its relationship type
  std::string sharedStrings;  // "" when the book has none
  std::string styles;         // "" when the book has none
};

class ReadOnlyFile;
class ZipPackage;

// The bytes of one part of a zip package, inflated piece by piece as they are read. Damaged data (a broken
// deflate stream, a size other than the declared one, a wrong checksum once the part is read to its end) ends
// in the read error naming the part (kDamagedPart).
class ZipPartStream {
 public:
  ~ZipPartStream();
  ZipPartStream(ZipPartStream&&) noexcept;
  // Up to `capacity` next bytes of the part into `out`; 0 at its end.
  size_t read(char* out, size_t capacity);
  uint64_t size() const;  // as declared

 private:
  friend class ZipPackage;
  struct State;
  explicit ZipPartStream(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// Reads the relationships of the workbook part `document` and finds the sheet of relationship `sheetRelId`
// and the shared strings and styles. Throws ReadError for a damaged relationships part (kDamagedPart), and
// for a sheet that the relationships do not name (kMissingSheet with `sheetName`).
WorkbookParts workbookParts(const ZipPackage& package, const std::string& document,
                            const std::string& sheetRelId, const std::string& sheetName);

class ZipPackage {
 public:
  // Largest decompressed part we read; larger parts are a damaged or hostile file.
  static constexpr size_t kMaxPartBytes = size_t{1} << 30;

  // Takes over an opened file; throws ReadError when it is no readable zip package. Reading its parts polls
  // the cancel flag, if one is given.
  explicit ZipPackage(std::unique_ptr<ReadOnlyFile> file, const std::atomic<bool>* cancel = nullptr);
  ~ZipPackage();

  bool has(const std::string& part) const;
  // The part's bytes, read piece by piece; throws ReadError when it is missing (kMissingPart), damaged
  // (kDamagedPart) or larger than maxBytes (kPartTooLarge).
  ZipPartStream open(const std::string& part, size_t maxBytes = kMaxPartBytes) const;
  // The part's bytes whole, with room reserved for the XML parser's padding.
  std::string read(const std::string& part, size_t maxBytes = kMaxPartBytes) const;
  // The target of the office-document relationship of the package ("xl/workbook.xml", "xl/workbook.bin").
  std::string officeDocument() const;

  // The cancel flag's poll, shared by everything that reads the package.
  ReadPoll& poll() const;

 private:
  friend class ZipPartStream;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvelin
