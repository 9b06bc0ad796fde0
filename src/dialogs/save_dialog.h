// The file-save dialog of the files the program writes (threshold tables, charts), replaceable in tests.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

namespace tarvelin {

// Asks where to save: `filters` in Qt's form ("description (*.ext)"), the first one chosen at the start; the
// path gets the chosen filter's extension when the user typed none. Nothing when the user cancelled.
std::optional<QString> askSavePath(QWidget* parent, const QString& title, const QStringList& filters,
                                   const QString& folder);

// Takes the place of the dialog (tests); receives the title, the filters and the folder. An empty function
// restores the real dialog.
using SaveDialogHook = std::function<std::optional<QString>(const QString& title, const QStringList& filters,
                                                            const QString& folder)>;
void setSaveDialogHook(SaveDialogHook hook);

}  // namespace tarvelin
