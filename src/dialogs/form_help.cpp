// The help window and the help text it shows: loading the help file, the window's layout, printing and the
// hand-back to the main window when it closes.
#include "dialogs/form_help.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QWindow>
#include <algorithm>

#include "common/texts.h"
#include "dialogs/ansi_text.h"
#include "dialogs/common_dialog.h"
#include "dialogs/dialog_texts.h"
#include "dialogs/message_box.h"
#include "dialogs/print_canvas.h"
#include "dialogs/text_lines.h"

using namespace tarvelin;

namespace {

constexpr double kTextboxFontPoints = 12.0;
// Layout units of 1/1440 inch; 15 make one pixel at 96 dpi.
constexpr int kTwipsPerPixel = 15;
// Time the window system takes to put a new window on the screen with its frame.
constexpr int kSettleMs = 150;

int px(int twips) {
  return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel;
}

QRect twipsRect(int left, int top, int width, int height) {
  return QRect(px(left), px(top), px(width), px(height));
}

QPointer<Form_Help>& openHelpWindow() {
  static QPointer<Form_Help> window;
  return window;
}

// The first control of `window` that the Tab key would reach.
QWidget* firstInTabOrder(QWidget* window) {
  for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
    if (w->window() == window && w->isEnabled() && w->isVisibleTo(window) &&
        (w->focusPolicy() & Qt::TabFocus))
      return w;
  }
  return nullptr;
}

}  // namespace

QString loadHelpText(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QString text = decodeEightBitText(file.readAll());
  // A line end at the very end of the file starts no further line.
  static const QString kIndent(5, QLatin1Char(' '));
  static const QString kLineBreak = QStringLiteral("\r\n");
  QList<LineSpan> lines = lineSpans(text);
  if (lines.back().start == text.size()) lines.removeLast();
  QString help;
  for (const LineSpan& line : lines) {
    if (!help.isEmpty()) help += kLineBreak;
    help += kIndent;
    help += QStringView(text).mid(line.start, line.end - line.start);
  }
  return help;
}

void showHelpWindow(QWidget* mainWindow, const QString& helpText, Class_Module_CommonDialog& dialog) {
  if (Form_Help* open = Form_Help::current()) {
    open->raise();
    open->activateWindow();
    return;
  }
  auto* help = new Form_Help(mainWindow, helpText, dialog);
  openHelpWindow() = help;
  help->show();
  help->activateWindow();
}

namespace tarvelin {

Form_Help::Form_Help(QWidget* mainWindow, const QString& helpText, Class_Module_CommonDialog& dialog)
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      mainWindow_(mainWindow),
      helpText_(helpText),
      dialog_(dialog) {
  setObjectName(QStringLiteral("Form_Help"));
  setAttribute(Qt::WA_DeleteOnClose);
  // The window's size is its inside: the controls need all of it, the window system adds the frame.
  setFixedSize(px(10224), px(5904));

  Textbox_Help = new QPlainTextEdit(this);
  Textbox_Help->setObjectName(QStringLiteral("Textbox_Help"));
  Textbox_Help->setGeometry(twipsRect(120, 120, 9975, 5175));
  Textbox_Help->setFont(cyrillicSerifFont(kTextboxFontPoints));
  Textbox_Help->setReadOnly(true);
  Textbox_Help->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  Textbox_Help->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Textbox_Help->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Textbox_Help->setLineWrapMode(QPlainTextEdit::WidgetWidth);

  Command_Print_Help = new QPushButton(QString::fromUtf8(dialog_texts::kCommandPrintHelp), this);
  Command_Print_Help->setObjectName(QStringLiteral("Command_Print_Help"));
  Command_Print_Help->setGeometry(twipsRect(8520, 5400, 1575, 375));
  connect(Command_Print_Help, &QPushButton::clicked, this, &Form_Help::Command_Print_Help_Click);
  Text_Find = new QLineEdit(this);
  Text_Find->setObjectName(QStringLiteral("Text_Find"));
  Text_Find->setGeometry(twipsRect(120, 5400, 8280, 375));
  Text_Find->setPlaceholderText(QString::fromUtf8(dialog_texts::kFindPlaceholder));
  Text_Find->setClearButtonEnabled(true);
  connect(Text_Find, &QLineEdit::returnPressed, this, [this] { findNext(); });
  // A new find text starts from the selection's start, so typing on extends the place found.
  connect(Text_Find, &QLineEdit::textEdited, this, [this] {
    QTextCursor at = Textbox_Help->textCursor();
    at.setPosition(at.selectionStart());
    Textbox_Help->setTextCursor(at);
    findNext();
  });
  setTabOrder(Textbox_Help, Text_Find);
  setTabOrder(Text_Find, Command_Print_Help);
  const auto focusFind = [this] {
    Text_Find->setFocus(Qt::ShortcutFocusReason);
    Text_Find->selectAll();
  };
  connect(new QShortcut(QKeySequence::Find, this), &QShortcut::activated, this, focusFind);
  connect(new QShortcut(QKeySequence(Qt::Key_F3), this), &QShortcut::activated, this, [this] { findNext(); });
  connect(new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), this), &QShortcut::activated, this,
          [this] { findNext(true); });
  // Esc closes the window as its close button does.
  connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &QWidget::close);

  if (mainWindow_) {
    setWindowIcon(mainWindow_->windowIcon());
    // Owned by the main window: kept above it and out of the task bar; it goes when the main window goes,
    // without the hand-back of a close.
    winId();
    if (QWindow* owner = mainWindow_->window()->windowHandle()) windowHandle()->setTransientParent(owner);
    connect(mainWindow_, &QObject::destroyed, this, [this] { delete this; });
  }
  Form_Load();
}

