// Values as the binary workbook formats (.xls and .xlsb) encode them alike.
#pragma once

#include <cstdint>
#include <string>

namespace tarvelin {

// An RK number: 30 bits of either a signed integer or the high bits of a double, optionally divided by 100.
double rkValue(uint32_t rk);

// The text of an error code ("#DIV/0!"); unknown codes read as "#N/A".
std::string errorText(uint8_t code);

}  // namespace tarvelin
