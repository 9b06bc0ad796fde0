// Compact text tables and the values of stored cells.
#include "workbook/stored_cell.h"

#include <algorithm>

namespace tarvelin {

// Packs non-empty texts end to end in one buffer and finds them again by binary search, which
// relies on add() handing out ascending indexes.
uint32_t TextTable::add(std::string_view text) {
  if (!text.empty()) {
    chars_.append(text);
    filled_.push_back(count_);
    ends_.push_back(chars_.size());
  }
  return count_++;
}

std::string_view TextTable::at(size_t index) const {
  auto it = std::lower_bound(filled_.begin(), filled_.end(), index);
  // An empty text and an index past the end both give an empty view.
  if (it == filled_.end() || *it != index) return {};
  size_t k = static_cast<size_t>(it - filled_.begin());
  // After adding "ab", "" and "cde", ends_ is {2, 5}, so at(2) has k = 1 and spans 2 to 5.
  size_t begin = k == 0 ? 0 : ends_[k - 1];
  return std::string_view(chars_).substr(begin, ends_[k] - begin);
}

CellValue storedValue(const StoredCell& cell, const TextTable& ownTexts, const TextTable& sharedTexts) {
  std::string text;
  // The flag bit is masked off before the lookup: 0x80000005 reads shared text 5.
  if (cell.type == CellValue::Type::kText || cell.type == CellValue::Type::kError)
    text = (cell.text & StoredCell::kShared) ? sharedTexts.at(cell.text & ~StoredCell::kShared)
                                             : ownTexts.at(cell.text);
  return CellValue::of(cell.type, cell.number, std::move(text));
}

}  // namespace tarvelin
