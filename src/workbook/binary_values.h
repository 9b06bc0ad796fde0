// Values as the binary formats (.xls, .xlsb and the zip container) encode them: little-endian integers and
// reals, RK numbers and error codes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace tarvelin {

inline uint16_t le16(const unsigned char* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t le32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline double leDouble(const unsigned char* p) {
  uint64_t bits = le32(p) | (static_cast<uint64_t>(le32(p + 4)) << 32);
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// An RK number: 30 bits of either a signed integer or the high bits of a double, optionally divided by 100.
double rkValue(uint32_t rk);

// The text of an error code ("#DIV/0!"); unknown codes read as "#N/A".
std::string errorText(uint8_t code);

}  // namespace tarvelin
