// Checked writes to stdout and the Russian statement of their failure.
#include "cli/standard_output.h"

#include <cerrno>
#include <cstdio>

#include "cli/options.h"

#ifndef _WIN32
#include <fcntl.h>
#endif

namespace tarvelin {

namespace {

// The cause of a failed write in the user's words; the errno value for the rare others.
std::string causeOf(int error) {
  switch (error) {
    case ENOSPC:
      return "нет места на диске";
#ifdef EDQUOT
    case EDQUOT:
      return "превышена дисковая квота";
#endif
    case EBADF:
      return "он закрыт или открыт только для чтения";
    case EPIPE:
      return "программа, читавшая вывод, закрыла канал";
    case EIO:
      return "ошибка ввода-вывода";
    case EFBIG:
      return "файл слишком велик";
    case EACCES:
    case EPERM:
      return "нет права на запись";
    case EAGAIN:
      return "вывод не принимает данные";
    default:
      return "системная ошибка №" + std::to_string(error);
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
  return "tarvelin-check: не удалось записать стандартный вывод (stdout): " + causeOf(error_.load());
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
