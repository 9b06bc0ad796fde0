// A failure of a procedure: its kind, its number and its description, as the standard failure message shows
// them.
#pragma once

#include <stdexcept>
#include <string>

namespace tarvelin {

enum class FailureKind {
  kOverflow,        // 6: a value does not fit its integer type
  kMemory,          // 7: memory exhausted
  kIndex,           // 9: index out of range
  kDivisionByZero,  // 11
  kTypeMismatch,    // 13: a text that is no number
  kObject,          // 91: object reference not set
  kClosed,          // 364: the window was already closed (never shown)
  kNoApplication,   // 429: the table reader cannot start (never shown by a run)
  kFile,            // 1004: a table file that cannot be opened or read
  kOther,
};

struct Failure {
  FailureKind kind = FailureKind::kOther;
  int number = 0;
  std::string description;  // the program's own Russian text
  int line = 0;             // number of the failing step inside the reporting procedure
};

// The failure of a given kind with its standard number and description.
Failure makeFailure(FailureKind kind, int line = 0);
// A failure of a given kind with a description of its own (for instance naming the file that cannot be read).
Failure makeFailure(FailureKind kind, std::string description, int line = 0);

// Thrown inside the core; caught at the boundary of the procedure that reports it.
class FailureError : public std::runtime_error {
 public:
  explicit FailureError(Failure failure)
      : std::runtime_error(failure.description), failure_(std::move(failure)) {}
  const Failure& failure() const { return failure_; }

 private:
  Failure failure_;
};

// The failure that the exception being handled stands for: a FailureError's own failure, kMemory for
// exhausted memory, kOther for anything else (never a crash). `line` is the step of the reporting procedure
// that was running; a failure that names its own step keeps it. Call only inside a catch block.
Failure currentFailure(int line);

// "Ошибка функции NAME №N, 'DESCRIPTION', строка L": the text of the standard failure message.
std::string standardFailureMessage(const std::string& procedure, const Failure& failure);

}  // namespace tarvelin
