// The level chart of one row of the tolerance mode: its bands at the row's shunt, the tightest pair and the
// captions; in volts, or in the codes of an ADC.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "analysis/adc_codes.h"
#include "analysis/tolerance.h"
#include "chart/level_chart.h"
#include "session/output_rows.h"

namespace tarvelin {

// `tolerances` as the row was analysed with (supply voltage and analyser error filled in), `result` its
// analysis; `separator` is the decimal separator of the captions. The shunt reads as in the row's lines: a
// found one to 6 significant digits, a fixed one (tolerances.fixedShunt) as given.
LevelChart toleranceChart(int row, const std::vector<double>& values, const ToleranceSettings& tolerances,
                          const ToleranceResult& result, const std::string& separator,
                          const std::atomic<bool>* cancel = nullptr);

// The chart in the continuous codes of the ADC `adc` (its bits and errors; the parts' tolerances and the
// supply of `tolerances`), at the shunt of `result`: the open state first, the tightest pair of states of
// the analysis, the ADC's error E as the margin view's line. The captions say the shunt as the row's lines
// do (a standard one of `shuntSeries` as "Шунт 560 Ом (E24)") and the ADC's settings.
LevelChart adcChart(int row, const std::vector<double>& values, const ToleranceSettings& tolerances,
                    const AdcSettings& adc, const AdcResult& result,
                    const std::optional<std::string>& shuntSeries, const std::string& separator,
                    const std::atomic<bool>* cancel = nullptr);

// The chart of a record's input: in codes when it has an ADC result, in volts otherwise. Each throws
// RunCancelled once `cancel` is set while the row's connections are ordered.
LevelChart inputChart(const ChartInput& input, const std::atomic<bool>* cancel = nullptr);

}  // namespace tarvelin
