// The level chart of one row of the tolerance mode: its bands at the row's shunt, the tightest pair and the
// captions.
#pragma once

#include <string>
#include <vector>

#include "analysis/tolerance.h"
#include "chart/level_chart.h"

namespace tarvelin {

// `tolerances` as the row was analysed with (supply voltage and analyser error filled in), `result` its
// analysis; `separator` is the decimal separator of the captions. The shunt reads as in the row's lines: a
// found one to 6 significant digits, a fixed one (tolerances.fixedShunt) as given.
LevelChart toleranceChart(int row, const std::vector<double>& values, const ToleranceSettings& tolerances,
                          const ToleranceResult& result, const std::string& separator);

}  // namespace tarvelin
