// The failure that the exception being handled stands for, for the procedures of the dialogs to report.
#pragma once

#include <exception>
#include <new>

#include "common/failure.h"

namespace tarvelin {

// Call only inside a catch block. `line` is the step of the reporting procedure that was running; a failure
// that names its own step keeps it.
inline Failure currentFailure(int line) {
  try {
    throw;
  } catch (const FailureError& error) {
    Failure failure = error.failure();
    if (failure.line == 0) failure.line = line;
    return failure;
  } catch (const std::bad_alloc&) {
    return makeFailure(FailureKind::kMemory, line);
  } catch (...) {
    return makeFailure(FailureKind::kOther, line);
  }
}

}  // namespace tarvelin
