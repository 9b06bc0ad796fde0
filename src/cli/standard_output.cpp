// Checked writes to stdout and the Russian statement of their failure.
#include "cli/standard_output.h"

#include <cerrno>
#include <cstdio>

#include "cli/cli_texts.h"
#include "cli/options.h"
#include "common/filled_text.h"
#include "common/texts.h"

#ifndef _WIN32
#include <fcntl.h>
#endif

namespace tarvelin {

namespace {

// The cause of a failed write in the user's words; the errno value for the rare others.
std::string causeOf(int error) {
  switch (error) {
    case ENOSPC:
      return cli_texts::kStdoutNoSpace;
#ifdef EDQUOT
    case EDQUOT:
      return cli_texts::kStdoutQuota;
#endif
    case EBADF:
      return cli_texts::kStdoutClosed;
    case EPIPE:
      return cli_texts::kStdoutPipeClosed;
    case EIO:
      return texts::kFileDeviceError;
    case EFBIG:
      return texts::kFileTooLarge;
    case EACCES:
    case EPERM:
      return cli_texts::kStdoutNoPermission;
    case EAGAIN:
      return cli_texts::kStdoutWouldBlock;
    default:
      return filled(cli_texts::kStdoutSystemError, {std::to_string(error)});
  }
}

}  // namespace

bool StandardOutput::write(std::string_view text) {
  if (!ok()) return false;
  if (!text.empty() && std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) failed(errno);
  return ok();
}

bool StandardOutput::flush() {
  if (ok() && (std::fflush(stdout) != 0 || std::ferror(stdout) != 0)) failed(errno);
  return ok();
}

void StandardOutput::failed(int error) {
  int none = 0;
  error_.compare_exchange_strong(none, error == 0 ? EIO : error);
  if (stop_ != nullptr) stop_->store(true);
}

std::string StandardOutput::message() const {
  return filled(cli_texts::kStdoutFailed, {causeOf(error_.load())});
}

bool standardOutputOpen() {
#ifdef _WIN32
  return true;  // a closed stdout shows in its first write
#else
  return fcntl(1, F_GETFD) != -1 || errno != EBADF;
#endif
}

int reportOutputFailure(const StandardOutput& output) {
  std::fprintf(stderr, "%s\n", output.message().c_str());
  return kExitUsageError;
}

}  // namespace tarvelin