Form_Help* Form_Help::current() {
  return openHelpWindow();
}

void Form_Help::Form_Load() {
  int line = 1;
  try {
    // The box shows lines; the help text keeps its CR LF for printing.
    Textbox_Help->setPlainText(QString(helpText_).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    line = 2;
    setWindowTitle(QString::fromUtf8(texts::kProductName) +
                   QString::fromUtf8(dialog_texts::kHelpCaptionSuffix));
  } catch (...) {
    showFailure(this, "Form_Load", currentFailure(line));
  }
}

void Form_Help::Command_Print_Help_Click() {
  try {
    dialog_.vPrint_To_Paper(dialog_, helpText_);
  } catch (...) {
    showFailure(this, "Command_Print_Help_Click", currentFailure(1));
  }
}

bool Form_Help::findNext(bool backward) {
  const QString wanted = Text_Find->text();
  bool found = true;
  if (!wanted.isEmpty()) {
    const QTextDocument::FindFlags flags =
        backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    found = Textbox_Help->find(wanted, flags);
    if (!found) {
      // Round the end (or the start) of the text once.
      const QTextCursor kept = Textbox_Help->textCursor();
      QTextCursor from = kept;
      from.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
      Textbox_Help->setTextCursor(from);
      found = Textbox_Help->find(wanted, flags);
      if (!found) Textbox_Help->setTextCursor(kept);
    }
  }
  QPalette palette = Text_Find->palette();
  palette.setColor(QPalette::Base,
                   found ? QApplication::palette().color(QPalette::Base) : QColor(255, 204, 204));
  Text_Find->setPalette(palette);
  return found;
}

void Form_Help::Form_Unload() {
  int line = 1;
  try {
    if (isVisible() && mainWindow_) mainWindow_->setEnabled(true);
    line = 2;
    // Disabling the main window took the focus from its control, so the focus goes to the first control in
    // its tab order, and the main window becomes the active window again.
    if (isEnabled() && mainWindow_) {
      if (!mainWindow_->focusWidget()) {
        if (QWidget* first = firstInTabOrder(mainWindow_)) first->setFocus(Qt::TabFocusReason);
      }
      mainWindow_->raise();
      mainWindow_->activateWindow();
    }
  } catch (...) {
    showFailure(this, "Form_Unload", currentFailure(line));
  }
}

void Form_Help::closeEvent(QCloseEvent* event) {
  Form_Unload();
  event->accept();
}

void Form_Help::showEvent(QShowEvent* event) {
  if (!isPlaced_) {
    centreOnMainWindow();
    // The window system tells the frame only once the window is on the screen: centre again then, and keep
    // that place from there on.
    QTimer::singleShot(kSettleMs, this, [this] {
      centreOnMainWindow();
      placed_ = pos();
      isPlaced_ = true;
    });
  }
  QWidget::showEvent(event);
}

// The window cannot be moved: a move is undone. A window manager that insists on a position twice in a row
// has the last word, so that the two never fight.
void Form_Help::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  if (!isPlaced_ || !isVisible() || pos() == placed_) return;
  if (pos() == refusedAt_) {
    placed_ = pos();
    return;
  }
  refusedAt_ = pos();
  QTimer::singleShot(0, this, [this] {
    if (pos() != placed_) move(placed_);
  });
}

// Centred on the main window, frame included; before the window system has told the frame, it is taken to
// be as wide as the main window's.
void Form_Help::centreOnMainWindow() {
  if (!mainWindow_) return;
  const QWidget* owner = mainWindow_->window();
  const QRect ownerFrame = owner->frameGeometry();
  QSize outer = frameGeometry().size();
  if (outer == size()) outer += ownerFrame.size() - owner->geometry().size();
  QPoint at(ownerFrame.x() + (ownerFrame.width() - outer.width()) / 2,
            ownerFrame.y() + (ownerFrame.height() - outer.height()) / 2);
  // A main window near a screen edge would push part of the help off the screen, where it cannot be read
  // since the window cannot be moved: keep it on the screen there.
  if (const QScreen* screen = owner->screen()) {
    const QRect area = screen->availableGeometry();
    at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - outer.width())));
    at.setY(std::max(area.top(), std::min(at.y(), area.bottom() + 1 - outer.height())));
  }
  move(at);
}

}  // namespace tarvelin
