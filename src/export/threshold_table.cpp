// Threshold tables in .csv by the en-US rules of our own reader, and in .xlsx by our own workbook writer.
#include "export/threshold_table.h"

#include <cmath>
#include <optional>

#include "analysis/conductors.h"
#include "common/failure.h"
#include "common/file_writer.h"
#include "common/number_text.h"
#include "common/texts.h"
#include "export/stoppable_work.h"
#include "export/table_file.h"
#include "export/xlsx_writer.h"

namespace tarvelin {

namespace {

// One line of the table, numbers still numbers; the last state of a row has no threshold or margin, the
// open state no resistance.
struct Line {
  int row;
  std::string conductors;
  std::optional<double> resistance;
  double numbers[3];  // reading, lo, hi
  std::optional<double> threshold, margin;
  bool codes = false;  // the next three are set (a row of the ADC)
  uint32_t codeLo = 0, codeHi = 0;
  std::optional<uint32_t> codeThreshold;
};

// The lines of a row of the ADC: its states at the shunt with their codes, the volts those codes stand for
// at the nominal reference (x Vref / 2^N), the nominal reading U Rs / (Rs + Rc).
// Rows of this many values or more are ordered on a thread of their own, which a cancel need not wait for:
// 2^18 states take a few milliseconds to order, 2^26 seconds.
constexpr size_t kStoppableRow = 18;

// `order()`, the states of `row` in ascending reading; for a long row stopped by a cancel of `out`.
template <typename Order>
auto orderedStates(OutputFile& out, const ThresholdTableRow& row, Order order) {
  if (row.values.size() < kStoppableRow) return order();
  return finishUnlessStopped<decltype(order())>(std::move(order), [&out] { return out.cancelled(); });
}

template <typename Write>
void adcLines(OutputFile& out, const ThresholdTableRow& row, Write& write) {
  const AdcCodes codes = orderedStates(
      out, row, [values = row.values, settings = row.settings, adc = *row.adc, shunt = row.shunt] {
        return adcCodes(values, settings, adc, shunt);
      });
  const double reference = row.adc->reference.value_or(row.settings.supplyVoltage);
  const double volts = reference / std::ldexp(1.0, row.adc->bits);
  for (size_t k = 0; k < codes.bands.size(); ++k) {
    const AdcBand& band = codes.bands[k];
    const bool open = band.mask == 0;
    Line line{row.row,
              open ? std::string(texts::kTableOpenState) : conductorNumbersText(band.mask),
              open ? std::nullopt : std::optional<double>(band.resistance),
              {open ? 0 : row.settings.supplyVoltage * row.shunt / (row.shunt + band.resistance),
               band.xLo * volts, band.xHi * volts},
              {},
              {},
              true,
              band.codeLo,
              band.codeHi,
              {}};
    if (k + 1 < codes.bands.size()) {
      line.threshold = (band.xHi + codes.bands[k + 1].xLo) / 2 * volts;
      line.margin = (codes.bands[k + 1].xLo - band.xHi) * volts;
      line.codeThreshold = codes.thresholds[k];
    }
    write(line, row);
    if (out.failed()) return;
  }
}

// Hands every line to `write` with its row; stops early once the file has failed or is cancelled.
template <typename Write>
void forEachLine(OutputFile& out, const std::vector<ThresholdTableRow>& rows, Write&& write) {
  for (const ThresholdTableRow& row : rows) {
    if (out.failed() || out.cancelled()) return;
    if (row.values.size() < 2) continue;
    if (row.adc) {
      adcLines(out, row, write);
      if (out.failed()) return;
      continue;
    }
    const std::vector<ConnectionBand> bands =
        orderedStates(out, row, [values = row.values, settings = row.settings, shunt = row.shunt] {
          return connectionBands(values, settings, shunt);
        });
    for (size_t k = 0; k < bands.size(); ++k) {
      const ConnectionBand& band = bands[k];
      Line line{row.row,
                conductorNumbersText(band.mask),
                band.resistance,
                {band.reading, band.lo, band.hi},
                {},
                {},
                false,
                0,
                0,
                {}};
      if (k + 1 < bands.size()) {
        line.threshold = (band.hi + bands[k + 1].lo) / 2;
        line.margin = bands[k + 1].lo - band.hi;
      }
      write(line, row);
      if (out.failed()) return;
    }
  }
}

// Whether the table holds rows of the ADC: it then has the code columns and the settings sheet.
bool withCodes(const std::vector<ThresholdTableRow>& rows) {
  // One such row is enough: the code columns then run through the whole table, and lines without
  // codes leave them blank.
  for (const ThresholdTableRow& row : rows)
    if (row.adc) return true;
  return false;
}

// Whether a row was computed with the tester's path: a path resistance or a temperature drift.
bool withPath(const ThresholdTableRow& row) {
  return row.settings.pathGiven();
}
bool withPath(const std::vector<ThresholdTableRow>& rows) {
  for (const ThresholdTableRow& row : rows)
    if (row.values.size() >= 2 && withPath(row)) return true;
  return false;
}

// The columns of the tester's path, after every other column, in a table with rows that take it.
const char* const kPathHeader[] = {texts::kTablePathMin,        texts::kTablePathMax,
                                   texts::kTableTempco,         texts::kTableShuntTempco,
                                   texts::kTableTemperatureMin, texts::kTableTemperatureMax};
std::vector<double> pathValues(const ToleranceSettings& t) {
  return {t.pathMin, t.pathMax, t.tempco, t.shuntTempco, t.temperatureMin, t.temperatureMax};
}

// This is the column order that writeCsv and writeXlsx each follow by hand, with the captions of
// kCodeHeader after it. A column added or moved here has to change in both writers too.
const char* const kHeader[] = {texts::kTableRow,       texts::kTableConductors, texts::kTableResistance,
                               texts::kTableReading,   texts::kTableLow,        texts::kTableHigh,
                               texts::kTableThreshold, texts::kTableMargin};
const char* const kCodeHeader[] = {texts::kTableCodeLow, texts::kTableCodeHigh, texts::kTableCodeThreshold};

// Quotes a field that holds a comma, a quote or a line break, or that begins or ends with a space,
// and doubles the quotes inside: a"b becomes "a""b". Other text, the empty one included, passes
// unchanged.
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

// A missing value becomes an empty field between its commas, which keeps it apart from a real 0.
std::string optionalText(const std::optional<double>& value) {
  return value ? roundTripText(*value) : std::string();
}

void writeCsv(OutputFile& out, const std::vector<ThresholdTableRow>& rows) {
  const bool codes = withCodes(rows);
  const bool path = withPath(rows);
  std::string text;
  for (size_t c = 0; c < std::size(kHeader); ++c) text += (c ? "," : "") + csvField(kHeader[c]);
  if (codes)
    for (const char* caption : kCodeHeader) text += "," + csvField(caption);
  if (path)
    for (const char* caption : kPathHeader) text += "," + csvField(caption);
  text += "\r\n";
  out.write(text);
  forEachLine(out, rows, [&](const Line& line, const ThresholdTableRow& row) {
    text.clear();
    text += std::to_string(line.row) + ',' + csvField(line.conductors) + ',' + optionalText(line.resistance);
    for (double v : line.numbers) text += ',' + roundTripText(v);
    text += ',' + optionalText(line.threshold);
    text += ',' + optionalText(line.margin);
    if (codes) {
      if (line.codes)
        text += ',' + std::to_string(line.codeLo) + ',' + std::to_string(line.codeHi) + ',' +
                (line.codeThreshold ? std::to_string(*line.codeThreshold) : std::string());
      else
        text += ",,,";
    }
    if (path)
      for (double v : pathValues(row.settings)) text += ',' + roundTripText(v);
    text += "\r\n";
    out.write(text);
  });
}

// The settings sheet: one line per row of the ADC with its shunt and every setting it was computed for; with
// `path`, of every row, the ADC's cells empty for rows of volts, and the tester's path after them.
void settingsSheet(XlsxWriter& book, const std::vector<ThresholdTableRow>& rows, bool path) {
  book.addSheet(texts::kTableSettingsSheet);
  book.newLine();
  for (const char* caption :
       {texts::kTableRow, texts::kTableShunt, texts::kTableShuntSeries, texts::kTableSupply,
        texts::kTableResistorTolerance, texts::kTableShuntTolerance, texts::kTableSupplyTolerance,
        texts::kTableAdcBits, texts::kTableAdcReference, texts::kTableAdcReferenceTolerance,
        texts::kTableAdcError, texts::kTableAdcGainError})
    book.text(caption);
  if (path)
    for (const char* caption : kPathHeader) book.text(caption);
  for (const ThresholdTableRow& row : rows) {
    if ((!row.adc && !path) || row.values.size() < 2) continue;
    if (book.lines() >= XlsxWriter::kSheetLines) return;
    book.newLine();
    book.number(row.row);
    book.number(row.shunt);
    if (row.shuntSeries)
      book.text(*row.shuntSeries);
    else
      book.skipCell();
    book.number(row.settings.supplyVoltage);
    book.number(row.settings.resistorTolerance * 100);
    book.number(row.settings.shuntTolerance * 100);
    book.number(row.settings.supplyTolerance * 100);
    if (!row.adc) {
      for (int cell = 0; cell < 5; ++cell) book.skipCell();
      for (double v : pathValues(row.settings)) book.number(v);
      continue;
    }
    book.number(row.adc->bits);
    if (row.adc->reference)
      book.number(*row.adc->reference);
    else
      book.text(texts::kTableAdcReferenceSupply);
    book.number(row.adc->referenceTolerance * 100);
    book.number(row.adc->error);
    book.number(row.adc->gainError * 100);
    if (path)
      for (double v : pathValues(row.settings)) book.number(v);
  }
}

void writeXlsx(OutputFile& out, const std::vector<ThresholdTableRow>& rows) {
  const bool codes = withCodes(rows);
  XlsxWriter book(out);
  int sheets = 0;
  auto newSheet = [&] {
    ++sheets;
    book.addSheet(sheets == 1 ? texts::kTableSheet : texts::kTableSheet + (" " + std::to_string(sheets)));
    book.newLine();
    for (const char* caption : kHeader) book.text(caption);
    if (codes)
      for (const char* caption : kCodeHeader) book.text(caption);
  };
  newSheet();
  forEachLine(out, rows, [&](const Line& l, const ThresholdTableRow&) {
    if (book.lines() >= XlsxWriter::kSheetLines) newSheet();
    book.newLine();
    book.number(l.row);
    book.text(l.conductors);
    if (l.resistance)
      book.number(*l.resistance);
    else
      book.skipCell();
    for (double v : l.numbers) book.number(v);
    if (l.threshold)
      book.number(*l.threshold);
    else
      book.skipCell();
    if (l.margin)
      book.number(*l.margin);
    else if (l.codes)
      book.skipCell();
    if (l.codes) {
      book.number(l.codeLo);
      book.number(l.codeHi);
      if (l.codeThreshold) book.number(*l.codeThreshold);
    }
  });
  const bool path = withPath(rows);
  if ((codes || path) && !out.failed() && !out.cancelled()) settingsSheet(book, rows, path);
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
