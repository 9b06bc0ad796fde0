// The recorded rows of a tolerance run, and result lines mapped to rows.
#include "app/tolerance_run.h"

#include <algorithm>
#include <charconv>

#include "common/texts.h"
#include "suggest/suggest_texts.h"

namespace tarvelin {

// Keeps the rows of a tolerance run or a series search for lookup by number and for the threshold
// table. A run adds its rows one by one through record(), while a search hands them over at once,
// ranked from 1. rowOfLine works on the list's text alone and reads back a row number, which
// find() can turn into the recorded row.
ToleranceRun::ToleranceRun(const RunSettings& settings, int firstLine)
    : settings_(settings),
      tolerances_(settings.tolerance),
      firstLine_(firstLine),
      rowLinePrefix_(texts::kRowLinePrefix) {}

ToleranceRun::ToleranceRun(const RunSettings& settings, int firstLine,
                           const std::vector<SuggestedRow>& suggested)
    : settings_(settings),
      tolerances_(settings.tolerance),
      firstLine_(firstLine),
      rowLinePrefix_(texts::kSuggestRowPrefix) {
  rows_.reserve(suggested.size());
  for (size_t i = 0; i < suggested.size(); ++i)
    rows_.push_back({static_cast<int>(i) + 1, suggested[i].values, suggested[i].figures});
}

void ToleranceRun::record(const RowRecord& record) {
  if (record.tolerance) rows_.push_back({record.row, record.values, *record.tolerance});
}

// Rows without a tolerance result are not recorded, so numbers may have gaps and cannot serve as
// indexes. The binary search relies on ascending numbers.
const RecordedRow* ToleranceRun::find(int row) const {
  auto it = std::lower_bound(rows_.begin(), rows_.end(), row,
                             [](const RecordedRow& r, int number) { return r.row < number; });
  return it != rows_.end() && it->row == row ? &*it : nullptr;
}

std::vector<ThresholdTableRow> ToleranceRun::tableRows() const {
  std::vector<ThresholdTableRow> table;
  table.reserve(rows_.size());
  for (const RecordedRow& row : rows_) table.push_back({row.row, row.values, tolerances_, row.result.shunt});
  return table;
}

std::optional<int> rowOfLine(const LineAt& lineAt, int index, int firstLine, const std::string& prefix) {
  for (int i = index; i >= firstLine && i >= 0; --i) {
    const std::string line = lineAt(i);
    if (line.compare(0, prefix.size(), prefix) != 0) continue;
    int number = 0;
    const char* begin = line.data() + prefix.size();
    const char* end = line.data() + line.size();
    auto [next, error] = std::from_chars(begin, end, number);
    // The colon must follow the digits directly: after the prefix, "12: x" gives 12, while "12"
    // alone, "12 x" or "0:" sends the search one line further up.
    if (error == std::errc() && next != end && *next == ':' && number >= 1) return number;
  }
  return std::nullopt;
}

}  // namespace tarvelin
