// Whether a cell's number format shows a date or a time, as the spreadsheet application decides it.
#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "workbook/workbook.h"

namespace tarvelin {

// Built-in format ids 14-22 and 45-47 are dates or times.
bool isBuiltinDateFormat(int formatId);
// A custom format code is a date when, outside quoted text, escapes (\x, _x, *x) and [...] brackets, it holds
// one of d, m, y, h, s (any case); [h], [m], [mm], [s], [ss] (elapsed time) count too. "General" is no date.
bool isDateFormatCode(std::string_view code);

// Per cell style (in the book's order), whether it shows numbers as dates: its format id looked up among the
// book's own formats (id, shows a date; the first of an id counts), else among the built-in ones.
std::vector<bool> dateStyleTable(const std::vector<std::pair<int, bool>>& formats,
                                 const std::vector<int>& styleFormatIds);

// The value of a number cell: a date (as a 1900-system serial) when its style shows dates and the number lies
// in the date range, else the number.
CellValue styledNumber(double v, bool dateStyle, bool date1904);

}  // namespace tarvelin
