// The two readings of a code, as the firmware header's decoders make them.
#include "analysis/code_reading.h"

#include <algorithm>

namespace tarvelin {

size_t thresholdState(const AdcCodes& codes, uint32_t code) {
  return static_cast<size_t>(std::upper_bound(codes.thresholds.begin(), codes.thresholds.end(), code) -
                             codes.thresholds.begin());
}

std::optional<size_t> checkedState(const AdcCodes& codes, uint32_t code) {
  const size_t state = thresholdState(codes, code);
  const AdcBand& band = codes.bands[state];
  if (code < band.codeLo || code > band.codeHi) return std::nullopt;
  return state;
}

}  // namespace tarvelin
