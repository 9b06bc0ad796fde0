// The checker's result list: lines leave for the output once they are older than the tail that a row can
// still change.
#include "run/streamed_list.h"

namespace tarvelin {

void StreamedList::write(const std::string& line) {
  ++written_;
  if (out_ == nullptr) return;
  std::fwrite(line.data(), 1, line.size(), out_);
  std::fputc('\n', out_);
}

void StreamedList::append(std::string_view line) {
  if (held_ == kTail) {
    write(tail_[first_]);
    first_ = (first_ + 1) % kTail;
    --held_;
  }
  slot(held_).assign(line);  // the slot's storage is reused: no allocation once the lines are this long
  ++held_;
}

void StreamedList::removeLast() {
  if (held_ > 0) --held_;
}

void StreamedList::flush() {
  for (size_t i = 0; i < held_; ++i) write(slot(i));
  first_ = 0;
  held_ = 0;
  if (out_ != nullptr) std::fflush(out_);
}

}  // namespace tarvelin
