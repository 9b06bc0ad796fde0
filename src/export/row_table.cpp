// Rows of values as .csv or .xlsx.
#include "export/row_table.h"

#include <xlsxwriter.h>

#include <fstream>

#include "common/failure.h"
#include "common/number_text.h"
#include "common/texts.h"
#include "export/table_file.h"

namespace tarvelin {
namespace {

namespace fs = std::filesystem;

bool writeCsv(const fs::path& temp, const std::vector<std::vector<double>>& rows) {
  std::string text;
  for (const std::vector<double>& row : rows) {
    for (size_t i = 0; i < row.size(); ++i) text += (i ? "," : "") + roundTripText(row[i]);
    text += "\r\n";
  }
  std::ofstream out(temp, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  return !out.fail();
}

bool writeXlsx(const fs::path& temp, const std::vector<std::vector<double>>& rows) {
  lxw_workbook* book = newXlsxWorkbook(temp);
  if (!book) return false;
  lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
  bool ok = sheet != nullptr;
  for (size_t r = 0; ok && r < rows.size(); ++r)
    for (size_t c = 0; ok && c < rows[r].size(); ++c)
      ok = worksheet_write_number(sheet, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c), rows[r][c],
                                  nullptr) == LXW_NO_ERROR;
  const bool closed = workbook_close(book) == LXW_NO_ERROR;
  return ok && closed;
}

}  // namespace

void writeRowTable(const std::string& path, const std::vector<std::vector<double>>& rows) {
  const TableFormat format = tableFormatOf(path);
  if (format == TableFormat::kOther)
    throw FailureError(makeFailure(FailureKind::kFile, texts::kRowTableUnknownType + path));
  const bool written = writeFileWhole(path, [&](const fs::path& temp) {
    return format == TableFormat::kCsv ? writeCsv(temp, rows) : writeXlsx(temp, rows);
  });
  if (!written) throw FailureError(makeFailure(FailureKind::kFile, texts::kRowTableWriteFailed + path));
}

}  // namespace tarvelin
