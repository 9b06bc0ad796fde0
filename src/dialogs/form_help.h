// The help window: the help text, read-only, with a print button.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class Class_Module_CommonDialog;

// The help text of a help file: each line prefixed by five blanks, lines joined by CR LF; the empty text when
// the file cannot be read. UTF-8 where valid, else the system's 8-bit code page.
QString loadHelpText(const QString& path);

// Shows the help window over `mainWindow` (which the caller has disabled); closing the help window re-enables
// and focuses `mainWindow`. At most one help window exists; a second call raises it.
void showHelpWindow(QWidget* mainWindow, const QString& helpText, Class_Module_CommonDialog& dialog);

namespace tarvelin {

// The help window. It is a window of its own rather than a child of the main window, which stays disabled
// while the help is open; it belongs to the main window for the window system and goes with it.
class Form_Help : public QWidget {
  Q_OBJECT

 public:
  Form_Help(QWidget* mainWindow, const QString& helpText, Class_Module_CommonDialog& dialog);

  // The open help window, or none.
  static Form_Help* current();

  QPlainTextEdit* Textbox_Help;
  QPushButton* Command_Print_Help;
  // The text to find: Ctrl+F goes to it, Enter and F3 find the next place, Shift+F3 the one before; the
  // search goes round the end of the text and ignores case. A text found nowhere turns the field red.
  QLineEdit* Text_Find;

  void Command_Print_Help_Click();
  // Selects the next (or previous) place of the find text after (before) the selection; false when none.
  bool findNext(bool backward = false);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void Form_Load();
  void Form_Unload();
  void centreOnMainWindow();

  QPointer<QWidget> mainWindow_;
  QString helpText_;
  Class_Module_CommonDialog& dialog_;
  QPoint placed_;     // where the window stays
  QPoint refusedAt_;  // last position a move was undone from
  bool isPlaced_ = false;
};

}  // namespace tarvelin
