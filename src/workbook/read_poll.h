// The cancel flag as the table readers poll it while they read.
#pragma once

#include <atomic>
#include <cstddef>

#include "workbook/workbook.h"

namespace tarvelin {

class ReadPoll {
 public:
  // Bytes read or parsed between two looks at the flag: about a millisecond of any reader's work.
  static constexpr size_t kPollBytes = size_t{1} << 20;

  explicit ReadPoll(const std::atomic<bool>* flag = nullptr) : flag_(flag) {}
  // Counts work; throws ReadCancelled when the flag is found set.
  void work(size_t bytes) {
    done_ += bytes;
    if (done_ >= kPollBytes) {
      done_ = 0;
      check();
    }
  }
  void check() const {
    if (flag_ && flag_->load(std::memory_order_relaxed)) throw ReadCancelled{};
  }

 private:
  const std::atomic<bool>* flag_;
  size_t done_ = 0;
};

}  // namespace tarvelin
