// The firmware header: one self-contained C99 header holding the integer thresholds of a row's states for
// an N-bit ADC and a decoder from code to conductor mask, right where int has 16 bits.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "analysis/adc_codes.h"
#include "analysis/tolerance.h"

namespace tarvelin {

// What the header is written for: the row as analysed and the shunt its figures were computed at.
struct FirmwareHeaderRow {
  int row = 0;  // the row's number in the resistor table, from 1
  std::vector<double> values;
  ToleranceSettings tolerance;  // its analyserError is not used
  AdcSettings adc;              // its standardShunts are not used
  double shunt = 0;
  std::optional<std::string> shuntSeries;  // "E96" when `shunt` is a value of that series
  bool suitable = true;                    // false: written on request for a row whose pairs overlap
};

// The header's text: a comment block with the row, every setting and the table's size in bytes;
// TARVELIN_CONDUCTORS, TARVELIN_ADC_BITS, TARVELIN_STATES, TARVELIN_THRESHOLDS; the ascending thresholds in
// the smallest unsigned type that holds 2^N - 1; each state's mask (bit b = conductor b + 1, the open state
// 0) in the smallest that holds the masks; and `static inline uint32_t tarvelin_decode(uint32_t code)`, the
// mask of the band `code` falls in, by binary search. Numbers with "." whatever the locale.
std::string firmwareHeaderText(const FirmwareHeaderRow& row);

// Why a row gets no header without being forced: "…" naming the overlapping pair; none for a suitable row.
std::optional<std::string> firmwareRefusal(const AdcResult& result);

// The message of a header that cannot be written, before the file's name and the cause.
inline constexpr const char* kFirmwareWriteFailed = "Не удается записать заголовок для прошивки ";

// Writes the header to `path` (UTF-8) whole or not at all through the one file writer. Throws FailureError
// of kind kFile naming the file and the cause when it cannot be written, of kind kMemory when the header
// does not fit in memory, RunCancelled within a few milliseconds of `cancel` being set while the header is
// made or written (the old file stays either way).
void writeFirmwareHeader(const std::string& path, const FirmwareHeaderRow& row,
                         const std::atomic<bool>* cancel = nullptr);

}  // namespace tarvelin
