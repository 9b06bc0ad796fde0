// The result list as a text file and on paper.
#include "app/result_list_output.h"

#include <QApplication>

#include "app/result_lines_model.h"
#include "app/window_controls.h"
#include "app/window_texts.h"
#include "common/file_writer.h"
#include "dialogs/common_dialog.h"
#include "dialogs/message_box.h"
#include "dialogs/save_dialog.h"

namespace tarvelin {

namespace wt = window_texts;

std::string writeResultLines(const ResultLinesModel& lines, const std::string& path) {
  const WriteOutcome outcome = writeFileWhole(path, [&](OutputFile& file) {
    // Asking failed() before each line keeps a list of millions of lines from being walked on
    // after a write has gone wrong.
    for (int i = 0; i < lines.count() && !file.failed(); ++i) {
      file.write(lines.line(i));
      // Written after every line, the last included, so an empty list gives no bytes and two lines
      // give two LFs.
      file.write(std::string_view("\n", 1));
    }
  });
  return outcome.ok() ? std::string() : writeFailureMessage(wt::kResultsNotWritten, path, outcome);
}

void saveResultLines(QWidget* parent, const ResultLinesModel& lines, const QString& folder) {
  const std::optional<QString> path =
      askSavePath(parent, fromUtf8(wt::kSaveResultsTitle), {fromUtf8(wt::kFilterText)}, folder);
  if (!path) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const std::string problem = writeResultLines(lines, path->toStdString());
  // Restored before the message, which waits for the user and would otherwise stand under the wait
  // cursor.
  QApplication::restoreOverrideCursor();
  if (!problem.empty()) showMessage(parent, QString::fromStdString(problem), {}, MessageIcon::kError);
}

void printResultLines(Class_Module_CommonDialog& dialog, const ResultLinesModel& lines) {
  // Paper output breaks lines at CR LF, as the help text is printed.
  QByteArray text = lines.joined('\n');
  // joined() puts LF between the lines and none after the last, so two lines come out with one CR
  // LF between them.
  dialog.vPrint_To_Paper(dialog, QString::fromUtf8(text).replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
}

}  // namespace tarvelin
