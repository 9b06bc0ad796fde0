// The checker's result list: lines leave for the output once they are older than the tail that a row can
// still change, gathered into large writes.
#include "run/streamed_list.h"

#include <cerrno>

namespace tarvelin {

std::string_view StreamedList::heldLine(size_t i) const {
  const size_t begin = start(i);
  const size_t end = i + 1 < held_ ? start(i + 1) : text_.size();
  return std::string_view(text_).substr(begin, end - 1 - begin);  // without its "\n"
}

void StreamedList::fail() {
  const int error = errno;
  broken_ = true;
  if (failed_) failed_(error);
}

void StreamedList::writeReleased() {
  if (out_ != nullptr && !broken_ && releasedBytes_ > 0 &&
      std::fwrite(text_.data(), 1, releasedBytes_, out_) != releasedBytes_)
    fail();
  text_.erase(0, releasedBytes_);
  for (size_t i = 0; i < held_; ++i) start(i) -= releasedBytes_;
  releasedBytes_ = 0;
}

void StreamedList::append(std::string_view line) {
  if (held_ == kTail) {
    first_ = (first_ + 1) % kTail;
    --held_;
    ++released_;
    releasedBytes_ = start(0);
    if (releasedBytes_ >= chunk_) writeReleased();
  }
  start(held_) = text_.size();
  ++held_;
  text_.append(line);
  text_.push_back('\n');
}

void StreamedList::removeLast() {
  if (held_ == 0) return;
  --held_;
  text_.resize(start(held_));
}

void StreamedList::flush() {
  releasedBytes_ = text_.size();
  released_ += static_cast<long long>(held_);
  held_ = 0;
  first_ = 0;
  writeReleased();
  if (out_ != nullptr && !broken_ && (std::fflush(out_) != 0 || std::ferror(out_) != 0)) fail();
}

}  // namespace tarvelin
