// Whole-or-nothing file writes over the POSIX or the Windows file calls; no call here throws for a path.
#include "common/file_writer.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <random>
#include <system_error>

#include "common/read_only_file.h"
#include "common/texts.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#endif

namespace tarvelin {

namespace {

namespace fs = std::filesystem;

// Writes go out in pieces of this size; the cancel flag is read before each.
constexpr size_t kBufferBytes = size_t{1} << 20;

// Callers treat a target that does not exist yet as fine, so ENOENT here is taken to mean a
// missing folder. Codes with no kind of their own, EROFS among them, end in kOther with the number
// kept, which writeProblemText reads again.
WriteOutcome fromError(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return {WriteProblem::kNoFolder, error};
    case EACCES:
    case EPERM:
      return {WriteProblem::kNoPermission, error};
    case ENOSPC:
#ifdef EDQUOT
    // A used-up disk quota is reported as a full disk; the macro does not exist on every platform,
    // hence the guard.
    case EDQUOT:
#endif
      return {WriteProblem::kDiskFull, error};
    case ENAMETOOLONG:
      return {WriteProblem::kNameTooLong, error};
    case ELOOP:
      return {WriteProblem::kLinkLoop, error};
    case EFBIG:
      return {WriteProblem::kTooLarge, error};
    case EIO:
      return {WriteProblem::kDeviceError, error};
    case EISDIR:
    case ENXIO:
      return {WriteProblem::kNotRegular, error};
    default:
      return {WriteProblem::kOther, error};
  }
}

// Twelve hex digits use the low 48 of the 64 random bits. The name has 26 characters whatever the
// target is called, so a long target name cannot push it over the length limit.
std::string tempName() {
  static const char kDigits[] = "0123456789abcdef";
  std::random_device random;
  uint64_t bits = (uint64_t{random()} << 32) ^ random();
  std::string name = ".tarvelin-";
  for (int i = 0; i < 12; ++i, bits >>= 4) name += kDigits[bits & 15];
  return name + ".tmp";
}

// A bare name such as "out.csv" has an empty parent path, which the system calls would reject; "."
// stands for the current folder instead.
fs::path folderOf(const fs::path& target) {
  return target.has_parent_path() ? target.parent_path() : fs::path(".");
}

}  // namespace

std::string writeProblemText(const WriteOutcome& outcome) {
  switch (outcome.problem) {
    case WriteProblem::kNone:
      return {};
    case WriteProblem::kNoFolder:
      // One problem has two texts: ENOTDIR says that part of the path is no folder, any other
      // number that the folder is missing.
      return outcome.error == ENOTDIR ? texts::kFilePathNotFolder : texts::kFileNoFolder;
    case WriteProblem::kNoPermission:
      return texts::kFileNoWritePermission;
    case WriteProblem::kReadOnly:
      return texts::kFileReadOnly;
    case WriteProblem::kNotRegular:
      return texts::kFileNotRegular;
    case WriteProblem::kDiskFull:
      return texts::kFileDiskFull;
    case WriteProblem::kNameTooLong:
      return texts::kFileNameTooLong;
    case WriteProblem::kLinkLoop:
      return texts::kFileLinkLoop;
    case WriteProblem::kTooLarge:
      return texts::kFileTooLarge;
    case WriteProblem::kDeviceError:
      return texts::kFileDeviceError;
    case WriteProblem::kCancelled:
      return texts::kFileWriteCancelled;
    case WriteProblem::kOther:
      break;
  }
#ifdef EROFS
  if (outcome.error == EROFS) return texts::kFileReadOnlyDisk;
#endif
  // The number is appended only when there is one, so an unusual failure can still be looked up.
  return outcome.error
             ? texts::kFileWriteError + (", " + (texts::kFileErrorCode + std::to_string(outcome.error)))
             : texts::kFileWriteError;
}

// Nothing is put between prefix and path, so the prefix must bring its own trailing space or
// punctuation.
std::string writeFailureMessage(const std::string& prefix, const std::string& utf8Path,
                                const WriteOutcome& outcome) {
  return prefix + utf8Path + ": " + writeProblemText(outcome);
}

// The first failure wins: a later one, often only its consequence, does not replace the cause that
// is reported.
void OutputFile::fail(WriteProblem problem, int error) {
  if (outcome_.ok()) outcome_ = {problem, error};
}

// The flag counts only while nothing has failed, so a full disk is not reported as a cancel. Once
// seen, the cancel is stored in the outcome and stays even if the flag is reset. A relaxed load is
// enough because no other data is read on the strength of the flag.
bool OutputFile::cancelled() {
  if (outcome_.ok() && cancel_ && cancel_->load(std::memory_order_relaxed)) fail(WriteProblem::kCancelled, 0);
  return outcome_.problem == WriteProblem::kCancelled;
}

