// A field of the window whose text is no valid value, and the message that says why.
#pragma once

#include <QString>
#include <optional>

class QLineEdit;
class QWidget;

namespace tarvelin {

struct FieldProblem {
  QLineEdit* field;
  QString message;
};

// True when there is no problem; otherwise shows its message over `messageParent`, puts the focus into the
// field (when it is enabled) with its text selected, and returns false.
bool reportFieldProblem(const std::optional<FieldProblem>& problem, QWidget* messageParent);

}  // namespace tarvelin
