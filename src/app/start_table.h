// A table named on the command line (`tarvelin FILE`, a file manager's "open with"): checked as a file
// dropped on the window is.
#pragma once

#include <QString>
#include <functional>

class QPushButton;
class QWidget;

namespace tarvelin {

// When `path` names a table file that a drop would take, hands it to `checkTable` once `window` has started
// up: after its first activation (the table reader's probe and the first-start help), as soon as `check`
// could start a check (when the help window closes, on the first start). Anything else is not checked, and
// at that moment a message says which file could not be opened and why (not found, no right to read, not a
// file, not a table).
void checkTableAtStart(QWidget& window, const QPushButton& check,
                       std::function<void(const QString& path)> checkTable, const QString& path);

}  // namespace tarvelin
