// Read-only shared file access over the POSIX or the Windows file calls.
#include "common/read_only_file.h"

#include <cerrno>
#include <cstring>

#include "common/texts.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tarvelin {

// Opens a file by its UTF-8 path, accepts it only if it is a regular one, and notes its size, or
// else a status and a text for the failure. Each platform branch supplies its own constructor,
// destructor, readAt, cause table and systemText, which the shared functions at the end rely on.
// The size is taken once at opening, and reads are checked against it. Each read carries its own
// offset, so calls share no file position. The u8string makes std::filesystem take the bytes as
// UTF-8 whatever the native narrow encoding is.
std::filesystem::path pathFromUtf8(const std::string& utf8Path) {
  return std::filesystem::path(std::u8string(utf8Path.begin(), utf8Path.end()));
}

namespace {

using Status = ReadOnlyFile::Status;

// A cause of a failed open that has a reason of our own: the platform's error number, the status it means.
struct Cause {
  // Wide enough for a Windows DWORD code and for an errno value cast to it, so fail can serve both
  // platforms.
  unsigned long error;
  Status status;
  const char* reason;
};

// The system's text of an error that has no reason of ours.
std::string systemText(unsigned long error);

}  // namespace

#ifdef _WIN32

ReadOnlyFile::ReadOnlyFile(const std::string& utf8Path) {
  const std::wstring wide = pathFromUtf8(utf8Path).wstring();
  // Without the write and delete sharing flags, the open would fail while another program holds
  // the file with those rights.
  HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    // Must come before GetFileAttributesW, which can overwrite the thread's last error.
    fail(GetLastError());
    // A folder cannot be opened this way; say so rather than "no permission".
    DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      status_ = Status::kNotRegular;
      reason_ = texts::kFileNotRegular;
    }
    return;
  }
  if (GetFileType(h) != FILE_TYPE_DISK) {
    // The handle is not yet in handle_, so the destructor would not close it on this path.
    CloseHandle(h);
    status_ = Status::kNotRegular;
    reason_ = texts::kFileNotRegular;
    return;
  }
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(h, &size)) {
    // The error is read first because CloseHandle may change it.
    fail(GetLastError());
    CloseHandle(h);
    return;
  }
  // From here the destructor owns the handle.
  handle_ = h;
  size_ = static_cast<uint64_t>(size.QuadPart);
  status_ = Status::kOpen;
}

namespace {
// Windows error codes with a reason of our own.
constexpr Cause kCauses[] = {
    {ERROR_FILE_NOT_FOUND, Status::kNotFound, texts::kFileNotFound},
    {ERROR_PATH_NOT_FOUND, Status::kNotFound, texts::kFileNotFound},
    {ERROR_INVALID_NAME, Status::kNotFound, texts::kFileInvalidName},
    {ERROR_BAD_PATHNAME, Status::kNotFound, texts::kFileInvalidName},
    {ERROR_INVALID_PARAMETER, Status::kOtherError, texts::kFileInvalidName},
    {ERROR_DIRECTORY, Status::kNotFound, texts::kFilePathNotFolder},
    {ERROR_ACCESS_DENIED, Status::kNoPermission, texts::kFileNoPermission},
    {ERROR_SHARING_VIOLATION, Status::kNoPermission, texts::kFileBusy},
    {ERROR_LOCK_VIOLATION, Status::kNoPermission, texts::kFileBusy},
    {ERROR_FILENAME_EXCED_RANGE, Status::kOtherError, texts::kFileNameTooLong},
    {ERROR_CANT_RESOLVE_FILENAME, Status::kOtherError, texts::kFileLinkLoop},
    {ERROR_TOO_MANY_OPEN_FILES, Status::kOtherError, texts::kFileTooManyOpen},
    {ERROR_NOT_ENOUGH_MEMORY, Status::kOtherError, texts::kFileNoMemory},
    {ERROR_OUTOFMEMORY, Status::kOtherError, texts::kFileNoMemory},
    {ERROR_INVALID_DRIVE, Status::kNotFound, texts::kFileNoDrive},
    {ERROR_NOT_READY, Status::kOtherError, texts::kFileNotReady},
    {ERROR_BAD_NETPATH, Status::kNotFound, texts::kFileNoNetworkPath},
    {ERROR_BAD_NET_NAME, Status::kNotFound, texts::kFileNoNetworkPath},
    {ERROR_CRC, Status::kOtherError, texts::kFileDeviceError},
    {ERROR_READ_FAULT, Status::kOtherError, texts::kFileDeviceError},
    {ERROR_GEN_FAILURE, Status::kOtherError, texts::kFileDeviceError},
};

std::string systemText(unsigned long error) {
  return texts::kFileErrorCode + std::to_string(error);
}

}  // namespace

ReadOnlyFile::~ReadOnlyFile() {
  if (handle_) CloseHandle(static_cast<HANDLE>(handle_));
}

