// The checker's output files (--table, --out, --plot), checked with the other options before any work.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace tarvelin {

// The file an output option names, and what it may be.
struct OutputPath {
  const char* option;         // "--table"
  bool formatOk;              // the extension is one the option writes
  const char* formatMessage;  // the usage error of any other extension
  const char* failurePrefix;  // the message of a file that cannot be written, before its name and the cause
};

// A usage error (status 2) for an empty name, another extension, a file that cannot be written (no folder,
// no right to write, read-only, not a file …, in the words the write itself would use), or the very file
// `readTable` names (through links or another spelling of its path): the table being read is never written.
void checkOutputPath(const std::string& path, const OutputPath& kind, const std::string& readTable = {});

// Runs `write`, the writing of an output file once the run is done: nothing when it wrote the file; when
// a cancel stopped it, the status line of a cancelled run and 130; when it failed, its message on stderr
// and 2 (the file it replaces stays as it was).
std::optional<int> writeOutput(const std::function<void()>& write);

}  // namespace tarvelin
