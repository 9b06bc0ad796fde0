// A result list that writes its lines out as they come and keeps only the last few: the checker's list,
// whose memory must not grow with the table.
#pragma once

#include <cstdio>
#include <deque>
#include <string>

#include "run/run_engine.h"

namespace tarvelin {

class StreamedList : public ResultList {
 public:
  // Lines go to `out`, each followed by "\n", once they can no longer be removed; nowhere when it is null.
  explicit StreamedList(std::FILE* out) : out_(out) {}
  ~StreamedList() override { flush(); }

  void append(const std::string& line) override;
  std::string last() const override { return tail_.empty() ? std::string() : tail_.back(); }
  // Only the lines still held can go: the run removes at most the two last lines of a row.
  void removeLast() override;
  int count() const override { return static_cast<int>(written_ + tail_.size()); }

  // Writes every line held.
  void flush();

 private:
  // Lines held back: a good-results-only row removes its row line and the line before it, and the row end
  // then reads the line before those.
  static constexpr size_t kTail = 4;
  std::FILE* out_;
  std::deque<std::string> tail_;
  long long written_ = 0;
};

}  // namespace tarvelin
