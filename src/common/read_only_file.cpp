// Read-only shared file access over the POSIX or the Windows file calls.
#include "common/read_only_file.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tarvelin {

std::filesystem::path pathFromUtf8(const std::string& utf8Path) {
  return std::filesystem::path(std::u8string(utf8Path.begin(), utf8Path.end()));
}

#ifdef _WIN32

ReadOnlyFile::ReadOnlyFile(const std::string& utf8Path) {
  const std::wstring wide = pathFromUtf8(utf8Path).wstring();
  HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME)
      status_ = Status::kNotFound;
    else if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION)
      status_ = Status::kNoPermission;
    else
      status_ = Status::kOtherError;
    systemMessage_ = "код ошибки " + std::to_string(error);
    // A folder cannot be opened this way; say so rather than "no permission".
    DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
      status_ = Status::kNotRegular;
    return;
  }
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    status_ = Status::kNotRegular;
    return;
  }
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(h, &size)) {
    CloseHandle(h);
    status_ = Status::kOtherError;
    return;
  }
  handle_ = h;
  size_ = static_cast<uint64_t>(size.QuadPart);
  status_ = Status::kOpen;
}

ReadOnlyFile::~ReadOnlyFile() {
  if (handle_) CloseHandle(static_cast<HANDLE>(handle_));
}

bool ReadOnlyFile::readAt(uint64_t offset, void* buffer, size_t length) const {
  if (!isOpen() || offset > size_ || length > size_ - offset) return false;
  auto* out = static_cast<unsigned char*>(buffer);
  while (length > 0) {
    DWORD chunk = length > (1u << 30) ? (1u << 30) : static_cast<DWORD>(length);
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    if (!ReadFile(static_cast<HANDLE>(handle_), out, chunk, &got, &at) || got == 0) return false;
    out += got;
    offset += got;
    length -= got;
  }
  return true;
}

#else

ReadOnlyFile::ReadOnlyFile(const std::string& utf8Path) {
  // O_NONBLOCK: opening a pipe must not wait for a writer; regular files ignore it.
  fd_ = ::open(utf8Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0) {
    int error = errno;
    status_ = error == ENOENT || error == ENOTDIR ? Status::kNotFound
              : error == EACCES || error == EPERM ? Status::kNoPermission
                                                  : Status::kOtherError;
    if (error == EISDIR) status_ = Status::kNotRegular;
    systemMessage_ = std::strerror(error);
    return;
  }
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    status_ = Status::kNotRegular;
    return;
  }
  size_ = static_cast<uint64_t>(st.st_size);
  status_ = Status::kOpen;
}

ReadOnlyFile::~ReadOnlyFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool ReadOnlyFile::readAt(uint64_t offset, void* buffer, size_t length) const {
  if (!isOpen() || offset > size_ || length > size_ - offset) return false;
  auto* out = static_cast<unsigned char*>(buffer);
  while (length > 0) {
    ssize_t got = ::pread(fd_, out, length, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    out += got;
    offset += static_cast<uint64_t>(got);
    length -= static_cast<size_t>(got);
  }
  return true;
}

#endif

bool ReadOnlyFile::readAll(std::string& out) const {
  out.resize(static_cast<size_t>(size_));
  return size_ == 0 || readAt(0, out.data(), out.size());
}

std::string ReadOnlyFile::reason() const {
  switch (status_) {
    case Status::kOpen:
      return {};
    case Status::kNotFound:
      return "файл не найден";
    case Status::kNoPermission:
      return "нет прав на чтение";
    case Status::kNotRegular:
      return "это не обычный файл";
    case Status::kOtherError:
      break;
  }
  return systemMessage_.empty() ? std::string("ошибка чтения") : systemMessage_;
}

}  // namespace tarvelin
