// The threshold table of the tolerance mode: every connection of each row in ascending reading with its
// band and the threshold between it and the next, for the tester's firmware; written as .csv or .xlsx.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "analysis/adc_codes.h"
#include "analysis/tolerance.h"

namespace tarvelin {

// One row of the table file: its connections are those of `values` at `shunt` under `settings` (the
// settings the row was analysed with, supply voltage and analyser error filled in).
struct ThresholdTableRow {
  int row = 0;  // the row's number in the resistor table, from 1
  std::vector<double> values;
  ToleranceSettings settings;
  double shunt = 0;
  // With an ADC (its standard shunts not used): the lines are its states, the open state first, with their
  // codes; none: the volts only.
  std::optional<AdcSettings> adc = std::nullopt;
  std::optional<std::string> shuntSeries = std::nullopt;  // "E96" when `shunt` is a value of that series
};

// Writes the table to `path` (UTF-8): a header line, then per row and connection in ascending reading the
// row number, the conductor numbers of the set (from 1, blank-separated, "1 3 4"), the nominal value in ohms,
// the nominal reading, its lower and upper bound, the threshold to the next connection ((hi + next lo) / 2)
// and the margin to it (next lo - hi); the last two stay empty for a row's last connection.
// The extension decides the format: ".csv" (comma-separated, quotes where a field needs them) or ".xlsx"
// (numbers as numbers; further sheets when one would pass 1 048 576 lines); in both, "." as decimal point and
// the shortest digits that read back to the same double, whatever the locale.
// Rows of the ADC give the .xlsx a second sheet of their settings. When a row takes the tester's path (a
// path resistance or a temperature drift), both formats end with its columns: the path from…to in ohms, the
// tempcos and the temperatures from…to; the .csv on every line, the .xlsx in the settings sheet, which then
// holds rows of volts too. Without it every byte is the plain table's.
// The file is written whole or not at all by writeFileWhole (common/file_writer.h). Throws FailureError of
// kind kFile with a Russian description naming the file and the cause when it cannot be written or the
// extension is neither, and RunCancelled when `cancel` is set while it is written (the old file stays).
void writeThresholdTable(const std::string& path, const std::vector<ThresholdTableRow>& rows,
                         const std::atomic<bool>* cancel = nullptr);

}  // namespace tarvelin
