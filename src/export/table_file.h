// What every table the program writes shares: the format chosen by the file's extension, and the file
// written whole or not at all through the one file writer, with one message naming the file and the cause.
#pragma once

#include <atomic>
#include <functional>
#include <string>

namespace tarvelin {

class OutputFile;

enum class TableFormat { kCsv, kXlsx, kOther };

// ".csv" or ".xlsx" in any case; anything else is kOther.
TableFormat tableFormatOf(const std::string& path);

// Has `produce` fill the file at `path` through writeFileWhole. Throws FailureError of kind kFile,
// "FAILURE_PREFIX PATH: CAUSE", when the file cannot be written, of kind kMemory when memory runs out while
// `produce` fills it, and RunCancelled when `cancel` was set while writing (the old file stays and no
// temporary file is left either way).
void writeTableFile(const std::string& path, const char* failurePrefix,
                    const std::function<void(OutputFile&)>& produce, const std::atomic<bool>* cancel);

}  // namespace tarvelin
