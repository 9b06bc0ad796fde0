// The system's own message box, file-open dialog and print dialog, and what stands in their place.
#include "dialogs/system_dialogs.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

#include "dialogs/system_dialogs_testing.h"

namespace tarvelin {

namespace {

class RealDialogs : public SystemDialogs {
 public:
  void showMessage(QWidget* parent, const QString& title, const QString& text, MessageIcon icon) override {
    QMessageBox box(icon == MessageIcon::kError ? QMessageBox::Critical : QMessageBox::NoIcon, title, text,
                    QMessageBox::Ok, parent);
    box.exec();
  }

  std::optional<QString> chooseFile(const QString& title, const QStringList& filters,
                                    const QString& initDir) override {
    QFileDialog dialog(nullptr, title, initDir);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // A typed name of a file that does not exist is returned as chosen; opening it reports the failure.
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
      return dialog.selectedFiles().front();
    return std::nullopt;
  }

  bool choosePrinter(QPrinter& choice) override {
    // No owner window: the dialog blocks the program's windows while it is open, it disables none of them.
    QPrintDialog dialog(&choice, nullptr);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);  // every page is printed
    return dialog.exec() == QDialog::Accepted;
  }
};

SystemDialogs*& replacement() {
  static SystemDialogs* instance = nullptr;
  return instance;
}

}  // namespace

SystemDialogs& realSystemDialogs() {
  static RealDialogs instance;
  return instance;
}

SystemDialogs& systemDialogs() {
  return replacement() ? *replacement() : realSystemDialogs();
}

SystemDialogs* replaceSystemDialogs(SystemDialogs* dialogs) {
  SystemDialogs* before = replacement();
  replacement() = dialogs;
  return before;
}

}  // namespace tarvelin
