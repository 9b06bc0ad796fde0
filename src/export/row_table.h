// Rows of resistor values written as a table the program reads back: one row per line from column A.
#pragma once

#include <string>
#include <vector>

namespace tarvelin {

// Writes `rows` to `path`: an .xlsx workbook when the name ends in ".xlsx" (any case), otherwise a .csv
// text under the en-US rules the table reader follows ("," between values, "." in numbers, CR LF). A .csv
// holds the shortest digits that read back to the same double; an .xlsx holds 16 significant digits (the
// writer library's), exact for every standard value. The file is written whole
// or not at all: a file beside it takes the target's name when complete. Throws FailureError (kFile) with a
// Russian description naming the file when it cannot be written.
void writeRowTable(const std::string& path, const std::vector<std::vector<double>>& rows);

// The shortest digits that read back to `value` exactly, with "." ("0.1", "4700", "1e+21").
std::string shortestText(double value);

}  // namespace tarvelin
