// Rows of values as .csv or .xlsx.
#include "export/row_table.h"

#include "common/failure.h"
#include "common/file_writer.h"
#include "common/number_text.h"
#include "common/texts.h"
#include "export/table_file.h"
#include "export/xlsx_writer.h"

namespace tarvelin {
namespace {

// Writes rows of doubles as comma-separated text or as one worksheet. writeRowTable settles the
// format from the extension before anything is written, then has writeTableFile call the matching
// writer with the output file. Neither writer adds captions or pads short rows.
void writeCsv(OutputFile& out, const std::vector<std::vector<double>>& rows) {
  std::string text;
  for (const std::vector<double>& row : rows) {
    text.clear();
    for (size_t i = 0; i < row.size(); ++i) text += (i ? "," : "") + roundTripText(row[i]);
    text += "\r\n";
    if (!out.write(text)) return;
  }
}

void writeXlsx(OutputFile& out, const std::vector<std::vector<double>>& rows) {
  XlsxWriter book(out);
  book.addSheet("Sheet1");
  for (const std::vector<double>& row : rows) {
    // An empty row still takes a line number, so the rows after it keep their place, as the bare
    // CR LF does in the CSV.
    book.newLine();
    for (double value : row) book.number(value);
  }
  book.finish();
}

}  // namespace

void writeRowTable(const std::string& path, const std::vector<std::vector<double>>& rows,
                   const std::atomic<bool>* cancel) {
  const TableFormat format = tableFormatOf(path);
  if (format == TableFormat::kOther)
    throw FailureError(makeFailure(FailureKind::kFile, texts::kRowTableUnknownType + path));
  writeTableFile(
      path, texts::kRowTableWriteFailed,
      [&](OutputFile& out) { format == TableFormat::kCsv ? writeCsv(out, rows) : writeXlsx(out, rows); },
      cancel);
}

}  // namespace tarvelin
