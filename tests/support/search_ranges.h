// Boundary values of the series search's time budget, fed alike to the window's search dialog and to the
// checker's --seconds: both must take and refuse the same ones.
#pragma once

namespace tarvelin {

struct SearchSecondsCase {
  const char* text;  // written without a decimal separator, which the two read by their own rules
  bool taken;
};

inline constexpr SearchSecondsCase kSearchSecondsCases[] = {
    {"0", false}, {"-1", false}, {"1e-3", true}, {"1000000", true}, {"1000001", false}, {"15e8", false},
};

}  // namespace tarvelin
