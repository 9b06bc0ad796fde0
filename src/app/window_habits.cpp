// Shortcuts, dropped table files, tab order and screen placement of the main window.
#include "app/window_habits.h"

#include <QCheckBox>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <algorithm>
#include <vector>

#include "app/window_texts.h"

namespace tarvelin {

namespace {

// The one table file of a drop, or "" when the drop holds anything else.
QString droppedTable(const QMimeData* mime) {
  if (!mime || !mime->hasUrls() || mime->urls().size() != 1) return {};
  const QUrl url = mime->urls().front();
  if (!url.isLocalFile()) return {};
  return tableFile(url.toLocalFile());
}

// Takes the drops of table files, Ctrl+C in the result list and the arrow keys of the mode options for the
// window.
class HabitFilter : public QObject {
 public:
  explicit HabitFilter(const HabitControls& controls)
      : QObject(&controls.window),
        form_(controls.window),
        check_(controls.check),
        copy_(controls.copy),
        list_(controls.list),
        modes_(controls.modes),
        checkTable_(controls.checkTable) {
    setObjectName(QStringLiteral("Window_Habits"));
    for (QRadioButton* mode : modes_) {
      mode->installEventFilter(this);
      connect(mode, &QRadioButton::toggled, this, &HabitFilter::fixModeTabStop);
    }
    fixModeTabStop();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == list_) return listKey(event);
    if (auto* mode = qobject_cast<QRadioButton*>(watched)) return modeKey(mode, event);
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (canCheck() && !droppedTable(drag->mimeData()).isEmpty()) drag->acceptProposedAction();
        return true;
      }
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QString path = droppedTable(drop->mimeData());
        if (!canCheck() || path.isEmpty()) return true;
        drop->acceptProposedAction();
        // The check starts once the drop has ended, so that the program the file came from is not kept
        // waiting for the whole run.
        QTimer::singleShot(0, &form_, [this, path] {
          if (canCheck()) checkTable_(path);
        });
        return true;
      }
      default:
        return false;
    }
  }

 private:
  bool canCheck() const { return canStartCheck(form_, *check_); }

  // Ctrl+C copies the whole list as Command_Copy does, in place of the list's own copy of one line.
  bool listKey(QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (!key->matches(QKeySequence::Copy)) return false;
    if (event->type() == QEvent::ShortcutOverride) {
      event->accept();
      return true;
    }
    if (copy_->isEnabled()) copy_->click();
    return true;
  }

  // The selected option is the group's one Tab stop; the others are reached with the arrow keys.
  void fixModeTabStop() {
    const bool anySelected =
        std::any_of(modes_.begin(), modes_.end(), [](auto* m) { return m->isChecked(); });
    for (QRadioButton* mode : modes_) {
      const bool stop = mode->isChecked() || (!anySelected && mode == modes_.front());
      mode->setFocusPolicy(stop ? Qt::StrongFocus : Qt::ClickFocus);
    }
  }

  // Down and Right go to the next option, Up and Left to the previous one, skipping disabled options, with
  // no wrap; leaving the selected option selects the one reached.
  bool modeKey(QRadioButton* from, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & ~Qt::KeypadModifier) return false;
    int step = 0;
    if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Right) step = 1;
    if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Left) step = -1;
    if (step == 0) return false;
    const auto at = std::find(modes_.begin(), modes_.end(), from);
    if (at == modes_.end()) return false;
    for (auto i = at - modes_.begin() + step; i >= 0 && i < std::ssize(modes_); i += step) {
      QRadioButton* to = modes_[static_cast<size_t>(i)];
      if (!to->isEnabled() || !to->isVisibleTo(&form_)) continue;
      if (from->isChecked()) to->click();
      to->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      break;
    }
    return true;
  }

  QWidget& form_;
  QPushButton* check_;
  QPushButton* copy_;
  QListView* list_;
  std::vector<QRadioButton*> modes_;  // in the order of the arrow keys
  std::function<void(const QString&)> checkTable_;
};

// `key` clicks `button` while the button is enabled.
void addShortcut(QWidget& form, const QKeySequence& key, QPushButton* button) {
  auto* shortcut = new QShortcut(key, &form);
  QObject::connect(shortcut, &QShortcut::activated, button, [button] {
    if (button->isEnabled()) button->click();
  });
}

}  // namespace

QObject* addWindowHabits(const HabitControls& controls) {
  QWidget& form = controls.window;
  addShortcut(form, QKeySequence(Qt::Key_F1), controls.help);
  addShortcut(form, QKeySequence(Qt::CTRL | Qt::Key_O), controls.check);
  auto* filter = new HabitFilter(controls);
  controls.list->installEventFilter(filter);
  form.installEventFilter(filter);
  form.setAcceptDrops(true);
  const std::vector<QWidget*>& order = controls.tabOrder;
  for (size_t i = 1; i < order.size(); ++i)
    if (order[i - 1] && order[i]) QWidget::setTabOrder(order[i - 1], order[i]);
  return filter;
}

QString tableFile(const QString& path) {
  const QFileInfo file(path);
  const QString filter = QString::fromUtf8(window_texts::kOpenFilter);
  QStringList patterns = filter.mid(filter.indexOf(QLatin1Char('|')) + 1).split(QLatin1Char(';'));
  for (QString& pattern : patterns) pattern = pattern.trimmed();
  return file.isFile() && QDir::match(patterns, file.fileName()) ? file.filePath() : QString();
}

bool canStartCheck(const QWidget& window, const QPushButton& check) {
  return window.isEnabled() && check.isEnabled();
}

void moveOntoScreen(QWidget& window) {
  const QRect frame = window.frameGeometry();
  const QList<QScreen*> screens = QGuiApplication::screens();
  if (screens.isEmpty() || std::any_of(screens.begin(), screens.end(),
                                       [&](QScreen* s) { return s->geometry().intersects(frame); }))
    return;
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  window.move(std::max(area.left(), std::min(frame.x(), area.right() + 1 - frame.width())),
              std::max(area.top(), std::min(frame.y(), area.bottom() + 1 - frame.height())));
}

}  // namespace tarvelin
