// What every table the program writes shares: the format chosen by the file's extension, the file written
// whole or not at all, and the .xlsx workbook opened for streaming.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

struct lxw_workbook;

namespace tarvelin {

enum class TableFormat { kCsv, kXlsx, kOther };

// ".csv" or ".xlsx" in any case; anything else is kOther.
TableFormat tableFormatOf(const std::string& path);

// Has `write` fill a temporary file of a fresh name beside `path`, then gives it the name `path`, so that
// an interrupted or failed write leaves the old file or nothing, never a part. False (and no temporary file
// left) when `write` returns false or the rename fails.
bool writeFileWhole(const std::string& path, const std::function<bool(const std::filesystem::path&)>& write);

// A new .xlsx workbook at `file` in constant-memory mode, its scratch files in the same folder; nullptr when
// it cannot be created. workbook_close() writes and frees it.
lxw_workbook* newXlsxWorkbook(const std::filesystem::path& file);

}  // namespace tarvelin
