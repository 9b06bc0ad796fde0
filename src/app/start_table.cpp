// The table of the command line, checked once the window has started.
#include "app/start_table.h"

#include <QEvent>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "app/window_habits.h"

namespace tarvelin {

namespace {

// Waits on the window for the first moment it can check; gone after the check.
class StartTable : public QObject {
 public:
  StartTable(QWidget& form, const QPushButton& check, std::function<void(const QString&)> checkTable,
             QString path)
      : QObject(&form),
        form_(form),
        check_(check),
        checkTable_(std::move(checkTable)),
        path_(std::move(path)) {
    form.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &form_ &&
        (event->type() == QEvent::WindowActivate || event->type() == QEvent::EnabledChange))
      // After the window's own handling of the event: its activation may open the first-start help.
      QTimer::singleShot(0, this, [this] { tryStart(); });
    return false;
  }

 private:
  void tryStart() {
    if (started_ || !form_.isVisible() || !canStartCheck(form_, check_)) return;
    started_ = true;
    form_.removeEventFilter(this);
    checkTable_(path_);
    deleteLater();
  }

  QWidget& form_;
  const QPushButton& check_;
  std::function<void(const QString&)> checkTable_;
  const QString path_;
  bool started_ = false;
};

}  // namespace

void checkTableAtStart(QWidget& window, const QPushButton& check,
                       std::function<void(const QString& path)> checkTable, const QString& path) {
  const QString table = tableFile(path);
  if (!table.isEmpty())
    new StartTable(window, check, std::move(checkTable), QFileInfo(table).absoluteFilePath());
}

}  // namespace tarvelin
