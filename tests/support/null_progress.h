// A progress sink that ignores every report: for tests and benchmarks that only want the results.
#pragma once

#include "check/progress.h"

namespace tarvelin {

using NullProgress = SilentProgress;

}  // namespace tarvelin
