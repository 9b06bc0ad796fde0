// The file-save dialog.
#include "dialogs/save_dialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

namespace tarvelin {

namespace {
// The hook is empty until a test sets one, and an empty hook means the real dialog.
SaveDialogHook& hook() {
  static SaveDialogHook instance;
  return instance;
}
}  // namespace

std::optional<QString> askSavePath(QWidget* parent, const QString& title, const QStringList& filters,
                                   const QString& folder) {
  // The hook's answer is returned as it is: no extension is added to it.
  if (hook()) return hook()(title, filters, folder);
  QString chosenFilter = filters.value(0);
  QString path =
      QFileDialog::getSaveFileName(parent, title, folder, filters.join(QStringLiteral(";;")), &chosenFilter);
  if (path.isEmpty()) return std::nullopt;
  // A name typed with some other suffix is kept, whatever filter was chosen.
  if (QFileInfo(path).suffix().isEmpty()) {
    // "Книга Excel (*.xlsx)" gives ".xlsx".
    QRegularExpressionMatch match = QRegularExpression(QStringLiteral("\\*(\\.\\w+)")).match(chosenFilter);
    // A filter such as "(*.*)" has no match and leaves the path without an extension; with several
    // patterns the first one counts.
    if (match.hasMatch()) path += match.captured(1);
  }
  return path;
}

void setSaveDialogHook(SaveDialogHook h) {
  hook() = std::move(h);
}

}  // namespace tarvelin