bool ReadOnlyFile::readAt(uint64_t offset, void* buffer, size_t length) const {
  // Subtracting avoids the overflow that offset + length could have: with size 100, offset 90 and
  // length 20, 20 > 10 refuses the read. A zero length at exactly the end succeeds.
  if (!isOpen() || offset > size_ || length > size_ - offset) return false;
  auto* out = static_cast<unsigned char*>(buffer);
  while (length > 0) {
    // ReadFile takes a 32-bit count, so larger requests go in pieces of at most 1 GiB.
    DWORD chunk = length > (1u << 30) ? (1u << 30) : static_cast<DWORD>(length);
    // Carries the 64-bit position in two halves: offset 4294967301 (2^32 + 5) gives Offset 5 and
    // OffsetHigh 1.
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    // Zero bytes means the file has shrunk since it was opened; going on would loop forever.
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
    fail(static_cast<unsigned long>(errno));
    return;
  }
  struct stat st {};
  // Asks about the opened descriptor, not the path, so the answer holds for the very file that
  // will be read. Folders are caught here, since POSIX lets them be opened read-only.
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    status_ = Status::kNotRegular;
    reason_ = texts::kFileNotRegular;
    // The descriptor stays in fd_ for the destructor to close; readAt refuses it because the
    // status is not kOpen.
    return;
  }
  size_ = static_cast<uint64_t>(st.st_size);
  status_ = Status::kOpen;
}

namespace {
// errno values with a reason of our own; ENXIO and ENODEV: a socket, or a device file without its device.
constexpr Cause kCauses[] = {
    {ENOENT, Status::kNotFound, texts::kFileNotFound},
    {ENOTDIR, Status::kNotFound, texts::kFilePathNotFolder},
    {EACCES, Status::kNoPermission, texts::kFileNoPermission},
    {EPERM, Status::kNoPermission, texts::kFileNoPermission},
    {EISDIR, Status::kNotRegular, texts::kFileNotRegular},
    {ENXIO, Status::kNotRegular, texts::kFileNotRegular},
    {ENODEV, Status::kNotRegular, texts::kFileNotRegular},
    {ELOOP, Status::kOtherError, texts::kFileLinkLoop},
    {ENAMETOOLONG, Status::kOtherError, texts::kFileNameTooLong},
    {EINVAL, Status::kOtherError, texts::kFileInvalidName},
    {EMFILE, Status::kOtherError, texts::kFileTooManyOpen},
    {ENFILE, Status::kOtherError, texts::kFileSystemTooManyOpen},
    {EBUSY, Status::kOtherError, texts::kFileBusy},
    {ETXTBSY, Status::kOtherError, texts::kFileBusy},
    {EAGAIN, Status::kOtherError, texts::kFileBusy},
    {ENOMEM, Status::kOtherError, texts::kFileNoMemory},
    {EIO, Status::kOtherError, texts::kFileDeviceError},
    {EOVERFLOW, Status::kOtherError, texts::kFileTooLarge},
    {EFBIG, Status::kOtherError, texts::kFileTooLarge},
};

std::string systemText(unsigned long error) {
  return std::strerror(static_cast<int>(error));
}

}  // namespace

ReadOnlyFile::~ReadOnlyFile() {
  // Tests the descriptor, not the status, so one rejected as not regular is closed too; 0 is a
  // valid descriptor.
  if (fd_ >= 0) ::close(fd_);
}

bool ReadOnlyFile::readAt(uint64_t offset, void* buffer, size_t length) const {
  if (!isOpen() || offset > size_ || length > size_ - offset) return false;
  auto* out = static_cast<unsigned char*>(buffer);
  while (length > 0) {
    ssize_t got = ::pread(fd_, out, length, static_cast<off_t>(offset));
    // A signal interrupted the call before any byte was read, so the same range is asked for
    // again.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    // pread may return fewer bytes than asked; the loop moves all three values on until the
    // request is filled.
    out += got;
    offset += static_cast<uint64_t>(got);
    length -= static_cast<size_t>(got);
  }
  return true;
}

#endif

void ReadOnlyFile::fail(unsigned long error) {
  // Stays in force when no table entry matches; reason_ then remains null, which makes reason()
  // turn to systemMessage_.
  status_ = Status::kOtherError;
  for (const Cause& cause : kCauses) {
    if (cause.error == error) {
      status_ = cause.status;
      reason_ = cause.reason;
      return;
    }
  }
  systemMessage_ = systemText(error);
}

bool ReadOnlyFile::readAll(std::string& out) const {
  // Sized before reading, so after a failed read the text still has its full length and its
  // contents must not be used.
  out.resize(static_cast<size_t>(size_));
  return size_ == 0 || readAt(0, out.data(), out.size());
}

std::string ReadOnlyFile::reason() const {
  if (status_ == Status::kOpen) return {};
  if (reason_) return reason_;
  // The general text covers a failure for which the system gave an empty message.
  return systemMessage_.empty() ? std::string(texts::kFileReadError) : systemMessage_;
}

}  // namespace tarvelin
