// The system's modal dialogs behind the program's message boxes, its file-open dialog and its print dialog.
// The program always shows the system's own; tests put stand-ins in their place through
// dialogs/system_dialogs_testing.h.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "dialogs/message_box.h"

class QPrinter;
class QWidget;

namespace tarvelin {

class SystemDialogs {
 public:
  virtual ~SystemDialogs() = default;

  // A modal box owned by `parent` with `text`, `icon` and an OK button, titled `title`.
  virtual void showMessage(QWidget* parent, const QString& title, const QString& text, MessageIcon icon) = 0;
  // The file-open dialog, modal for the whole program and without an owner window. `filters` are in Qt's form
  // ("description (pattern pattern)"). The chosen path, or nothing when the user cancelled.
  virtual std::optional<QString> chooseFile(const QString& title, const QStringList& filters,
                                            const QString& initDir) = 0;
  // The print dialog over `choice`, a printer primed from the current one, which it changes as the user does.
  // True for OK, false for Cancel.
  virtual bool choosePrinter(QPrinter& choice) = 0;
};

// The dialogs the program shows: the system's own unless a test put others in their place.
SystemDialogs& systemDialogs();

}  // namespace tarvelin
