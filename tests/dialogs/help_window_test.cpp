// The help text built from the help file, and the help window over the main window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "dialogs/ansi_text.h"
#include "dialogs/common_dialog.h"
#include "dialogs/form_help.h"
#include "support/fake_dialogs.h"

// Readable texts in failure output (found by argument lookup only beside QString, in the global namespace).
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace tarvelin {
namespace {

// Puts the bytes in a file unchanged, since it is opened without text translation and the line
// ends under test must survive, then reads them back with loadHelpText. The folder and file vanish
// on return; only the text outlives them.
QString helpTextOf(const QByteArray& content) {
  QTemporaryDir dir;
  QFile file(dir.filePath("Справка.txt"));
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(content);
  // Closing flushes QFile's buffer; without it the loader could find the file still empty.
  file.close();
  return loadHelpText(file.fileName());
}

TEST(HelpText, EveryLineIndentedAndJoinedByCrLf) {
  const QString blanks(5, ' ');
  // A line end closes a line rather than opening another, so "b" gives the same text with or
  // without a final CR LF, while a lone CR LF still gives one indented blank line and an empty
  // file gives nothing. The last row is not valid UTF-8 (D1 must be followed by a continuation
  // byte, and EF is none), so it has to be read as Windows-1251.
  struct Case {
    QByteArray file;
    QString help;
  } cases[] = {
      {"a\r\n\r\nb\r\n", blanks + "a\r\n" + blanks + "\r\n" + blanks + "b"},
      {"a\r\n\r\nb", blanks + "a\r\n" + blanks + "\r\n" + blanks + "b"},
      {"a\nb\rc\n", blanks + "a\r\n" + blanks + "b\r\n" + blanks + "c"},
      {"\r\nx", blanks + "\r\n" + blanks + "x"},
      {"\r\n", blanks},
      {"", ""},
      {"\xEF\xBB\xBF\xD0\xA1\xD0\xBF\xD1\x80\xD0\xB0\xD0\xB2\xD0\xBA\xD0\xB0", blanks + "Справка"},  // UTF-8
      {"\xD1\xEF\xF0\xE0\xE2\xEA\xE0 \xB9 1", blanks + "Справка № 1"},  // Windows-1251
  };
  for (const Case& c : cases) EXPECT_EQ(helpTextOf(c.file), c.help) << c.file.toStdString();
}

TEST(HelpText, MissingFileGivesNoText) {
  // QString compares null and empty as equal, so this holds for either.
  EXPECT_EQ(loadHelpText("/nonexistent/Справка.txt"), QString());
}

TEST(HelpText, OwnWindows1251TableMatchesTheConverter) {
  QStringDecoder converter("windows-1251");
  if (!converter.isValid()) GTEST_SKIP() << "Qt without a Windows-1251 converter";
  // All 256 byte values go through both decoders, so one differing entry fails the comparison,
  // bytes that stand for no letter included.
  QByteArray all(256, 0);
  for (int i = 0; i < 256; ++i) all[i] = char(i);
  EXPECT_EQ(decodeWindows1251(all), converter.decode(all));
}

// Gives each test a shown, active main window with a focused button, which is the state the help
// window takes over from and must hand back to.
class HelpWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    main_ = std::make_unique<QWidget>();
    main_->setWindowTitle("main");
    main_->setGeometry(100, 100, 640, 700);
    focused_ = new QPushButton("focused", main_.get());
    main_->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main_.get()));
    focused_->setFocus();
  }
  void TearDown() override {
    // Deletes at once instead of closing, because a window left by one test would be returned by
    // Form_Help::current() in the next. It runs while main_ still exists, unless the test itself
    // has reset it.
    if (Form_Help* help = Form_Help::current()) delete help;
  }

  // As the main window's help button does: disable, then show.
  Form_Help* open() {
    main_->setEnabled(false);
    showHelpWindow(main_.get(), text_, dialog_);
    return Form_Help::current();
  }

  // Counts visible windows only: a closed one may stay among the top-level widgets until its
  // deferred deletion runs.
  static int helpWindows() {
    int count = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<Form_Help*>(w) && w->isVisible()) ++count;
    return count;
  }

  const QString text_ = "     Первая строка\r\n     \r\n     Третья & строка";
  Class_Module_CommonDialog dialog_;
  std::unique_ptr<QWidget> main_;
  // Owned by main_ as its Qt child, so it dangles once main_ is reset.
  QPushButton* focused_ = nullptr;
};

