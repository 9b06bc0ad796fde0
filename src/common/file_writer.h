// Every file the program writes (tables, charts) goes through here: checked before any work, written whole or
// not at all in place of the file of that name, with the old file's mode and owner, and stopped on request.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tarvelin {

// Why a file cannot be written.
enum class WriteProblem {
  kNone,
  kNoFolder,      // the folder of the file does not exist, or a part of the path is no folder
  kNoPermission,  // no right to write the file or to make a file in its folder
  kReadOnly,      // the file has no write permission for anyone
  kNotRegular,    // a folder, a pipe, a device …
  kDiskFull,
  kNameTooLong,
  kLinkLoop,
  kTooLarge,
  kDeviceError,
  kCancelled,  // the cancel flag was set while writing: the old file stays
  kOther,
};

// What a failed write or check says: the problem and the system's error number behind it (0 when none).
struct WriteOutcome {
  WriteProblem problem = WriteProblem::kNone;
  int error = 0;
  bool ok() const { return problem == WriteProblem::kNone; }
};

// The Russian cause of a failed outcome, to follow the file's name in a message: "папка не найдена", ….
std::string writeProblemText(const WriteOutcome& outcome);

// "PREFIX PATH: CAUSE", the one message of a file that cannot be written.
std::string writeFailureMessage(const std::string& prefix, const std::string& utf8Path,
                                const WriteOutcome& outcome);

// The file being written, as a producer sees it: buffered appends, and overwrites of bytes already written
// (headers completed once their sizes are known). Every call returns false once anything failed or the
// cancel flag was seen; the producer may stop then, or go on and have the rest ignored.
class OutputFile {
 public:
  bool write(const void* data, size_t size);
  bool write(std::string_view text) { return write(text.data(), text.size()); }
  bool writeAt(uint64_t offset, const void* data, size_t size);
  // Bytes written so far, buffered ones included.
  uint64_t size() const { return written_ + buffer_.size(); }
  bool failed() const { return !outcome_.ok(); }
  // True once the cancel flag is set (read at this call and at every buffer flush).
  bool cancelled();

 private:
  friend struct FileWriterAccess;
  OutputFile(intptr_t handle, const std::atomic<bool>* cancel) : handle_(handle), cancel_(cancel) {}
  bool flush();
  void fail(WriteProblem problem, int error);

  intptr_t handle_;
  const std::atomic<bool>* cancel_;
  std::string buffer_;
  uint64_t written_ = 0;
  WriteOutcome outcome_;
};

// Whether `utf8Path` can be written, without writing anything: its folder exists and takes a new file, and a
// file of that name (through symbolic links) is a regular file this user may write that is not read-only.
// For checks before any work; writeFileWhole checks the same again.
WriteOutcome checkWritableFile(const std::string& utf8Path);

// Writes the file at `utf8Path` whole or not at all: `produce` fills a temporary file beside the target (for
// a symbolic link, beside the file it points to, which is then replaced), made with the old file's mode,
// owner and group before `produce` runs (never readable by more users than the old file), then given its
// name. A target that is no regular file, or read-only, is refused. On any
// failure, on cancel (`cancel` set while writing) and when `produce` throws, the old file stays as it was and
// the temporary file is removed; an exception of `produce` is passed on.
WriteOutcome writeFileWhole(const std::string& utf8Path, const std::function<void(OutputFile&)>& produce,
                            const std::atomic<bool>* cancel = nullptr);

}  // namespace tarvelin
