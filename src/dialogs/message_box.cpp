// Message boxes of the window program.
#include "dialogs/message_box.h"

#include "common/texts.h"
#include "dialogs/system_dialogs.h"

namespace tarvelin {

void showMessage(QWidget* parent, const QString& text, const QString& title, MessageIcon icon) {
  QString shownTitle = title.isEmpty() ? QString::fromUtf8(texts::kProductName) : title;
  // Title goes before text here, the reverse of this function's own order; both are QString, so a
  // swap would still compile.
  systemDialogs().showMessage(parent, shownTitle, text, icon);
}

void showFailure(QWidget* parent, const std::string& procedure, const Failure& failure) {
  if (failure.kind == FailureKind::kClosed) return;
  showMessage(parent, QString::fromStdString(standardFailureMessage(procedure, failure)));
}

}  // namespace tarvelin
