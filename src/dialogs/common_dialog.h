// The program's one dialog object: the file-open dialog, the print dialog and paper output.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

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

  // Takes the place of the system's file-open dialog when set (tests): receives the title, the filters in
  // Qt's form ("description (pattern pattern)") and the initial folder; returns the chosen path, or nothing
  // when the user cancelled.
  std::function<std::optional<QString>(const QString& title, const QStringList& filters,
                                       const QString& initDir)>
      openFileHook;

  // Shows the file-open dialog owned by `form`. 0 when the user chose a file, -1 when cancelled or failed.
  short ShowOpen(QWidget* form);

  // Takes the place of the system's print dialog when set (tests): receives a printer primed from the current
  // one, may change it as the user would in the dialog, and returns true for OK, false for Cancel.
  std::function<bool(QPrinter& choice)> printDialogHook;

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
