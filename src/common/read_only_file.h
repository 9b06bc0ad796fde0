// Files the program reads, by UTF-8 paths on every platform: opened read-only and shared, so a table open in
// another program can be read and is never locked or changed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace tarvelin {

// A UTF-8 path as the file system takes it (on Windows the wide form, not the 8-bit code page).
std::filesystem::path pathFromUtf8(const std::string& utf8Path);

class ReadOnlyFile {
 public:
  enum class Status { kOpen, kNotFound, kNoPermission, kNotRegular, kOtherError };

  // Opens a regular file; status() tells why not. A directory or a pipe is kNotRegular.
  explicit ReadOnlyFile(const std::string& utf8Path);
  ~ReadOnlyFile();
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  Status status() const { return status_; }
  bool isOpen() const { return status_ == Status::kOpen; }
  // The Russian reason for a status other than kOpen ("файл не найден", ...); the system's own text only for
  // causes that have none of ours.
  std::string reason() const;
  uint64_t size() const { return size_; }
  // Reads exactly `length` bytes at `offset`; false on a read error or past the end.
  bool readAt(uint64_t offset, void* buffer, size_t length) const;
  // The whole file; false on a read error.
  bool readAll(std::string& out) const;

 private:
  Status status_ = Status::kOtherError;
  uint64_t size_ = 0;
  // Records why opening failed (an errno value, or a Windows error code).
  void fail(unsigned long error);

  const char* reason_ = nullptr;  // our text for the failure, when it has one
  std::string systemMessage_;
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
};

}  // namespace tarvelin
