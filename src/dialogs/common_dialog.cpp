// The file-open part of the dialog object: the "|" filter list, the initial folder and the 255-character
// name.
#include "dialogs/common_dialog.h"

#include <QFileInfo>
#include <QPrinter>
#include <QWidget>
#include <optional>

#include "dialogs/system_dialogs.h"

namespace {

// Longest full path the dialog returns: its name buffer holds 255 characters and the terminating NUL.
constexpr int kMaxFileName = 255;

// "description|pattern; pattern|..." as Qt's filters "description (pattern pattern)". A description without
// a pattern list after it is dropped, as the system dialog ignores an unpaired entry.
QStringList qtFilters(const QString& filter) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList filters;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns;
    for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'))) {
      QString trimmed = pattern.trimmed();
      if (!trimmed.isEmpty()) patterns << trimmed;
    }
    if (parts[i].isEmpty() && patterns.isEmpty()) continue;
    filters << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return filters;
}

// Blanks removed from both ends, then every NUL.
QString cleanedName(const QString& name) {
  int begin = 0;
  int end = name.size();
  while (begin < end && name[begin] == QLatin1Char(' ')) ++begin;
  while (end > begin && name[end - 1] == QLatin1Char(' ')) --end;
  QString cleaned = name.mid(begin, end - begin);
  cleaned.remove(QChar(u'\0'));
  return cleaned;
}

}  // namespace

Class_Module_CommonDialog::Class_Module_CommonDialog() = default;
Class_Module_CommonDialog::~Class_Module_CommonDialog() = default;

QString Class_Module_CommonDialog::FileTitle() const {
  QFileInfo info(FileName);
  return info.exists() ? info.fileName() : QString();
}

short Class_Module_CommonDialog::ShowOpen(QWidget* form) {
  // The owner takes no input while the dialog is open; the dialog itself has no owner window.
  QWidget* focused = form ? form->focusWidget() : nullptr;
  if (form) form->setEnabled(false);
  const QStringList filters = qtFilters(Filter);
  FileName = QString(kMaxFileName, QLatin1Char(' '));

  const std::optional<QString> chosen = tarvelin::systemDialogs().chooseFile(DialogTitle, filters, InitDir);

  short result = -1;
  if (chosen) {
    QString name = cleanedName(*chosen);
    if (!name.isEmpty() && name.size() <= kMaxFileName) {
      FileName = name;
      result = 0;
    }
  }
  if (form) {
    form->setEnabled(true);
    form->activateWindow();
    if (focused) {
      focused->setFocus();
    } else {
      form->setFocus();
    }
  }
  return result;
}

QPrinter& Class_Module_CommonDialog::currentPrinter() {
  if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  return *printer_;
}
