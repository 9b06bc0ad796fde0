// A result list that writes its lines out as they come and keeps only the last few: the checker's list,
// whose memory must not grow with the table.
#pragma once

#include <array>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "run/run_engine.h"

namespace tarvelin {

class StreamedList : public ResultList {
 public:
  // Lines written in one go by default: a few per row would cost more in the stream's calls than the rows.
  static constexpr size_t kChunk = size_t{1} << 16;

  // Lines go to `out`, each followed by "\n", once they can no longer be removed, in writes of at least
  // `chunk` bytes (0: each line as soon as it can go) and the rest at flush(); nowhere when it is null.
  // The first write or flush that fails calls `failed` with its errno value; nothing is written after it.
  explicit StreamedList(std::FILE* out, size_t chunk = kChunk, std::function<void(int error)> failed = {})
      : out_(out), chunk_(chunk), failed_(std::move(failed)) {}
  ~StreamedList() override { flush(); }

  void append(std::string_view line) override;
  std::string last() const override { return held_ == 0 ? std::string() : std::string(heldLine(held_ - 1)); }
  bool lastIs(std::string_view line) const override { return held_ > 0 && heldLine(held_ - 1) == line; }
  // Only the lines still held can go: the run removes at most the two last lines of a row.
  void removeLast() override;
  int count() const override { return static_cast<int>(released_ + static_cast<long long>(held_)); }
  bool readsLines() const override { return out_ != nullptr; }

  // Writes every line held.
  void flush();

 private:
  // Lines held back: a good-results-only row removes its row line and the line before it, and the row end
  // then reads the line before those.
  static constexpr size_t kTail = 4;

  size_t& start(size_t i) { return starts_[(first_ + i) % kTail]; }
  size_t start(size_t i) const { return starts_[(first_ + i) % kTail]; }
  std::string_view heldLine(size_t i) const;
  void writeReleased();
  void fail();

  std::FILE* out_;
  size_t chunk_;
  std::function<void(int error)> failed_;
  bool broken_ = false;  // a write failed
  // The lines not written yet, each with its "\n": first those released, then those held. Its storage is
  // kept from one write to the next.
  std::string text_;
  size_t releasedBytes_ = 0;
  // Where each held line starts in text_, oldest first from first_.
  std::array<size_t, kTail> starts_{};
  size_t first_ = 0;
  size_t held_ = 0;
  long long released_ = 0;  // lines
};

}  // namespace tarvelin
