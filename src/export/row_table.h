// Rows of resistor values written as a table the program reads back: one row per line from column A.
#pragma once

#include <atomic>
#include <string>
#include <vector>

namespace tarvelin {

// Writes `rows` to `path`, by its extension: ".csv" under the en-US rules the table reader follows (","
// between values, CR LF) or ".xlsx" (numbers as numbers); in both, "." in numbers and the shortest digits
// that read back to the same double. The file is written whole or not at all. Throws FailureError (kFile)
// with a Russian description naming the file and the cause when it cannot be written or the extension is
// neither, and RunCancelled when `cancel` is set while it is written.
void writeRowTable(const std::string& path, const std::vector<std::vector<double>>& rows,
                   const std::atomic<bool>* cancel = nullptr);

}  // namespace tarvelin