// The data is appended whole before the size is tested, so the buffer can exceed kBufferBytes: a
// single write of 3 MiB goes out in one flush, with one look at the cancel flag.
bool OutputFile::write(const void* data, size_t size) {
  if (failed()) return false;
  buffer_.append(static_cast<const char*>(data), size);
  return buffer_.size() < kBufferBytes || flush();
}

// The platform's parts: the file calls, the checks of a target, and the writer's steps.
struct FileWriterAccess {
  // OutputFile only borrows the handle: it has no destructor that closes it, so whoever opened the
  // handle must keep it open while the producer runs and close it afterwards.
  static OutputFile open(intptr_t handle, const std::atomic<bool>* cancel) {
    return OutputFile(handle, cancel);
  }
  // The flush sends out the tail that never filled the buffer. The flag is then read once more to
  // catch a cancel raised during that last write; after a failed flush this changes nothing.
  static WriteOutcome finish(OutputFile& file) {
    file.flush();
    file.cancelled();
    return file.outcome_;
  }
  // Writes all of `size` bytes at the file's end, or at `offset`.
  static int writeAll(intptr_t handle, const char* data, size_t size);
  static int writeAllAt(intptr_t handle, uint64_t offset, const char* data, size_t size);
};

// The flag is read before the test for an empty buffer, so writeAt notices a cancel even with
// nothing pending. After a failure the buffer keeps its bytes, but the stored outcome stops every
// later flush from sending them twice.
bool OutputFile::flush() {
  if (failed() || cancelled()) return false;
  if (buffer_.empty()) return true;
  if (const int error = FileWriterAccess::writeAll(handle_, buffer_.data(), buffer_.size())) {
    fail(fromError(error).problem, error);
    return false;
  }
  written_ += buffer_.size();
  buffer_.clear();
  return true;
}

// The buffer goes out first because the bytes to overwrite may still be in it. written_ does not
// grow here, so the range must lie within what was already written, or size() would be too small.
bool OutputFile::writeAt(uint64_t offset, const void* data, size_t size) {
  if (!flush()) return false;
  if (const int error = FileWriterAccess::writeAllAt(handle_, offset, static_cast<const char*>(data), size)) {
    fail(fromError(error).problem, error);
    return false;
  }
  return true;
}

#ifdef _WIN32

int FileWriterAccess::writeAll(intptr_t handle, const char* data, size_t size) {
  while (size > 0) {
    // _write returns its count as an int, so one call must stay below 2 GiB; 2.5 GiB goes out as
    // pieces of 1, 1 and 0.5 GiB.
    const unsigned piece = static_cast<unsigned>(std::min<size_t>(size, 1u << 30));
    const int written = ::_write(static_cast<int>(handle), data, piece);
    // A call that writes nothing without an error is turned into EIO; otherwise the loop would
    // never end.
    if (written <= 0) return written < 0 ? errno : EIO;
    data += written;
    size -= static_cast<size_t>(written);
  }
  return 0;
}

// There is no positioned write here, so the file position is moved to the offset and then put back
// at the end, also after a failed write, because the next append starts wherever the position
// stands.
int FileWriterAccess::writeAllAt(intptr_t handle, uint64_t offset, const char* data, size_t size) {
  const int fd = static_cast<int>(handle);
  const __int64 end = ::_lseeki64(fd, 0, SEEK_END);
  if (end < 0 || ::_lseeki64(fd, static_cast<__int64>(offset), SEEK_SET) < 0) return errno;
  const int error = writeAll(handle, data, size);
  if (::_lseeki64(fd, end, SEEK_SET) < 0) return errno;
  return error;
}

namespace {

// Known codes are translated to errno values so that both platforms report alike; the rest keep
// the Windows number. A file held open by another program (a sharing violation) counts as no
// permission.
WriteOutcome fromWindowsError(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
      return {WriteProblem::kNoFolder, ENOENT};
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return {WriteProblem::kNoPermission, EACCES};
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return {WriteProblem::kDiskFull, ENOSPC};
    case ERROR_FILENAME_EXCED_RANGE:
      return {WriteProblem::kNameTooLong, ENAMETOOLONG};
    default:
      return {WriteProblem::kOther, static_cast<int>(error)};
  }
}

}  // namespace

