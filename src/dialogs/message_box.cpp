// Message boxes of the window program.
#include "dialogs/message_box.h"

#include <QMessageBox>

#include "common/texts.h"

namespace tarvelin {

namespace {
MessageHook& hook() {
  static MessageHook instance;
  return instance;
}
}  // namespace

void showMessage(QWidget* parent, const QString& text, const QString& title, MessageIcon icon) {
  QString shownTitle = title.isEmpty() ? QString::fromUtf8(texts::kProductName) : title;
  if (hook()) {
    hook()(shownTitle, text, icon);
    return;
  }
  QMessageBox box(icon == MessageIcon::kError ? QMessageBox::Critical : QMessageBox::NoIcon, shownTitle, text,
                  QMessageBox::Ok, parent);
  box.exec();
}

void showFailure(QWidget* parent, const std::string& procedure, const Failure& failure) {
  if (failure.kind == FailureKind::kClosed) return;
  showMessage(parent, QString::fromStdString(standardFailureMessage(procedure, failure)));
}

void setMessageHook(MessageHook h) {
  hook() = std::move(h);
}

}  // namespace tarvelin
