// The table of the command line, checked once the window has started.
#include "app/start_table.h"

#include <QEvent>
#include <QFileInfo>
#include <QTimer>

#include "app/form_main.h"
#include "app/window_habits.h"

namespace tarvelin {

namespace {

// Waits on the window for the first moment it can check; gone after the check.
class StartTable : public QObject {
 public:
  StartTable(Form_Main& form, QString path) : QObject(&form), form_(form), path_(std::move(path)) {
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
    if (started_ || !form_.isVisible() || !canStartCheck(form_)) return;
    started_ = true;
    form_.removeEventFilter(this);
    form_.checkTable(path_);
    deleteLater();
  }

  Form_Main& form_;
  const QString path_;
  bool started_ = false;
};

}  // namespace

void checkTableAtStart(Form_Main& form, const QString& path) {
  const QString table = tableFile(path);
  if (!table.isEmpty()) new StartTable(form, QFileInfo(table).absoluteFilePath());
}

}  // namespace tarvelin
