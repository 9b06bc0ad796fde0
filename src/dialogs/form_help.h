// The help window: the help text, read-only, with a print button.
#pragma once

#include <QString>

class QWidget;
class Class_Module_CommonDialog;

// The help text of a help file: each line prefixed by five blanks, lines joined by CR LF; the empty text when
// the file cannot be read. UTF-8 where valid, else the system's 8-bit code page.
QString loadHelpText(const QString& path);

// Shows the help window over `mainWindow` (which the caller has disabled); closing the help window re-enables
// and focuses `mainWindow`. At most one help window exists; a second call raises it.
void showHelpWindow(QWidget* mainWindow, const QString& helpText, Class_Module_CommonDialog& dialog);
