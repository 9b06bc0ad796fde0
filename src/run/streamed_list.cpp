// The checker's result list: lines leave for the output once they are older than the tail that a row can
// still change.
#include "run/streamed_list.h"

namespace tarvelin {

namespace {

void writeLine(std::FILE* out, const std::string& line) {
  if (out == nullptr) return;
  std::fwrite(line.data(), 1, line.size(), out);
  std::fputc('\n', out);
}

}  // namespace

void StreamedList::append(const std::string& line) {
  if (tail_.size() == kTail) {
    writeLine(out_, tail_.front());
    tail_.pop_front();
    ++written_;
  }
  tail_.push_back(line);
}

void StreamedList::removeLast() {
  if (!tail_.empty()) tail_.pop_back();
}

void StreamedList::flush() {
  for (const std::string& line : tail_) writeLine(out_, line);
  written_ += static_cast<long long>(tail_.size());
  tail_.clear();
  if (out_ != nullptr) std::fflush(out_);
}

}  // namespace tarvelin
