// Early checks of the checker's output files.
#include "cli/output_path.h"

#include "cli/cli_texts.h"
#include "cli/options.h"
#include "common/file_writer.h"
#include "common/filled_text.h"

namespace tarvelin {

void checkOutputPath(const std::string& path, const OutputPath& kind) {
  if (path.empty()) usageError(filled(cli_texts::kNeedsFileName, {kind.option}));
  if (!kind.formatOk) usageError(kind.formatMessage);
  const WriteOutcome outcome = checkWritableFile(path);
  if (!outcome.ok()) usageError(writeFailureMessage(kind.failurePrefix, path, outcome));
}

}  // namespace tarvelin
