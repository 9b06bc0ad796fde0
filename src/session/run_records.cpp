// The kept records of a run: their bound and their lookup.
#include "session/run_records.h"

#include <algorithm>
#include <iterator>

#include "session/session_texts.h"

namespace tarvelin {

RunRecords::RunRecords(const RunSettings& settings, size_t valueLimit)
    : settings_(settings), valueLimit_(valueLimit) {}

void RunRecords::record(const RowRecord& record) {
  if (overflowed_) return;
  add(record);
}

void RunRecords::add(RowRecord record) {
  if (overflowed_) return;
  // A record costs its values and about as much again in results and bookkeeping.
  values_ += record.values.size() + 8;
  if (values_ > valueLimit_) {
    overflowed_ = true;
    records_.clear();
    records_.shrink_to_fit();
    return;
  }
  records_.push_back(std::move(record));
}

std::string RunRecords::overflowMessage() {
  return session_texts::kTooManyRecords;
}

const RowRecord* RunRecords::atLine(int index) const {
  auto it = std::upper_bound(records_.begin(), records_.end(), index,
                             [](int line, const RowRecord& r) { return line < r.firstLine; });
  return it == records_.begin() ? nullptr : &*std::prev(it);
}

const RowRecord* RunRecords::byRow(int row) const {
  auto it = std::lower_bound(records_.begin(), records_.end(), row,
                             [](const RowRecord& r, int number) { return r.row < number; });
  return it != records_.end() && it->row == row ? &*it : nullptr;
}

}  // namespace tarvelin
