// The program's one dialog object: the file-open dialog, the print dialog and paper output.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class QWidget;
class QPrinter;

class Class_Module_CommonDialog {
 public:
  Class_Module_CommonDialog();
  ~Class_Module_CommonDialog();

  // File-open dialog.
  QString FileName;     // full path of the chosen file after ShowOpen returned 0
  QString DialogTitle;  // title of the dialog
  QString Filter;       // "description|pattern; pattern|description|pattern..." pairs
  QString InitDir;      // folder the dialog opens in
  QString Tag;          // free text for the caller

  // The name part of the file FileName names, or "" when no such file exists.
  QString FileTitle() const;

  // Shows the file-open dialog owned by `form`. 0 when the user chose a file, -1 when cancelled or failed.
  short ShowOpen(QWidget* form);

  // Shows the print dialog primed from the current printer; 0 confirmed (the choice becomes current for the
  // rest of the program run), -1 cancelled or failed.
  short iShowPrinter();
  // Prints `sText` on the current printer after iShowPrinter of `commonDialog` was confirmed.
  void vPrint_To_Paper(Class_Module_CommonDialog& commonDialog, const QString& sText);

  // The printer kept between prints (tests point it at a PDF file).
  QPrinter& currentPrinter();

 private:
  std::unique_ptr<QPrinter> printer_;
};
