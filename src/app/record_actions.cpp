// Saving a record's thresholds, firmware header or report.
#include "app/record_actions.h"

#include <QApplication>
#include <optional>

#include "app/window_controls.h"
#include "app/window_texts.h"
#include "dialogs/message_box.h"
#include "dialogs/save_dialog.h"
#include "report/design_report.h"

namespace tarvelin {

namespace {

namespace wt = window_texts;

// Statement numbers of the writes, for the failure message.
constexpr int kStatementWriteTable = 3;
constexpr int kStatementWriteReport = 4;
constexpr int kStatementWriteHeader = 5;

// Asks for the file and writes it; a failure names the action's procedure and `statement`.
void saveAs(const RecordAction& action, const QString& title, const QStringList& filters, int statement,
            const std::function<void(const std::string& path)>& write) {
  const std::optional<QString> path = askSavePath(action.parent, title, filters, action.folder);
  if (!path) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  std::optional<Failure> failure;
  try {
    write(path->toStdString());
  } catch (const FailureError& e) {
    failure = e.failure();
  }
  QApplication::restoreOverrideCursor();
  if (failure) {
    failure->line = statement;
    showFailure(action.parent, action.procedure, *failure);
  }
}

}  // namespace

void saveThresholdTable(const RecordAction& action, const std::vector<ThresholdTableRow>& rows) {
  saveAs(action, fromUtf8(wt::kSaveThresholdsTitle), {fromUtf8(wt::kFilterCsv), fromUtf8(wt::kFilterXlsx)},
         kStatementWriteTable, [&](const std::string& path) { writeThresholdTable(path, rows); });
}

void saveFirmwareHeader(const RecordAction& action, const FirmwareHeaderRow& row) {
  std::optional<std::string> notice;
  saveAs(
      action, fromUtf8(wt::kSaveFirmwareTitle), {fromUtf8(wt::kFilterHeader)}, kStatementWriteHeader,
      [&](const std::string& path) { notice = firmwareSizeNotice(writeFirmwareHeader(path, row).bytes()); });
  if (notice) showMessage(action.parent, QString::fromStdString(*notice), action.title);
}

void saveDesignReport(const RecordAction& action, const std::function<RowRecord()>& record,
                      const RunSettings& settings, const QString& file) {
  const std::string source = file.isEmpty() ? std::string(wt::kReportNoFile) : file.toStdString();
  saveAs(action, fromUtf8(wt::kSaveReportTitle), {fromUtf8(wt::kFilterPdf)}, kStatementWriteReport,
         [&](const std::string& path) {
           writeDesignReport(path, record(), settings, {source, reportDate()});
         });
}

}  // namespace tarvelin
