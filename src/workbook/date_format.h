// Whether a cell's number format shows a date or a time, as the spreadsheet application decides it.
#pragma once

#include <string_view>

namespace tarvelin {

// Built-in format ids 14-22 and 45-47 are dates or times.
bool isBuiltinDateFormat(int formatId);
// A custom format code is a date when, outside quoted text, escapes (\x, _x, *x) and [...] brackets, it holds
// one of d, m, y, h, s (any case); [h], [m], [mm], [s], [ss] (elapsed time) count too. "General" is no date.
bool isDateFormatCode(std::string_view code);

}  // namespace tarvelin