WriteOutcome checkWritableFile(const std::string& utf8Path) {
  const fs::path target = pathFromUtf8(utf8Path);
  const DWORD folder = GetFileAttributesW(folderOf(target).wstring().c_str());
  if (folder == INVALID_FILE_ATTRIBUTES) return fromWindowsError(GetLastError());
  if (!(folder & FILE_ATTRIBUTE_DIRECTORY)) return {WriteProblem::kNoFolder, ENOTDIR};
  const DWORD file = GetFileAttributesW(target.wstring().c_str());
  if (file == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    // With the folder known to exist, "file not found" only means that the name is free, which is
    // a success.
    return error == ERROR_FILE_NOT_FOUND ? WriteOutcome{} : fromWindowsError(error);
  }
  // Tested before the read-only attribute, which folders can carry too, so a folder is reported as
  // not regular.
  if (file & FILE_ATTRIBUTE_DIRECTORY) return {WriteProblem::kNotRegular, 0};
  if (file & FILE_ATTRIBUTE_READONLY) return {WriteProblem::kReadOnly, 0};
  return {};
}

WriteOutcome writeFileWhole(const std::string& utf8Path, const std::function<void(OutputFile&)>& produce,
                            const std::atomic<bool>* cancel) {
  WriteOutcome outcome = checkWritableFile(utf8Path);
  if (!outcome.ok()) return outcome;
  const fs::path target = pathFromUtf8(utf8Path);
  fs::path temp;
  int fd = -1;
  // Only a name collision is worth another try; any other error would come again. After eight
  // collisions errno is still EEXIST, which is reported as kOther.
  for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
    temp = folderOf(target) / tempName();
    // Binary mode keeps "\n" from becoming "\r\n", which would also shift the offsets writeAt
    // relies on. _O_EXCL makes the call fail rather than open a file that already has this name.
    fd = ::_wopen(temp.wstring().c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                  _S_IREAD | _S_IWRITE);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return fromError(errno);
  // Removes the temporary file on every way out but the rename, an exception of `produce` included.
  struct Guard {
    // References, not copies: the guard must see the fd = -1 set after the explicit close below,
    // or it would close the same number twice.
    const fs::path& temp;
    int& fd;
    bool kept = false;
    ~Guard() {
      if (fd >= 0) ::_close(fd);
      if (!kept) DeleteFileW(temp.wstring().c_str());
    }
  } guard{temp, fd};
  OutputFile file = FileWriterAccess::open(fd, cancel);
  produce(file);
  outcome = FileWriterAccess::finish(file);
  // The data is forced to disk before the old file is replaced, so that a crash soon after does
  // not leave the name on incomplete contents.
  if (outcome.ok() && ::_commit(fd) != 0) outcome = fromError(errno);
  // Closed before the move, since Windows does not rename a file that is open this way. A failed
  // close counts as a failed write.
  const int closed = ::_close(fd);
  fd = -1;
  if (outcome.ok() && closed != 0) outcome = fromError(errno);
  if (outcome.ok() && cancel && cancel->load()) outcome = {WriteProblem::kCancelled, 0};
  if (outcome.ok() &&
      !MoveFileExW(temp.wstring().c_str(), target.wstring().c_str(), MOVEFILE_REPLACE_EXISTING))
    outcome = fromWindowsError(GetLastError());
  guard.kept = outcome.ok();
  return outcome;
}

#else

int FileWriterAccess::writeAll(intptr_t handle, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(static_cast<int>(handle), data, size);
    // A signal interrupted the call before it wrote anything, so the same piece is tried again.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return written < 0 ? errno : EIO;
    data += written;
    size -= static_cast<size_t>(written);
  }
  return 0;
}

// pwrite leaves the file position alone, so appends go on at the end without any seeking back. The
// offset advances with each partial write.
int FileWriterAccess::writeAllAt(intptr_t handle, uint64_t offset, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = ::pwrite(static_cast<int>(handle), data, size, static_cast<off_t>(offset));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return written < 0 ? errno : EIO;
    data += written;
    size -= static_cast<size_t>(written);
    offset += static_cast<uint64_t>(written);
  }
  return 0;
}

