// Threshold tables in .csv by the en-US rules of our own reader, and in .xlsx by our own workbook writer.
#include "export/threshold_table.h"

#include <optional>

#include "analysis/conductors.h"
#include "common/failure.h"
#include "common/file_writer.h"
#include "common/number_text.h"
#include "common/texts.h"
#include "export/table_file.h"
#include "export/xlsx_writer.h"

namespace tarvelin {

namespace {

// One line of the table, numbers still numbers; the last connection of a row has no threshold or margin.
struct Line {
  int row;
  std::string conductors;
  double numbers[4];  // value, reading, lo, hi
  std::optional<double> threshold, margin;
};

// Hands every line to `write`; stops early once the file has failed or is cancelled.
template <typename Write>
void forEachLine(OutputFile& out, const std::vector<ThresholdTableRow>& rows, Write&& write) {
  for (const ThresholdTableRow& row : rows) {
    if (out.failed() || out.cancelled()) return;
    if (row.values.size() < 2) continue;
    const std::vector<ConnectionBand> bands = connectionBands(row.values, row.settings, row.shunt);
    for (size_t k = 0; k < bands.size(); ++k) {
      const ConnectionBand& band = bands[k];
      Line line{row.row,
                conductorNumbersText(band.mask),
                {band.resistance, band.reading, band.lo, band.hi},
                {},
                {}};
      if (k + 1 < bands.size()) {
        line.threshold = (band.hi + bands[k + 1].lo) / 2;
        line.margin = bands[k + 1].lo - band.hi;
      }
      write(line);
      if (out.failed()) return;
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

void writeCsv(OutputFile& out, const std::vector<ThresholdTableRow>& rows) {
  std::string text;
  for (size_t c = 0; c < std::size(kHeader); ++c) text += (c ? "," : "") + csvField(kHeader[c]);
  text += "\r\n";
  out.write(text);
  forEachLine(out, rows, [&](const Line& line) {
    text.clear();
    text += std::to_string(line.row) + ',' + csvField(line.conductors);
    for (double v : line.numbers) text += ',' + roundTripText(v);
    text += ',' + (line.threshold ? roundTripText(*line.threshold) : std::string());
    text += ',' + (line.margin ? roundTripText(*line.margin) : std::string());
    text += "\r\n";
    out.write(text);
  });
}

void writeXlsx(OutputFile& out, const std::vector<ThresholdTableRow>& rows) {
  XlsxWriter book(out);
  int sheets = 0;
  auto newSheet = [&] {
    ++sheets;
    book.addSheet(sheets == 1 ? texts::kTableSheet : texts::kTableSheet + (" " + std::to_string(sheets)));
    book.newLine();
    for (const char* caption : kHeader) book.text(caption);
  };
  newSheet();
  forEachLine(out, rows, [&](const Line& l) {
    if (book.lines() >= XlsxWriter::kSheetLines) newSheet();
    book.newLine();
    book.number(l.row);
    book.text(l.conductors);
    for (double v : l.numbers) book.number(v);
    if (l.threshold)
      book.number(*l.threshold);
    else
      book.skipCell();
    if (l.margin) book.number(*l.margin);
  });
  book.finish();
}

}  // namespace

void writeThresholdTable(const std::string& path, const std::vector<ThresholdTableRow>& rows,
                         const std::atomic<bool>* cancel) {
  const TableFormat format = tableFormatOf(path);
  if (format == TableFormat::kOther)
    throw FailureError(makeFailure(FailureKind::kFile, texts::kTableUnknownType + path));
  writeTableFile(
      path, texts::kTableWriteFailed,
      [&](OutputFile& out) { format == TableFormat::kCsv ? writeCsv(out, rows) : writeXlsx(out, rows); },
      cancel);
}

}  // namespace tarvelin
