// What users of a desktop tool expect of the window: shortcuts, a dropped table, the last table's folder,
// a window kept on the screen and a tab order that follows the layout.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QUrl>
#include <algorithm>

#include "app/tolerance_controls.h"
#include "app/window_settings.h"
#include "dialogs/form_help.h"
#include "settings/module_ini_functions.h"
#include "support/window_fixture.h"

namespace tarvelin {
namespace {

class WindowHabits : public WindowTest {
 protected:
  std::unique_ptr<Form_Main> shownForm() {
    writeDefaultSettings();
    auto form = makeForm();
    form->setRunEngine([this](const std::string& path, const RunSettings&, ResultList& results, ProgressSink&,
                              const std::atomic<bool>&, const RecordOutputs&) {
      checked_.push_back(QString::fromStdString(path));
      results.append("Строка №1: 100.");
      return RunOutcome{};
    });
    form->show();
    EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
    return form;
  }
  static bool helpIsOpen() { return Form_Help::current() != nullptr && Form_Help::current()->isVisible(); }

  std::vector<QString> checked_;  // the table files the window's runs were given
};

// Each shortcut acts as its button does, and only while that button is enabled.
TEST_F(WindowHabits, ShortcutsActAsTheirButtons) {
  auto form = shownForm();
  chooseFile(*form, std::nullopt);

  ui(*form).Command_Check->setEnabled(false);
  QTest::keyClick(form.get(), Qt::Key_O, Qt::ControlModifier);
  EXPECT_TRUE(dialogCalls_.empty());
  ui(*form).Command_Check->setEnabled(true);
  QTest::keyClick(form.get(), Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(dialogCalls_.size(), 1u);

  addLines(*form, {"a", "b"});
  ui(*form).List_Results->setFocus();
  QGuiApplication::clipboard()->setText("before");
  ui(*form).Command_Copy->setEnabled(false);
  QTest::keyClick(ui(*form).List_Results, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
  ui(*form).Command_Copy->setEnabled(true);
  QTest::keyClick(ui(*form).List_Results, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "a\rb");

  ui(*form).Command_Help->setEnabled(false);
  QTest::keyClick(form.get(), Qt::Key_F1);
  EXPECT_FALSE(helpIsOpen());
  ui(*form).Command_Help->setEnabled(true);
  QTest::keyClick(form.get(), Qt::Key_F1);
  ASSERT_TRUE(helpIsOpen());
  EXPECT_FALSE(form->isEnabled());
  Form_Help::current()->activateWindow();
  ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeWindow() == Form_Help::current(); }, 1000));
  QTest::keyClick(Form_Help::current(), Qt::Key_Escape);
  EXPECT_TRUE(QTest::qWaitFor([] { return !helpIsOpen(); }, 1000));
  EXPECT_TRUE(form->isEnabled());
}

// A table file dropped on the window is checked as if chosen in the dialog, when the button could start one.
TEST_F(WindowHabits, DroppedTableIsChecked) {
  auto form = shownForm();
  QDir(folder()).mkdir("tables");
  const QString table = QDir(folder()).filePath("tables/ряды.csv");
  QFile(table).open(QIODevice::WriteOnly);
  const QString text = writeFile("notes.txt", "x");

  auto drop = [&](const QList<QUrl>& urls) {
    QMimeData mime;
    mime.setUrls(urls);
    const QPoint at = ui(*form).List_Results->geometry().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent dropped(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &dropped);
    return dropped.isAccepted();
  };
  EXPECT_FALSE(drop({QUrl::fromLocalFile(text)}));
  EXPECT_FALSE(drop({QUrl::fromLocalFile(table), QUrl::fromLocalFile(table)}));
  ui(*form).Command_Check->setEnabled(false);
  EXPECT_FALSE(drop({QUrl::fromLocalFile(table)}));
  ui(*form).Command_Check->setEnabled(true);
  EXPECT_TRUE(drop({QUrl::fromLocalFile(table)}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !checked_.empty(); }, 1000));
  EXPECT_EQ(checked_, std::vector<QString>{table});
  EXPECT_TRUE(dialogCalls_.empty());
  EXPECT_EQ(lines(*form), QStringList{"Строка №1: 100."});
  EXPECT_EQ(form->commonDialog().InitDir, QDir(folder()).filePath("tables"));
}

// The folder of the last table is stored after the window's position, and the next start's dialog opens
// there; a folder that is gone leaves the program's folder.
TEST_F(WindowHabits, LastTableFolderIsRemembered) {
  const QString tables = QDir(folder()).filePath("tables");
  QDir(folder()).mkdir("tables");
  {
    auto form = shownForm();
    chooseFile(*form, tables + "/ряды.csv");
    runCheck(*form);
    form->vSettings(kSave);
  }
  const QByteArray stored = readFile(settingsPath());
  EXPECT_TRUE(stored.contains("Form_Top=1500\r\nInitDir=" + tables.toUtf8() + "\r\n"))
      << stored.toStdString();
  EXPECT_EQ(makeForm()->commonDialog().InitDir, tables);

  QDir(tables).removeRecursively();
  EXPECT_EQ(makeForm()->commonDialog().InitDir, folder());
}

