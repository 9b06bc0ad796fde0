// The start of every running minimum of the analyses: larger than any figure a row can give.
#pragma once

namespace tarvelin {

inline constexpr double kRunningMinimumStart = 999999999999999.0;

}  // namespace tarvelin
