// The separator of a .csv file and the value the spreadsheet application gives one of its fields.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "workbook/workbook.h"

namespace tarvelin {

// The field separator of a file that begins with `start` (its first 64 KiB, after a byte order mark), told
// by its lines outside quotes: ";" when some line holds a ";" and no "," that cannot be a decimal comma (one
// between two digits, at most one between two ";": "1000;2200,5;4700"), while no line without ";" holds such
// a "," — a table as a spreadsheet under Russian regional settings saves it; else ",", the application's
// built-in (en-US) rule. So a file without ";" outside quotes is always a "," file.
char csvSeparator(std::string_view start);

// The value of one field (quotes already removed) of a file whose fields `separator` separates: empty; a
// number, written in a "," file with "." (digits before it grouped in threes by ","), in a ";" file with ","
// (grouped by a blank or a no-break space), exponent form allowed in both; TRUE/FALSE; a date (m/d/yyyy, m/d,
// yyyy-mm-dd); else text.
CellValue csvCellValue(std::string_view field, char separator = ',');

}  // namespace tarvelin
