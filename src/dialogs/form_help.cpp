// Placeholder help window: a plain text window until the real one lands.
#include "dialogs/form_help.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QStringList>

QString loadHelpText(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
  for (QString& line : lines) line = "     " + line;
  return lines.join("\r\n");
}

void showHelpWindow(QWidget* mainWindow, const QString& helpText, Class_Module_CommonDialog&) {
  auto* view = new QPlainTextEdit(helpText);
  view->setAttribute(Qt::WA_DeleteOnClose);
  view->setReadOnly(true);
  QObject::connect(view, &QObject::destroyed, mainWindow, [mainWindow] { mainWindow->setEnabled(true); });
  view->show();
}
