// The check run computed step by step in the program's own operation order: connections from the binary digit
// texts of their masks, the Shell sort with its companion, the uniqueness and accuracy analyses as written.
// Slow on purpose; the fast engine must give the very same lines.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "run/run_engine.h"

namespace tarvelin::reference {

// Runs every row of the table into `results`, as runCheck does, without progress reports.
RunOutcome referenceRun(const Workbook& book, const RunSettings& settings, ResultList& results,
                        const std::atomic<bool>& cancel);

// The lines one row gives in an empty result list.
std::vector<std::string> referenceLines(const std::vector<double>& row, const RunSettings& settings);

}  // namespace tarvelin::reference