namespace {

// Links are followed this many times at most, as the system does.
constexpr int kMaxLinks = 40;

// The file `path` names once symbolic links are followed (a link to no file yet names the file to make).
WriteOutcome followLinks(fs::path& path) {
  for (int i = 0; i < kMaxLinks; ++i) {
    struct stat st {};
    // ENOENT ends the search successfully: the name is free, or its folder is missing, which
    // checkTarget finds out.
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? WriteOutcome{} : fromError(errno);
    if (!S_ISLNK(st.st_mode)) return {};
    std::error_code error;
    const fs::path link = fs::read_symlink(path, error);
    if (error) return fromError(error.value());
    // A relative link counts from the folder that holds the link, not from the current one:
    // /data/out.csv pointing to ../x/a.csv becomes /data/../x/a.csv.
    path = link.is_absolute() ? link : folderOf(path) / link;
  }
  return {WriteProblem::kLinkLoop, ELOOP};
}

// Checks the resolved `target`; `existing` receives the file of that name when there is one.
WriteOutcome checkTarget(const fs::path& target, std::optional<struct stat>& existing) {
  const fs::path folder = folderOf(target);
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return fromError(errno);
  if (!S_ISDIR(st.st_mode)) return {WriteProblem::kNoFolder, ENOTDIR};
  if (::stat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return {WriteProblem::kNotRegular, 0};
    // A file nobody may write is kept, whoever asks (the superuser too).
    if ((st.st_mode & 0222) == 0) return {WriteProblem::kReadOnly, 0};
    // AT_EACCESS tests the effective user, the one the later calls run as, where the plain check
    // would use the real user.
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return fromError(errno);
    existing = st;
  } else if (errno != ENOENT) {
    return fromError(errno);
  }
  // pathconf returns -1 when it has no limit to give, and NAME_MAX then serves. The length is
  // counted in bytes, so 128 Cyrillic letters in UTF-8 make 256 and exceed a limit of 255.
  const long nameMax = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  if (target.filename().native().size() > static_cast<size_t>(nameMax > 0 ? nameMax : NAME_MAX))
    return {WriteProblem::kNameTooLong, ENAMETOOLONG};
  // Making the temporary file and renaming it both change the folder, so it needs write and search
  // rights even when the target itself is writable.
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return fromError(errno);
  return {};
}

}  // namespace

WriteOutcome checkWritableFile(const std::string& utf8Path) {
  fs::path target = pathFromUtf8(utf8Path);
  if (target.empty()) return {WriteProblem::kNoFolder, ENOENT};
  WriteOutcome outcome = followLinks(target);
  std::optional<struct stat> existing;
  return outcome.ok() ? checkTarget(target, existing) : outcome;
}

WriteOutcome writeFileWhole(const std::string& utf8Path, const std::function<void(OutputFile&)>& produce,
                            const std::atomic<bool>* cancel) {
  fs::path target = pathFromUtf8(utf8Path);
  if (target.empty()) return {WriteProblem::kNoFolder, ENOENT};
  WriteOutcome outcome = followLinks(target);
  std::optional<struct stat> existing;
  if (outcome.ok()) outcome = checkTarget(target, existing);
  if (!outcome.ok()) return outcome;

  // The temporary file never grants more than the file it replaces: it is made with that file's permissions
  // (less the umask) and, where it can be, its owner and group, before the first byte goes in; a new file
  // gets what any new file gets.
  const mode_t mode = existing ? existing->st_mode & 0777 : 0666;
  fs::path temp;
  int fd = -1;
  for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
    temp = folderOf(target) / tempName();
    // With an old file of mode 0664 and a umask of 022 the file starts as 0644; the fchmod after
    // `produce` brings it to 0664.
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return fromError(errno);
  // Removes the temporary file on every way out but the rename, an exception of `produce` included.
  struct Guard {
    const fs::path& temp;
    int& fd;
    bool kept = false;
    ~Guard() {
      if (fd >= 0) ::close(fd);
      if (!kept) ::unlink(temp.c_str());
    }
  } guard{temp, fd};

  // The owner is kept where this user may give it (the superuser always); the group where it can be.
  if (existing && (existing->st_uid != ::geteuid() || existing->st_gid != ::getegid())) {
    // An ordinary user usually cannot give a file away but can hand it to a group of their own, so
    // the second call leaves the owner alone (-1) and tries the group only.
    if (::fchown(fd, existing->st_uid, existing->st_gid) != 0)
      if (::fchown(fd, static_cast<uid_t>(-1), existing->st_gid) != 0) {
        // Neither could be given: the file stays this user's, with the old file's permissions.
      }
  }

  OutputFile file = FileWriterAccess::open(fd, cancel);
  produce(file);
  outcome = FileWriterAccess::finish(file);
  // The permissions exactly, which the umask may have narrowed, so that the new file has the old one's.
  if (outcome.ok() && existing && ::fchmod(fd, mode) != 0) outcome = fromError(errno);
  // EINVAL means that the file system does not support syncing this file, which is no reason to
  // refuse the write.
  if (outcome.ok() && ::fsync(fd) != 0 && errno != EINVAL) outcome = fromError(errno);
  const int closed = ::close(fd);
  fd = -1;
  if (outcome.ok() && closed != 0) outcome = fromError(errno);
  // Last look at the flag, since syncing can take long; from the rename on, a cancel has no
  // effect.
  if (outcome.ok() && cancel && cancel->load()) outcome = {WriteProblem::kCancelled, 0};
  // The rename swaps the files in one step, so a reader finds the old contents or the new, never a
  // mixture. `target` is already resolved, so a symbolic link stays a link.
  if (outcome.ok() && ::rename(temp.c_str(), target.c_str()) != 0) outcome = fromError(errno);
  guard.kept = outcome.ok();
  return outcome;
}

#endif

}  // namespace tarvelin
