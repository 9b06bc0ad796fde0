// Early checks of the checker's output files.
#include "cli/output_path.h"

#include "cli/options.h"
#include "common/file_writer.h"

namespace tarvelin {

void checkOutputPath(const std::string& path, const OutputPath& kind) {
  if (path.empty()) usageError(std::string("после ") + kind.option + " нужно имя файла");
  if (!kind.formatOk) usageError(kind.formatMessage);
  const WriteOutcome outcome = checkWritableFile(path);
  if (!outcome.ok()) usageError(writeFailureMessage(kind.failurePrefix, path, outcome));
}

}  // namespace tarvelin
