/*
 * Tells the user why a field's text was refused, then selects that text so that typing replaces it
 * at once.
 */
#include "app/field_problem.h"

#include <QLineEdit>

#include "dialogs/message_box.h"

namespace tarvelin {

bool reportFieldProblem(const std::optional<FieldProblem>& problem, QWidget* messageParent) {
  if (!problem) return true;
  showMessage(messageParent, problem->message);
  if (problem->field->isEnabled()) {
    problem->field->setFocus(Qt::OtherFocusReason);
    problem->field->selectAll();
  }
  return false;
}

}  // namespace tarvelin
