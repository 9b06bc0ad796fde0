// Stand-ins for the system's dialogs while the object lives: each answer that a test leaves unset is the
// system's own dialog.
#pragma once

#include <QPrinter>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "dialogs/system_dialogs_testing.h"

namespace tarvelin {

class FakeDialogs : public SystemDialogs {
 public:
  // The title as shown (the product name when the box has none of its own), the text and the icon.
  std::function<void(const QString& title, const QString& text, MessageIcon icon)> onMessage;
  std::function<std::optional<QString>(const QString& title, const QStringList& filters,
                                       const QString& initDir)>
      onChooseFile;
  std::function<bool(QPrinter& choice)> onChoosePrinter;

  FakeDialogs() : before_(replaceSystemDialogs(this)) {}
  ~FakeDialogs() override { replaceSystemDialogs(before_); }
  FakeDialogs(const FakeDialogs&) = delete;
  FakeDialogs& operator=(const FakeDialogs&) = delete;

  void showMessage(QWidget* parent, const QString& title, const QString& text, MessageIcon icon) override {
    if (onMessage)
      onMessage(title, text, icon);
    else
      realSystemDialogs().showMessage(parent, title, text, icon);
  }
  std::optional<QString> chooseFile(const QString& title, const QStringList& filters,
                                    const QString& initDir) override {
    return onChooseFile ? onChooseFile(title, filters, initDir)
                        : realSystemDialogs().chooseFile(title, filters, initDir);
  }
  bool choosePrinter(QPrinter& choice) override {
    return onChoosePrinter ? onChoosePrinter(choice) : realSystemDialogs().choosePrinter(choice);
  }

 private:
  SystemDialogs* before_;
};

}  // namespace tarvelin
