// Early checks of the checker's output files.
#include "cli/output_path.h"

#include <cstdio>
#include <filesystem>

#include "check/work_poll.h"
#include "cli/cli_texts.h"
#include "cli/options.h"
#include "common/failure.h"
#include "common/file_writer.h"
#include "common/filled_text.h"
#include "common/read_only_file.h"
#include "common/texts.h"

namespace tarvelin {

void checkOutputPath(const std::string& path, const OutputPath& kind, const std::string& readTable) {
  if (path.empty()) usageError(filled(cli_texts::kNeedsFileName, {kind.option}));
  if (!kind.formatOk) usageError(kind.formatMessage);
  std::error_code error;
  // The overload with an error code does not throw: if the output file does not exist yet, the
  // comparison is false and the check goes on.
  if (!readTable.empty() && std::filesystem::equivalent(pathFromUtf8(path), pathFromUtf8(readTable), error))
    usageError(filled(cli_texts::kOutputIsTheTable, {kind.option, readTable}));
  // Comes last, so a wrong extension or the input table itself is reported before the file is
  // tried for writing.
  const WriteOutcome outcome = checkWritableFile(path);
  if (!outcome.ok()) usageError(writeFailureMessage(kind.failurePrefix, path, outcome));
}

// An empty result tells the caller to go on; a value is the exit status to return. Exceptions
// other than the two caught here pass through to the caller.
std::optional<int> writeOutput(const std::function<void()>& write) {
  try {
    write();
  } catch (const RunCancelled&) {
    std::fprintf(stderr, "%s\n", texts::kStatusCancelled);
    return kExitInterrupted;
  } catch (const FailureError& error) {
    std::fprintf(stderr, "tarvelin-check: %s\n", error.failure().description.c_str());
    return kExitUsageError;
  }
  return std::nullopt;
}

}  // namespace tarvelin
