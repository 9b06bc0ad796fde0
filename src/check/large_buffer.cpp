// Large tables from anonymous mappings with huge pages on Linux, from the heap elsewhere.
#include "check/large_buffer.h"

#include <new>
#include <utility>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace tarvelin {

namespace {
// Below this size the heap is as fast and huge pages gain nothing.
constexpr size_t kMapThreshold = size_t{4} << 20;
}  // namespace

LargeBuffer::LargeBuffer(size_t count) : count_(count), bytes_(count * sizeof(double)) {
  if (count == 0) return;
#ifdef __linux__
  if (bytes_ >= kMapThreshold) {
    void* p = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    madvise(p, bytes_, MADV_HUGEPAGE);
    data_ = static_cast<double*>(p);
    mapped_ = true;
    return;
  }
#endif
  data_ = new double[count];
}

LargeBuffer::~LargeBuffer() {
  release();
}

LargeBuffer::LargeBuffer(LargeBuffer&& other) noexcept {
  *this = std::move(other);
}

LargeBuffer& LargeBuffer::operator=(LargeBuffer&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    count_ = std::exchange(other.count_, 0);
    bytes_ = std::exchange(other.bytes_, 0);
    mapped_ = std::exchange(other.mapped_, false);
  }
  return *this;
}

void LargeBuffer::release() {
  if (data_ == nullptr) return;
#ifdef __linux__
  if (mapped_) {
    munmap(data_, bytes_);
    data_ = nullptr;
    return;
  }
#endif
  delete[] data_;
  data_ = nullptr;
}

}  // namespace tarvelin
