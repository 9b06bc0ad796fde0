// `tarvelin FILE`: the table named at the start is checked as a dropped one, with the window's settings.
#include "app/start_table.h"

#include <QApplication>
#include <QDir>

#include "settings/module_ini_functions.h"
#include "support/window_fixture.h"

namespace tarvelin {
namespace {

// The engine is replaced by one that notes its path and settings, so the tests see what would be
// checked and when, while the content of the files is not read by it.
class StartTable : public WindowTest {
 protected:
  // All forms made here write into the same `checked_`, so its size counts the runs of all windows
  // together.
  std::unique_ptr<Form_Main> formWithRecorder() {
    auto form = makeForm();
    form->setRunEngine([this](const std::string& path, const RunSettings& settings, ResultList& results,
                              ProgressSink&, const std::atomic<bool>&, const RecordOutputs&) {
      checked_.push_back({QString::fromStdString(path), settings});
      results.append("Строка №1: 100.");
      return RunOutcome{};
    });
    return form;
  }
  // Takes the first visible top-level window other than the form, whatever it is, and null if
  // there is none, which lets a test poll for it.
  static QWidget* helpWindow(const QWidget* form) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w != form && w->isVisible()) return w;
    return nullptr;
  }

  // Holds copies, as the engine gets its path and settings by reference for the length of the
  // call.
  struct Checked {
    QString path;
    RunSettings settings;
  };
  std::vector<Checked> checked_;
};

TEST_F(StartTable, TableIsCheckedOnceWithTheRestoredSettings) {
  writeDefaultSettings();
  // Written before the forms are made, so that they restore these values; the recorded settings
  // must then show the accuracy mode and 12 V.
  vWrite_Ini(settingsPath().toStdString(), "Form_Main", "Form_Main_Option_Calculate_Accuracy_Voltage",
             "True");
  vWrite_Ini(settingsPath().toStdString(), "Form_Main", "Form_Main_Option_Check_Matrix", "False");
  vWrite_Ini(settingsPath().toStdString(), "Form_Main", "Form_Main_Text_Voltage_Needed", "12");
  const QString table = writeFile(QStringLiteral("ряды.csv"), "100,200\n");
  writeFile(QStringLiteral("ряды.txt"), "100,200\n");
  // A folder with the extension of a table: the name alone would pass, so it has to be refused for
  // not being a regular file.
  QDir(folder()).mkdir(QStringLiteral("папка.csv"));
  const QString before = QDir::currentPath();
  QDir::setCurrent(folder());
  std::vector<std::unique_ptr<Form_Main>> forms;
  // Relative, as typed in a terminal; the table last.
  for (const char* name : {"ряды.txt", "нет.csv", "папка.csv", "ряды.csv"}) {
    forms.push_back(formWithRecorder());
    forms.back()->checkTableAtStart(QString::fromUtf8(name));
  }
  // The old folder is back before any window is shown, yet the full path is expected below, so the
  // relative name has to be resolved in checkTableAtStart.
  QDir::setCurrent(before);
  for (auto& form : forms) {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return !checked_.empty(); }, 2000));
  // Gives a second, unwanted run the time to show up before the count is taken.
  QTest::qWait(50);
  ASSERT_EQ(checked_.size(), 1u) << "only the table runs, and only once";
  // Each of the others says once which file it could not open and why.
  QStringList said;
  for (const ShownMessage& m : messages_) said << m.text;
  // Sorted so that the order in which the windows spoke does not matter; the expected list is in
  // the same order.
  said.sort();
  EXPECT_EQ(said,
            (QStringList{
                QStringLiteral("Не удается открыть файл «нет.csv»: файл не найден"),
                QStringLiteral("Не удается открыть файл «папка.csv»: это не обычный файл"),
                QStringLiteral("Не удается открыть файл «ряды.txt»: это не таблица (файлы .xls*, .csv)")}));
  messages_.clear();
  EXPECT_EQ(checked_[0].path, table);
  EXPECT_EQ(checked_[0].settings.mode, Mode::kAccuracy);
  EXPECT_EQ(checked_[0].settings.supplyVoltage, 12);
  EXPECT_EQ(lines(*forms.back()), QStringList{"Строка №1: 100."});
  EXPECT_EQ(forms.back()->commonDialog().InitDir, folder()) << "as a table chosen in the dialog";
  // Activating the window again must not start the table a second time.
  forms.back()->activateWindow();
  QTest::qWait(50);
  EXPECT_EQ(checked_.size(), 1u);
  EXPECT_TRUE(messages_.empty());
}

// On the first start the help opens by itself; the table is checked when the window can check again.
TEST_F(StartTable, FirstStartChecksOnceTheHelpIsClosed) {
  const QString table = writeFile(QStringLiteral("ряды.xlsx"), "not read: the run is recorded");
  // No settings file is written in this test, unlike the one above, so the form starts as on a
  // first start.
  auto form = formWithRecorder();
  form->checkTableAtStart(table);
  form->show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return helpWindow(form.get()) != nullptr; }, 2000));
  // The wait with the help still open would let a check that started too early be seen.
  QTest::qWait(50);
  EXPECT_TRUE(checked_.empty());
  helpWindow(form.get())->close();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !checked_.empty(); }, 2000));
  EXPECT_EQ(checked_[0].path, table);
}

}  // namespace
}  // namespace tarvelin
