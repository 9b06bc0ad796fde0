// Early checks of the checker's output files.
#include "cli/output_path.h"

#include <cstdio>
#include <filesystem>
#include <new>

#include "check/work_poll.h"
#include "cli/cli_texts.h"
#include "cli/options.h"
#include "common/failure.h"
#include "common/file_writer.h"
#include "common/filled_text.h"
#include "common/read_only_file.h"
#include "common/texts.h"

namespace tarvelin {

// Guards an output file at both ends of a run: checkOutputPath ends the program through usageError
// at the first check that fails, before any computing, and writeOutput later turns the exceptions
// of the actual write into exit statuses.
void checkOutputPath(const std::string& path, const OutputPath& kind, const std::vector<InputFile>& inputs) {
  if (path.empty()) usageError(filled(cli_texts::kNeedsFileName, {kind.option}));
  if (!kind.formatOk) usageError(kind.formatMessage);
  for (const InputFile& input : inputs) {
    // equivalent() compares what stat() gives for both, links followed; an error (no such file) is no match.
    std::error_code error;
    // An empty input path means that input was not given: the search passes its stock path even
    // without --stock.
    if (!input.path.empty() &&
        std::filesystem::equivalent(pathFromUtf8(path), pathFromUtf8(input.path), error))
      usageError(filled(input.refusal, {kind.option, input.path}));
  }
  // Comes after the inputs, so an output that is also a read-only input gets the input's refusal.
  const WriteOutcome outcome = checkWritableFile(path);
  if (!outcome.ok()) usageError(writeFailureMessage(kind.failurePrefix, path, outcome));
}

// Exceptions of other types pass through to the caller.
std::optional<int> writeOutput(const std::function<void()>& write) {
  try {
    write();
  } catch (const RunCancelled&) {
    std::fprintf(stderr, "%s\n", texts::kStatusCancelled);
    return kExitInterrupted;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "%s: %s\n", texts::kMemoryTitle, texts::kMemoryMessage);
    return kExitMemory;
  } catch (const FailureError& error) {
    // Memory can also run out as a FailureError; tested first, it gives 3 here too, not 2.
    if (error.failure().kind == FailureKind::kMemory) {
      std::fprintf(stderr, "%s: %s\n", texts::kMemoryTitle, texts::kMemoryMessage);
      return kExitMemory;
    }
    std::fprintf(stderr, "tarvelin-check: %s\n", error.failure().description.c_str());
    return kExitUsageError;
  }
  return std::nullopt;
}

}  // namespace tarvelin
