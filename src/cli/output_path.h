// The checker's output files (--table, --out, --plot), checked with the other options before any work.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarvelin {

// The file an output option names, and what it may be.
struct OutputPath {
  const char* option;         // "--table"
  bool formatOk;              // the extension is one the option writes
  const char* formatMessage;  // the usage error of any other extension
  const char* failurePrefix;  // the message of a file that cannot be written, before its name and the cause
};

// A file the command reads, which no output may replace: its name as given and the usage error of an output
// naming it (%1 the output option, %2 the file as given).
struct InputFile {
  std::string path;
  const char* refusal;
};

// A usage error (status 2) for an empty name, another extension, a file that cannot be written (no folder,
// no right to write, read-only, not a file …, in the words the write itself would use), or a file that one
// of `inputs` is: the same file by device and inode, whatever links or spelling lead to it, since the
// writer replaces the file a link points to. Inputs that do not exist are left to their reading.
void checkOutputPath(const std::string& path, const OutputPath& kind,
                     const std::vector<InputFile>& inputs = {});

// Runs `write`, the writing of an output file once the run is done: nothing when it wrote the file; when
// a cancel stopped it, the status line of a cancelled run and 130; when memory ran out, the memory message
// and 3; when it failed otherwise, its message on stderr and 2. The file it replaces stays as it was, and no
// temporary file is left.
std::optional<int> writeOutput(const std::function<void()>& write);

}  // namespace tarvelin