TEST_F(HelpWindowTest, LayoutCaptionAndText) {
  Form_Help* help = open();
  ASSERT_NE(help, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
  EXPECT_EQ(help->windowTitle(), "Тарвелин v.1.2 FINAL - Справка");
  EXPECT_EQ(help->size(), QSize(682, 394));
  // Equal limits mean that the user cannot resize the window.
  EXPECT_EQ(help->minimumSize(), help->maximumSize());
  EXPECT_FALSE(help->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(help->windowFlags() & Qt::WindowCloseButtonHint);

  QPlainTextEdit* box = help->Textbox_Help;
  EXPECT_EQ(box->geometry(), QRect(8, 8, 665, 345));
  EXPECT_EQ(box->toPlainText(), QString(text_).replace("\r\n", "\n"));
  EXPECT_EQ(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(box->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(box->font().pointSizeF(), 12.0);
  // QFontInfo describes the font really in use, where QFont would only repeat what was asked for.
  EXPECT_FALSE(QFontInfo(box->font()).fixedPitch());
  EXPECT_EQ(help->Command_Print_Help->text(), "Печать справки");
  EXPECT_EQ(help->Command_Print_Help->geometry(), QRect(568, 360, 105, 25));

  // Centred on the main window.
  EXPECT_LE((help->frameGeometry().center() - main_->frameGeometry().center()).manhattanLength(), 2);
}

// Typed as a keyboard types it (QTest's own typing knows only ASCII).
void typeText(QWidget* into, const QString& text) {
  for (const QChar c : text) {
    // The key code is 0 and the character travels in the event's text, which is what a line edit
    // inserts. The event goes straight to the widget, wherever the focus is.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(into, &press);
  }
}

TEST_F(HelpWindowTest, FindsTextRoundTheEndAndSaysWhenNone) {
  Form_Help* help = open();
  ASSERT_TRUE(QTest::qWaitForWindowActive(help));
  QApplication::setActiveWindow(help);  // the offscreen platform leaves the disabled main window active
  QPlainTextEdit* box = help->Textbox_Help;
  box->setFocus();
  QTest::keyClick(box, Qt::Key_F, Qt::ControlModifier);
  EXPECT_TRUE(help->Text_Find->hasFocus());
  typeText(help->Text_Find, "СТРОКА");  // case is ignored
  // In the box's text, where each line break counts as one character, the two matches start at 12
  // and 39. The steps below therefore go 12, 39 (F3), 12 (Return) and 39 (Shift+F3).
  const int first = box->textCursor().selectionStart();
  EXPECT_EQ(box->textCursor().selectedText(), "строка");
  EXPECT_EQ(first, box->toPlainText().indexOf("строка"));
  QTest::keyClick(help->Text_Find, Qt::Key_F3);
  const int second = box->textCursor().selectionStart();
  EXPECT_EQ(second, box->toPlainText().lastIndexOf("строка"));
  QTest::keyClick(help->Text_Find, Qt::Key_Return);  // round the end to the first again
  EXPECT_EQ(box->textCursor().selectionStart(), first);
  QTest::keyClick(box, Qt::Key_F3, Qt::ShiftModifier);  // and back round the start
  EXPECT_EQ(box->textCursor().selectionStart(), second);

  // The text holds no "н", so the search fails from the first letter on, whether the typing
  // replaces the earlier word or is added to it.
  typeText(help->Text_Find, "нет");
  EXPECT_FALSE(help->findNext());
  EXPECT_EQ(box->textCursor().selectionStart(), second);  // the place found last stays
  EXPECT_NE(help->Text_Find->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base));
  EXPECT_EQ(box->toPlainText(), QString(text_).replace("\r\n", "\n"));
}

TEST_F(HelpWindowTest, TextCanBeSelectedButNotEdited) {
  Form_Help* help = open();
  ASSERT_TRUE(QTest::qWaitForWindowActive(help));
  QPlainTextEdit* box = help->Textbox_Help;
  box->setFocus();
  QTest::keyClicks(box, "xyz");
  QTest::keyClick(box, Qt::Key_Delete);
  QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(box->toPlainText(), QString(text_).replace("\r\n", "\n"));
  // Sizes are compared, not texts: selectedText() separates paragraphs with U+2029 where
  // toPlainText() has a line feed.
  EXPECT_EQ(box->textCursor().selectedText().size(), box->toPlainText().size());
}

TEST_F(HelpWindowTest, OneWindowMainDisabledUntilItCloses) {
  Form_Help* help = open();
  ASSERT_TRUE(QTest::qWaitForWindowActive(help));
  EXPECT_FALSE(main_->isEnabled());
  EXPECT_TRUE(help->isEnabled()) << "the help window is no child of the disabled main window";

  EXPECT_EQ(open(), help) << "a second call raises the open window";
  EXPECT_EQ(helpWindows(), 1);

  // A QPointer turns null when its object is destroyed, so the window can be watched after close()
  // without touching freed memory.
  QPointer<Form_Help> closing = help;
  help->close();
  // Checked before any event loop runs: the main window must be enabled by close() itself, not by
  // the later deletion.
  EXPECT_TRUE(main_->isEnabled());
  ASSERT_TRUE(QTest::qWaitForWindowActive(main_.get()));
  ASSERT_NE(QApplication::focusWidget(), nullptr);
  EXPECT_EQ(QApplication::focusWidget()->window(), main_.get());
  // The wait runs the event loop, which a deferred deletion needs in order to happen.
  EXPECT_TRUE(QTest::qWaitFor([&] { return closing.isNull(); }, 1000)) << "closing unloads the window";
  EXPECT_EQ(Form_Help::current(), nullptr);

  Form_Help* again = open();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->Textbox_Help->toPlainText(), QString(text_).replace("\r\n", "\n"));
}

TEST_F(HelpWindowTest, StaysWhereItWasPlaced) {
  Form_Help* help = open();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
  // Lets the first placement settle, so that the position noted next is the final one.
  QTest::qWait(300);
  const QPoint placed = help->pos();
  help->move(placed + QPoint(60, 40));
  // The move is 60 to the right and 40 down; the window has to come back by itself to the exact
  // noted position within a second.
  EXPECT_TRUE(QTest::qWaitFor([&] { return help->pos() == placed; }, 1000));
}

TEST_F(HelpWindowTest, GoesWithTheMainWindowWithoutHandBack) {
  QPointer<Form_Help> help = open();
  ASSERT_FALSE(help.isNull());
  main_.reset();
  // No events are processed in between, so the help window must be destroyed together with the
  // main window; a deferred deletion would fail here.
  EXPECT_TRUE(help.isNull());
  EXPECT_EQ(Form_Help::current(), nullptr);
}

TEST_F(HelpWindowTest, PrintButtonOpensThePrintDialog) {
  Form_Help* help = open();
  int dialogs = 0;
  FakeDialogs systemDialogs;
  systemDialogs.onChoosePrinter = [&](QPrinter&) {
    ++dialogs;
    EXPECT_TRUE(help->isVisible());
    return false;
  };
  QTest::mouseClick(help->Command_Print_Help, Qt::LeftButton);
  // The click is handled before mouseClick returns, so the count is already final. It also proves
  // that the handler ran, and with it the visibility check inside.
  EXPECT_EQ(dialogs, 1);
  EXPECT_TRUE(help->isVisible());
}

}  // namespace
}  // namespace tarvelin
