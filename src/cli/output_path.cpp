// Early checks of the checker's output files.
#include "cli/output_path.h"

#include <filesystem>

#include "cli/cli_texts.h"
#include "cli/options.h"
#include "common/file_writer.h"
#include "common/filled_text.h"
#include "common/read_only_file.h"

namespace tarvelin {

void checkOutputPath(const std::string& path, const OutputPath& kind, const std::string& readTable) {
  if (path.empty()) usageError(filled(cli_texts::kNeedsFileName, {kind.option}));
  if (!kind.formatOk) usageError(kind.formatMessage);
  std::error_code error;
  if (!readTable.empty() && std::filesystem::equivalent(pathFromUtf8(path), pathFromUtf8(readTable), error))
    usageError(filled(cli_texts::kOutputIsTheTable, {kind.option, readTable}));
  const WriteOutcome outcome = checkWritableFile(path);
  if (!outcome.ok()) usageError(writeFailureMessage(kind.failurePrefix, path, outcome));
}

}  // namespace tarvelin
