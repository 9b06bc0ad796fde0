// Cells as the readers keep them once a sheet is read: small fixed records, with their texts kept apart in
// compact text tables.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/workbook.h"

namespace tarvelin {

// Texts in one character buffer. An empty text costs nothing but its count, so a table of millions of empty
// items (a hostile shared-string part) stays small.
class TextTable {
 public:
  // Appends a text; returns its index.
  uint32_t add(std::string_view text);
  size_t size() const { return count_; }
  std::string_view at(size_t index) const;

 private:
  std::string chars_;
  std::vector<uint32_t> filled_;  // index of each non-empty text, ascending
  std::vector<size_t> ends_;      // end of each non-empty text in chars_
  uint32_t count_ = 0;
};

struct StoredCell {
  // kText and kError cells whose `text` has this bit name a shared string.
  static constexpr uint32_t kShared = 0x80000000u;

  uint32_t position;  // the column within its row, or row << 16 | column
  CellValue::Type type;
  double number;  // kNumber, kDate, kBool
  uint32_t
      text;  // kText, kError: the index into the sheet's own texts, or kShared | index of a shared string
};

// The value of a stored cell.
CellValue storedValue(const StoredCell& cell, const TextTable& ownTexts, const TextTable& sharedTexts);

}  // namespace tarvelin
