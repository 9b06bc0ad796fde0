// The file-open part of the dialog object; placeholder until the window lands.
#include "dialogs/common_dialog.h"

#include <QFileDialog>
#include <QPrinter>

Class_Module_CommonDialog::Class_Module_CommonDialog() = default;
Class_Module_CommonDialog::~Class_Module_CommonDialog() = default;

short Class_Module_CommonDialog::ShowOpen(QWidget* form) {
  QString chosen = QFileDialog::getOpenFileName(form, DialogTitle, InitDir);
  if (chosen.isEmpty()) return -1;
  FileName = chosen;
  return 0;
}

QPrinter& Class_Module_CommonDialog::currentPrinter() {
  if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  return *printer_;
}
