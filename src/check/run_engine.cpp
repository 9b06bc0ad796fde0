// Placeholder run engine: replaced by the real one.
#include "check/run_engine.h"

namespace tarvelin {
// Turns a workbook path into a run outcome: runCheckFile opens the book and hands it to runCheck,
// and a FailureError from either becomes a kFailed outcome carrying its failure. Exceptions of
// other types pass on to the caller.
std::string Progress::caption(const std::string&) const { return {}; }
RunOutcome runCheck(const Workbook&, const RunSettings&, ResultList&, ProgressSink&, const std::atomic<bool>&) {
  return {};
}
RunOutcome runCheckFile(const std::string& path, const RunSettings& settings, ResultList& results,
                        ProgressSink& progress, const std::atomic<bool>& cancel) {
  try {
    auto book = openWorkbook(path);
    return runCheck(*book, settings, results, progress, cancel);
  } catch (const FailureError& e) {
    RunOutcome outcome;
    outcome.kind = RunOutcome::Kind::kFailed;
    outcome.failure = e.failure();
    return outcome;
  }
}
}  // namespace tarvelin
