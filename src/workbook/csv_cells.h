// The value the spreadsheet application gives one unquoted-or-unquoted .csv field.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "workbook/workbook.h"

namespace tarvelin {

// Empty, a number written with "." (exponent form and "," grouping in threes allowed), TRUE/FALSE, a date
// (m/d/yyyy, m/d, yyyy-mm-dd), else text.
CellValue csvCellValue(std::string_view field);

}  // namespace tarvelin
