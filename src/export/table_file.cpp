// Table files: format by extension, whole-or-nothing writes with the file writer's message.
#include "export/table_file.h"

#include <new>

#include "check/work_poll.h"
#include "common/ascii_case.h"
#include "common/failure.h"
#include "common/file_writer.h"
#include "common/read_only_file.h"

namespace tarvelin {

TableFormat tableFormatOf(const std::string& path) {
  const std::u8string text = pathFromUtf8(path).extension().u8string();
  const std::string extension = lowerAscii(std::string(text.begin(), text.end()));
  if (extension == ".csv") return TableFormat::kCsv;
  if (extension == ".xlsx") return TableFormat::kXlsx;
  return TableFormat::kOther;
}

void writeTableFile(const std::string& path, const char* failurePrefix,
                    const std::function<void(OutputFile&)>& produce, const std::atomic<bool>* cancel) {
  WriteOutcome outcome;
  try {
    outcome = writeFileWhole(path, produce, cancel);
  } catch (const std::bad_alloc&) {
    // The writer removed its temporary file on the way out; the old file is untouched.
    throw FailureError(makeFailure(FailureKind::kMemory));
  }
  if (outcome.problem == WriteProblem::kCancelled) throw RunCancelled{};
  if (!outcome.ok())
    throw FailureError(makeFailure(FailureKind::kFile, writeFailureMessage(failurePrefix, path, outcome)));
}

}  // namespace tarvelin
