// Standard numbers and descriptions of failures, and the text of the standard failure message.
#include "common/failure.h"

#include <new>

#include "common/texts.h"

namespace tarvelin {

namespace {

// Builds Failure values from a kind, turns the exception being handled into one, and formats one
// as message text. infoOf holds the numbers and default texts, and both makeFailure overloads take
// them from there. currentFailure falls back on the same defaults for exceptions that carry no
// Failure of their own.
struct KindInfo {
  int number;
  const char* description;
};

KindInfo infoOf(FailureKind kind) {
  switch (kind) {
    case FailureKind::kOverflow:
      return {6, texts::kFailureOverflow};
    case FailureKind::kMemory:
      return {7, texts::kFailureMemory};
    case FailureKind::kIndex:
      return {9, texts::kFailureIndex};
    case FailureKind::kDivisionByZero:
      return {11, texts::kFailureDivisionByZero};
    case FailureKind::kTypeMismatch:
      return {13, texts::kFailureTypeMismatch};
    case FailureKind::kObject:
      return {91, texts::kFailureObject};
    case FailureKind::kClosed:
      return {364, texts::kFailureClosed};
    case FailureKind::kNoApplication:
      return {429, texts::kFailureNoApplication};
    case FailureKind::kFile:
      return {1004, texts::kFailureFile};
    case FailureKind::kOther:
      break;
  }
  // Serves kOther; with no default label above, a compiler can warn about a new kind left out of
  // the switch.
  return {5, texts::kFailureOther};
}

}  // namespace

Failure makeFailure(FailureKind kind, int line) {
  KindInfo info = infoOf(kind);
  return Failure{kind, info.number, info.description, line};
}

Failure makeFailure(FailureKind kind, std::string description, int line) {
  Failure failure = makeFailure(kind, line);
  failure.description = std::move(description);
  return failure;
}

Failure currentFailure(int line) {
  Failure failure;
  try {
    // Rethrows the current exception to sort it by type; with none in flight this ends in
    // std::terminate.
    throw;
  } catch (const FailureError& error) {
    failure = error.failure();
  } catch (const std::bad_alloc&) {
    failure = makeFailure(FailureKind::kMemory);
  } catch (...) {
    failure = makeFailure(FailureKind::kOther);
  }
  if (failure.line == 0) failure.line = line;
  return failure;
}

std::string standardFailureMessage(const std::string& procedure, const Failure& failure) {
  return std::string(texts::kFailurePrefix) + procedure + " №" + std::to_string(failure.number) + ", '" +
         failure.description + "', строка " + std::to_string(failure.line);
}

}  // namespace tarvelin
