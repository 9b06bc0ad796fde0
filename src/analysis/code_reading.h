// How the firmware reads an ADC code: by the thresholds alone, or checked against the band of codes of the
// state the thresholds name, so that a code no healthy tester gives reads no state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "analysis/adc_codes.h"

namespace tarvelin {

// The index in codes.bands of the state the thresholds give `code`: the number of thresholds at most
// `code`, as the header's decoder finds it.
size_t thresholdState(const AdcCodes& codes, uint32_t code);

// The state the checked decoder gives `code`: thresholdState's when `code` lies within that state's band
// [codeLo, codeHi]; none otherwise (the header's NO_STATE). Where bands overlap (a row written on request)
// the thresholds still pick the state, and the band only confirms it.
std::optional<size_t> checkedState(const AdcCodes& codes, uint32_t code);

}  // namespace tarvelin
