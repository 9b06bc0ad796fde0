// Threshold tables in .csv by the en-US rules of our own reader, and in .xlsx through libxlsxwriter.
#include "export/threshold_table.h"

#include <xlsxwriter.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "common/failure.h"
#include "common/number_text.h"
#include "common/texts.h"
#include "export/table_file.h"

namespace tarvelin {

namespace {

namespace fs = std::filesystem;

// Lines of one .xlsx sheet: the format's limit.
constexpr int64_t kSheetLines = 1048576;

[[noreturn]] void fail(const std::string& description) {
  throw FailureError(makeFailure(FailureKind::kFile, description));
}

// One line of the table, numbers still numbers; the last connection of a row has no threshold or margin.
struct Line {
  int row;
  std::string conductors;
  double numbers[4];  // value, reading, lo, hi
  std::optional<double> threshold, margin;
};

template <typename Write>
void forEachLine(const std::vector<ThresholdTableRow>& rows, Write&& write) {
  for (const ThresholdTableRow& row : rows) {
    if (row.values.size() < 2) continue;
    const std::vector<ConnectionBand> bands = connectionBands(row.values, row.settings, row.shunt);
    for (size_t k = 0; k < bands.size(); ++k) {
      const ConnectionBand& band = bands[k];
      Line line{
          row.row, conductorNumbers(band.mask), {band.resistance, band.reading, band.lo, band.hi}, {}, {}};
      if (k + 1 < bands.size()) {
        line.threshold = (band.hi + bands[k + 1].lo) / 2;
        line.margin = bands[k + 1].lo - band.hi;
      }
      write(line);
    }
  }
}

const char* const kHeader[] = {texts::kTableRow,       texts::kTableConductors, texts::kTableResistance,
                               texts::kTableReading,   texts::kTableLow,        texts::kTableHigh,
                               texts::kTableThreshold, texts::kTableMargin};

std::string csvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos &&
      (text.empty() || (text.front() != ' ' && text.back() != ' ')))
    return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

bool writeCsv(const fs::path& temp, const std::vector<ThresholdTableRow>& rows) {
  std::ofstream out(temp, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  std::string text;
  for (size_t c = 0; c < std::size(kHeader); ++c) text += (c ? "," : "") + csvField(kHeader[c]);
  text += "\r\n";
  forEachLine(rows, [&](const Line& line) {
    text += std::to_string(line.row) + ',' + csvField(line.conductors);
    for (double v : line.numbers) text += ',' + roundTripText(v);
    text += ',' + (line.threshold ? roundTripText(*line.threshold) : std::string());
    text += ',' + (line.margin ? roundTripText(*line.margin) : std::string());
    text += "\r\n";
    if (text.size() >= (1 << 20)) {
      out.write(text.data(), static_cast<std::streamsize>(text.size()));
      text.clear();
    }
  });
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  return !out.fail();
}

bool writeXlsx(const fs::path& temp, const std::vector<ThresholdTableRow>& rows) {
  lxw_workbook* book = newXlsxWorkbook(temp);
  if (!book) return false;
  lxw_worksheet* sheet = nullptr;
  int sheets = 0;
  int64_t line = kSheetLines;
  bool ok = true;
  auto newSheet = [&] {
    const std::string name =
        sheets == 0 ? texts::kTableSheet : texts::kTableSheet + (" " + std::to_string(sheets + 1));
    ++sheets;
    sheet = workbook_add_worksheet(book, name.c_str());
    ok = ok && sheet != nullptr;
    line = 1;
    for (size_t c = 0; ok && c < std::size(kHeader); ++c)
      ok = worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), kHeader[c], nullptr) == LXW_NO_ERROR;
  };
  forEachLine(rows, [&](const Line& l) {
    if (!ok) return;
    if (line >= kSheetLines) newSheet();
    if (!ok) return;
    const auto r = static_cast<lxw_row_t>(line++);
    ok = worksheet_write_number(sheet, r, 0, l.row, nullptr) == LXW_NO_ERROR &&
         worksheet_write_string(sheet, r, 1, l.conductors.c_str(), nullptr) == LXW_NO_ERROR;
    for (int c = 0; ok && c < 4; ++c)
      ok = worksheet_write_number(sheet, r, static_cast<lxw_col_t>(2 + c), l.numbers[c], nullptr) ==
           LXW_NO_ERROR;
    if (ok && l.threshold) ok = worksheet_write_number(sheet, r, 6, *l.threshold, nullptr) == LXW_NO_ERROR;
    if (ok && l.margin) ok = worksheet_write_number(sheet, r, 7, *l.margin, nullptr) == LXW_NO_ERROR;
  });
  if (ok && sheets == 0) newSheet();
  const bool closed = workbook_close(book) == LXW_NO_ERROR;
  return ok && closed;
}

}  // namespace

std::string conductorNumbers(uint32_t mask) {
  std::string text;
  for (int b = 0; b < 32; ++b) {
    if (!(mask & (uint32_t{1} << b))) continue;
    if (!text.empty()) text += ' ';
    text += std::to_string(b + 1);
  }
  return text;
}

void writeThresholdTable(const std::string& path, const std::vector<ThresholdTableRow>& rows) {
  const TableFormat format = tableFormatOf(path);
  if (format == TableFormat::kOther) fail(texts::kTableUnknownType + path);
  const bool written = writeFileWhole(path, [&](const fs::path& temp) {
    return format == TableFormat::kCsv ? writeCsv(temp, rows) : writeXlsx(temp, rows);
  });
  if (!written) fail(texts::kTableWriteFailed + path);
}

}  // namespace tarvelin
