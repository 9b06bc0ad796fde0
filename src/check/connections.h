// Connection masks as text, and the limit of a row's length.
#pragma once

#include <cstdint>
#include <string>

namespace tarvelin {

// Binary digits of a whole number, lowest first, each preceded by one blank (" 1 0 1" for 5); "0" for 0 or
// less. The argument is rounded half to even before each digit is taken.
std::string sDec_To_Bin(double dDecVal);

// Rows of this many values or more overflow the signed 32-bit connection index.
inline constexpr int kOverflowRowLength = 32;

}  // namespace tarvelin
