// The JSON object of a record, made here and nowhere else.
#pragma once

#include <string>

#include "run/record_sink.h"
#include "session/settings.h"

namespace tarvelin {

// The number as JSON: the shortest digits that read back to the same double, "." as decimal point; null
// for infinities and NaN.
std::string jsonNumber(double value);

// One JSON object (one line, no line break) with the results of a record of a run of `mode`. Fields: row,
// values, mode ("rows", "accuracy", "tolerance") and the mode's own; see the checker's help.
std::string jsonRecord(const RowRecord& record, Mode mode);
// The same under the run's settings: in the tolerance mode with an ADC the tolerance fields are the ADC's
// (shunt_ohm, conductors of the tightest pair of states, the open state [], max_resistor_tolerance_percent,
// suitable; min_margin_volt and max_analyser_error_volt null) and adc_bits, min_margin_lsb, min_adc_bits,
// shunt_series follow; with the yield, yield_percent, yield_interval_percent, yield_samples, most_misread,
// and with the firmware's bands yield_flagged_percent, yield_misread_percent.
std::string jsonRecord(const RowRecord& record, const RunSettings& settings);

}  // namespace tarvelin