// A stored position outside every screen is moved onto the screen; one on a screen is applied as read.
TEST_F(WindowHabits, WindowOffEveryScreenComesBack) {
  writeDefaultSettings();
  vWrite_Ini(settingsPath().toStdString(), "Program_Settings", "Form_Left", "150000");
  vWrite_Ini(settingsPath().toStdString(), "Program_Settings", "Form_Top", "90000");
  auto form = makeForm();
  EXPECT_TRUE(messages_.empty());
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_TRUE(screen.intersects(form->frameGeometry())) << form->x() << "," << form->y();
  EXPECT_GE(form->x(), screen.left());
  EXPECT_GE(form->y(), screen.top());
}

// Tab goes through the controls as they stand: the buttons left to right, the list, the settings frame
// column by column, top to bottom, then the tolerance frame.
TEST_F(WindowHabits, TabOrderFollowsTheLayout) {
  writeDefaultSettings();
  auto form = makeForm();
  const std::vector<QWidget*> expected = {
      ui(*form).Command_Check,
      ui(*form).Command_Cancel,
      ui(*form).Command_Copy,
      form->findChild<QPushButton*>("Command_Suggest"),
      ui(*form).Command_Help,
      ui(*form).Command_Save_Thresholds,
      ui(*form).Command_Level_Chart,
      ui(*form).List_Results,
      ui(*form).Option_Check_Matrix,
      ui(*form).Option_Calculate_Accuracy_Voltage,
      ui(*form).Check_Use_R_Measurement,
      ui(*form).Check_Clear_Listbox_Results,
      ui(*form).Check_Good_Results_Only,
      ui(*form).Text_Shunt_Accuracy_Needed,
      ui(*form).Text_Accuracy_Needed,
      ui(*form).Text_Voltage_Needed,
      ui(*form).Option_Calculate_Tolerances,
      ui(*form).Text_Resistor_Tolerance,
      ui(*form).Text_Shunt_Tolerance,
      ui(*form).Text_Supply_Tolerance,
      ui(*form).Text_Analyser_Error,
  };
  ASSERT_TRUE(expected[3]);
  std::vector<QWidget*> chain;
  QWidget* w = ui(*form).Command_Check;
  do {
    if (std::find(expected.begin(), expected.end(), w) != expected.end()) chain.push_back(w);
    w = w->nextInFocusChain();
  } while (w != ui(*form).Command_Check && chain.size() <= expected.size());
  std::vector<QString> names, expectedNames;
  for (QWidget* c : chain) names.push_back(c->objectName());
  for (QWidget* c : expected) expectedNames.push_back(c->objectName());
  EXPECT_EQ(names, expectedNames);
}

// The three mode options are one group, the third in its own frame too: Tab stops at the selected one only,
// in its place; the arrow keys go through all three in order, selecting as they go, with no wrap.
TEST_F(WindowHabits, ModeOptionsAreOneGroupForTabAndArrows) {
  auto form = shownForm();
  QRadioButton* const modes[] = {ui(*form).Option_Check_Matrix, ui(*form).Option_Calculate_Accuracy_Voltage,
                                 ui(*form).Option_Calculate_Tolerances};
  auto tabStops = [&] {
    std::vector<QRadioButton*> reached;
    ui(*form).Command_Check->setFocus();
    for (int i = 0; i < 40; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      for (QRadioButton* mode : modes)
        if (QApplication::focusWidget() == mode &&
            std::find(reached.begin(), reached.end(), mode) == reached.end())
          reached.push_back(mode);
    }
    return reached;
  };
  for (QRadioButton* selected : modes) {
    selected->click();
    EXPECT_EQ(tabStops(), std::vector<QRadioButton*>{selected}) << selected->objectName().toStdString();
  }
  ui(*form).Text_Voltage_Needed->setFocus();
  QTest::keyClick(ui(*form).Text_Voltage_Needed, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), modes[2]) << "after the settings frame, at its place";

  struct Move {
    Qt::Key key;
    int to;
  };
  modes[0]->click();
  modes[0]->setFocus();
  const Move moves[] = {{Qt::Key_Down, 1},  {Qt::Key_Down, 2},  {Qt::Key_Down, 2},
                        {Qt::Key_Up, 1},    {Qt::Key_Left, 0},  {Qt::Key_Up, 0},
                        {Qt::Key_Right, 1}, {Qt::Key_Right, 2}, {Qt::Key_Left, 1}};
  for (const Move& move : moves) {
    QTest::keyClick(QApplication::focusWidget(), move.key);
    EXPECT_EQ(QApplication::focusWidget(), modes[move.to]) << "key " << move.key;
    EXPECT_TRUE(modes[move.to]->isChecked()) << "key " << move.key;
  }
  EXPECT_TRUE(ui(*form).Text_Shunt_Accuracy_Needed->isEnabled()) << "the accuracy mode's own selection ran";
}

// The objects that watch the controls go before the controls do: the list sends events while it is
// destroyed, when the window's own members are gone already.
TEST_F(WindowHabits, WatchersGoBeforeTheControls) {
  auto form = shownForm();
  ui(*form).List_Results->setFocus();
  QPointer<QObject> habits = form->findChild<QObject*>(QStringLiteral("Window_Habits"));
  QPointer<QObject> tolerance = form->tolerance();
  ASSERT_TRUE(habits && tolerance);
  bool watchedAtTheEnd = true;
  QObject::connect(ui(*form).List_Results, &QObject::destroyed,
                   [&] { watchedAtTheEnd = habits || tolerance; });
  form.reset();
  EXPECT_FALSE(watchedAtTheEnd);
}

}  // namespace
}  // namespace tarvelin
