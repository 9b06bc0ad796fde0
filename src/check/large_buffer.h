// Uninitialised arrays of doubles for a row's tables, backed by huge pages where the system offers them:
// first touching gigabytes of small pages costs more than the work on them.
#pragma once

#include <cstddef>

namespace tarvelin {

class LargeBuffer {
 public:
  LargeBuffer() = default;
  // Throws std::bad_alloc when the memory cannot be reserved.
  explicit LargeBuffer(size_t count);
  ~LargeBuffer();
  LargeBuffer(LargeBuffer&& other) noexcept;
  LargeBuffer& operator=(LargeBuffer&& other) noexcept;
  LargeBuffer(const LargeBuffer&) = delete;
  LargeBuffer& operator=(const LargeBuffer&) = delete;

  double* data() { return data_; }
  const double* data() const { return data_; }
  double& operator[](size_t i) { return data_[i]; }
  double operator[](size_t i) const { return data_[i]; }
  size_t size() const { return count_; }

 private:
  void release();
  double* data_ = nullptr;
  size_t count_ = 0;
  size_t bytes_ = 0;
  bool mapped_ = false;
};

}  // namespace tarvelin
