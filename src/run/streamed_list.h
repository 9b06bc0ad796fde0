// A result list that writes its lines out as they come and keeps only the last few: the checker's list,
// whose memory must not grow with the table.
#pragma once

#include <array>
#include <cstdio>
#include <string>

#include "run/run_engine.h"

namespace tarvelin {

class StreamedList : public ResultList {
 public:
  // Lines go to `out`, each followed by "\n", once they can no longer be removed; nowhere when it is null.
  explicit StreamedList(std::FILE* out) : out_(out) {}
  ~StreamedList() override { flush(); }

  void append(std::string_view line) override;
  std::string last() const override { return held_ == 0 ? std::string() : slot(held_ - 1); }
  bool lastIs(std::string_view line) const override { return held_ > 0 && slot(held_ - 1) == line; }
  // Only the lines still held can go: the run removes at most the two last lines of a row.
  void removeLast() override;
  int count() const override { return static_cast<int>(written_ + static_cast<long long>(held_)); }

  // Writes every line held.
  void flush();

 private:
  // Lines held back: a good-results-only row removes its row line and the line before it, and the row end
  // then reads the line before those.
  static constexpr size_t kTail = 4;

  const std::string& slot(size_t i) const { return tail_[(first_ + i) % kTail]; }
  std::string& slot(size_t i) { return tail_[(first_ + i) % kTail]; }
  void write(const std::string& line);

  std::FILE* out_;
  // The held lines, oldest first from first_, in a ring whose strings keep their storage from line to line.
  std::array<std::string, kTail> tail_;
  size_t first_ = 0;
  size_t held_ = 0;
  long long written_ = 0;
};

}  // namespace tarvelin
