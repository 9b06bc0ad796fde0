// Rows of resistor values written as a table the program reads back: one row per line from column A.
#pragma once

#include <string>
#include <vector>

namespace tarvelin {

// Writes `rows` to `path`, by its extension: ".csv" under the en-US rules the table reader follows (","
// between values, "." in numbers, the shortest digits that read back to the same double, CR LF) or ".xlsx"
// (numbers as numbers, 16 significant digits, the writer's limit, exact for every standard value). The file
// is written whole or not at all. Throws FailureError (kFile) with a Russian description naming the file
// when it cannot be written or the extension is neither.
void writeRowTable(const std::string& path, const std::vector<std::vector<double>>& rows);

}  // namespace tarvelin
