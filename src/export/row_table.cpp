// Rows of values as .csv or .xlsx (libxlsxwriter, constant-memory mode), written beside and renamed.
#include "export/row_table.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <random>

#include "common/failure.h"

namespace tarvelin {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void cannotWrite(const std::string& path) {
  throw FailureError(makeFailure(FailureKind::kFile, "Не удается записать файл " + path));
}

bool endsWithXlsx(const std::string& path) {
  if (path.size() < 5) return false;
  std::string tail = path.substr(path.size() - 5);
  std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
  return tail == ".xlsx";
}

void writeCsv(const fs::path& temp, const std::vector<std::vector<double>>& rows) {
  std::string text;
  for (const std::vector<double>& row : rows) {
    for (size_t i = 0; i < row.size(); ++i) {
      if (i > 0) text += ',';
      text += shortestText(row[i]);
    }
    text += "\r\n";
  }
  std::ofstream out(temp, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  if (!out) throw std::runtime_error("write");
}

void writeXlsx(const fs::path& temp, const std::vector<std::vector<double>>& rows) {
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  lxw_workbook* workbook = workbook_new_opt(temp.string().c_str(), &options);
  if (!workbook) throw std::runtime_error("open");
  lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
  bool written = sheet != nullptr;
  for (size_t r = 0; written && r < rows.size(); ++r)
    for (size_t c = 0; written && c < rows[r].size(); ++c)
      written = worksheet_write_number(sheet, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c),
                                       rows[r][c], nullptr) == LXW_NO_ERROR;
  // workbook_close frees the workbook whatever it returns.
  if (workbook_close(workbook) != LXW_NO_ERROR || !written) throw std::runtime_error("close");
}

}  // namespace

std::string shortestText(double value) {
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, ec == std::errc() ? end : buffer);
}

void writeRowTable(const std::string& path, const std::vector<std::vector<double>>& rows) {
  std::error_code error;
  fs::path target = fs::u8path(path);
  fs::path temp = target;
  temp += fs::u8path(".~" + std::to_string(std::random_device{}()) + ".tmp");
  try {
    if (endsWithXlsx(path))
      writeXlsx(temp, rows);
    else
      writeCsv(temp, rows);
  } catch (const std::exception&) {
    fs::remove(temp, error);
    cannotWrite(path);
  }
  fs::rename(temp, target, error);
  if (error) {
    fs::remove(temp, error);
    cannotWrite(path);
  }
}

}  // namespace tarvelin
