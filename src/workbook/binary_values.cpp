// RK numbers and error codes of the binary workbook formats.
#include "workbook/binary_values.h"

#include <cstring>

namespace tarvelin {

double rkValue(uint32_t rk) {
  double v;
  if (rk & 2) {
    // The signed shift drops the two flag bits and keeps the sign: 0xC0E7 gives 12345, and its low
    // bit then makes that 123.45.
    v = static_cast<double>(static_cast<int32_t>(rk) >> 2);
  } else {
    // The flag bits are masked off, so the low 34 bits of the double are zero.
    uint64_t bits = static_cast<uint64_t>(rk & 0xFFFFFFFCu) << 32;
    std::memcpy(&v, &bits, sizeof v);
  }
  return (rk & 1) ? v / 100 : v;
}

std::string errorText(uint8_t code) {
  switch (code) {
    case 0x00:
      return "#NULL!";
    case 0x07:
      return "#DIV/0!";
    case 0x0F:
      return "#VALUE!";
    case 0x17:
      return "#REF!";
    case 0x1D:
      return "#NAME?";
    case 0x24:
      return "#NUM!";
    case 0x2B:
      return "#GETTING_DATA";
    default:
      return "#N/A";
  }
}

}  // namespace tarvelin
