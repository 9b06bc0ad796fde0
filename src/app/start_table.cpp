// The table of the command line, checked once the window has started.
#include "app/start_table.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "app/window_habits.h"
#include "app/window_texts.h"
#include "common/read_only_file.h"
#include "dialogs/message_box.h"
#include "workbook/reader_failure.h"

namespace tarvelin {

namespace {

// Waits on the window for the first moment it can check, then starts: the check, or the message why the
// file is none to check; gone after that.
class StartTable : public QObject {
 public:
  StartTable(QWidget& form, const QPushButton& check, std::function<void()> start)
      : QObject(&form), form_(form), check_(check), start_(std::move(start)) {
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
    start_();
    deleteLater();
  }

  QWidget& form_;
  const QPushButton& check_;
  std::function<void()> start_;
  bool started_ = false;
};

// Why `path`, which no drop would take, is not checked: the file's name as given and the cause, as a run
// says a table it cannot open.
QString startFileProblem(const QString& path) {
  const std::string name = QDir::toNativeSeparators(path).toStdString();
  const ReadOnlyFile file(path.toStdString());
  return QString::fromStdString(
      fileFailureText(name, file.isOpen() ? std::string(window_texts::kStartNotATable) : file.reason()));
}

}  // namespace

void checkTableAtStart(QWidget& window, const QPushButton& check,
                       std::function<void(const QString& path)> checkTable, const QString& path) {
  const QString table = tableFile(path);
  if (!table.isEmpty()) {
    new StartTable(window, check,
                   [checkTable = std::move(checkTable), file = QFileInfo(table).absoluteFilePath()] {
                     checkTable(file);
                   });
    return;
  }
  // Read now, relative to the folder the program started in, and said once the window has started.
  const QString problem = startFileProblem(path);
  new StartTable(window, check,
                 [&window, problem] { showMessage(&window, problem, {}, MessageIcon::kError); });
}

}  // namespace tarvelin
