// Check runs from the window: control states, separator and clearing, messages, cancel and close during a
// run.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <chrono>
#include <random>
#include <thread>

#include "app/settings_fields.h"
#include "check/progress.h"
#include "common/texts.h"
#include "run/line_list.h"
#include "run/row_reader.h"
#include "support/window_fixture.h"

namespace tarvelin {
namespace {

using Kind = RunOutcome::Kind;

// A snapshot of the controls a run switches on and off, taken by value so that a test can look
// after the run at what held in the middle of it.
struct ControlStates {
  bool frame, check, help, cancel, copy, list;
  QString cancelCaption;
  bool cancelFocused;
  QString rows;
};

// The braces fill ControlStates in the order of its fields. The first six are all bool, so a field
// moved in the struct but not here would still compile and compare the wrong control.
ControlStates statesOf(Form_Main& form) {
  return {ui(form).Frame_Settings->isEnabled(), ui(form).Command_Check->isEnabled(),
          ui(form).Command_Help->isEnabled(),   ui(form).Command_Cancel->isEnabled(),
          ui(form).Command_Copy->isEnabled(),   ui(form).List_Results->isEnabled(),
          ui(form).Command_Cancel->text(),      form.focusWidget() == ui(form).Command_Cancel,
          ui(form).Label_Rows->text()};
}

// An engine that appends `lines`, reports progress and ends as `outcome`; with `untilCancel` it keeps
// reporting until the cancel flag is set (at most 10 s).
struct FakeEngine {
  QStringList lines;
  RunOutcome outcome;
  // When false, the reporting loop makes a single pass and the engine then ends with `outcome`.
  bool untilCancel = false;
  // Runs inside the engine, right after the first report, so it sees and can touch the window
  // while a run is under way. It may be left empty.
  std::function<void()> atFirstReport;
  // Counts over all runs of this object and is not reset by the engine, so `atFirstReport` fires
  // once in its lifetime unless a test sets this back to 0.
  int reports = 0;

  Form_Main::RunEngine engine() {
    // The lambda holds `this` and reads the fields when it is called, so a test can set lines,
    // outcome or hook after the fixture has handed the engine to the form.
    return [this](const std::string&, const RunSettings&, ResultList& results, ProgressSink& progress,
                  const std::atomic<bool>& cancel, const RecordOutputs&) {
      for (const QString& line : lines) results.append(line.toStdString());
      Progress p;
      p.total = 100;
      auto start = std::chrono::steady_clock::now();
      // The body comes before the test, so even a run without `untilCancel` reports once and looks
      // at the cancel flag once. The limit of 10 s turns a cancel that never arrives into a failed
      // expectation instead of a hang.
      do {
        progress.report(p);
        // The hook comes before the flag is read, so a cancel it sets off can end the run in this
        // same pass. The counter goes up whether or not there is a hook.
        if (reports++ == 0 && atFirstReport) atFirstReport();
        // A cancelled run ignores `outcome` and ends no row, though the lines appended above stay
        // in the results.
        if (cancel) return RunOutcome{Kind::kCancelled, {}, {}, 0};
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      } while (untilCancel && std::chrono::steady_clock::now() - start < std::chrono::seconds(10));
      // Only a finished run reports an ended row; this is where the "1" in Label_Rows comes from,
      // while during the first report it is still "0".
      if (outcome.kind == Kind::kFinished) progress.rowEnded(1);
      return outcome;
    };
  }
};

class RunControls : public WindowTest {
 protected:
  // The engine is set once here; the tests steer it through the fields of `engine_` or replace it
  // with one of their own.
  void SetUp() override {
    WindowTest::SetUp();
    writeDefaultSettings();
    form_ = makeForm();
    messages_.clear();  // a restore message of a settings layer that is not there yet does not matter here
    table_ = writeFile(QStringLiteral("table.csv"), "100,200,300\n");
    chooseFile(*form_, table_);
    form_->setRunEngine(engine_.engine());
  }
  // The state shared by a run that finished, one stopped by a bad cell and a cancelled one; only
  // the status text differs. A failed run leaves other states, see FailurePathByKind.
  void expectIdleAfterEnd(const QString& status) {
    ControlStates s = statesOf(*form_);
    EXPECT_TRUE(s.frame && s.check && s.help && s.copy && s.list);
    EXPECT_FALSE(s.cancel);
    EXPECT_EQ(s.cancelCaption, "Отмена");
    EXPECT_EQ(form_->focusWidget(), ui(*form_).List_Results);
    EXPECT_EQ(ui(*form_).Label_Process->text(), status);
  }

  std::unique_ptr<Form_Main> form_;
  FakeEngine engine_;
  QString table_;
};

TEST_F(RunControls, StatesDuringAndAfterARun) {
  engine_.lines = {"Строка №1: 100 200 300.", "Параллельные соединения", "."};
  // Empty until the hook has run, so a hook that was never called is told apart from a snapshot
  // with every control disabled.
  std::optional<ControlStates> during;
  engine_.atFirstReport = [&] { during = statesOf(*form_); };
  runCheck(*form_);
  ASSERT_TRUE(during);
  // Joined by "or" under EXPECT_FALSE, so each of the five has to be disabled for this to pass.
  EXPECT_FALSE(during->frame || during->check || during->help || during->copy || during->list);
  EXPECT_TRUE(during->cancel);
  EXPECT_TRUE(during->cancelFocused);
  EXPECT_EQ(during->cancelCaption, "Отмена");
  EXPECT_EQ(during->rows, "0");
  expectIdleAfterEnd("Расчеты окончены.");
  // The selection goes to the first line of the results, not to the last one appended.
  EXPECT_EQ(currentRow(*form_), 0);
  EXPECT_EQ(ui(*form_).Label_Rows->text(), "1");
  EXPECT_TRUE(messages_.empty());
}

TEST_F(RunControls, DialogGetsTitleFilterAndFolderOfTheLastChoice) {
  runCheck(*form_);
  runCheck(*form_);
  ASSERT_EQ(dialogCalls_.size(), 2u);
  EXPECT_EQ(dialogCalls_[0].title, "Открыть файл .XLS*");
  EXPECT_EQ(dialogCalls_[0].filters, QStringList{"Файлы Microsoft Excel (*.xls* *.csv)"});
  EXPECT_EQ(dialogCalls_[0].initDir, folder());
  // The file name of the last choice is spoilt and the next dialog is cancelled. The folder must
  // still be that of the table: taken from "stale" it would be ".", and the cancelled dialog must
  // not change it either.
  form_->commonDialog().FileName = "stale";
  chooseFile(*form_, std::nullopt);
  runCheck(*form_);
  EXPECT_EQ(dialogCalls_.back().initDir, QFileInfo(table_).path());
}

TEST_F(RunControls, CancelledDialogChangesNothing) {
  addLines(*form_, {"earlier"});
  ui(*form_).Label_Process->setText("status");
  // Ticked on purpose: a list cleared before the dialog has answered would lose "earlier" and fail
  // the test.
  ui(*form_).Check_Clear_Listbox_Results->setChecked(true);
  chooseFile(*form_, std::nullopt);
  bool ran = false;
  // The generic parameters accept whatever the run passes, as only the fact of the call matters
  // here.
  form_->setRunEngine([&](auto&&...) {
    ran = true;
    return RunOutcome{};
  });
  runCheck(*form_);
  EXPECT_FALSE(ran);
  EXPECT_EQ(lines(*form_), QStringList{"earlier"});
  // The caption from before any run; a started run would have turned it into "0".
  EXPECT_EQ(ui(*form_).Label_Rows->text(), "0 строк");
  EXPECT_EQ(ui(*form_).Label_Process->text(), "status");
  EXPECT_TRUE(ui(*form_).Command_Check->isEnabled());
  EXPECT_FALSE(ui(*form_).Command_Cancel->isEnabled());
}

// Three runs of two lines each. The first finds an empty list and adds no separator, the second
// gives 2 + 1 + 2 = 5 lines, and the third clears the list first and so has nothing to separate.
TEST_F(RunControls, SeparatorOnlyWhenKeepingANonEmptyList) {
  const QString separator(110, '_');
  engine_.lines = {"a", "."};
  ui(*form_).Check_Clear_Listbox_Results->setChecked(false);
  runCheck(*form_);  // empty list: no separator
  runCheck(*form_);
  EXPECT_EQ(lines(*form_), (QStringList{"a", ".", separator, "a", "."}));
  ui(*form_).Check_Clear_Listbox_Results->setChecked(true);
  runCheck(*form_);
  EXPECT_EQ(lines(*form_), (QStringList{"a", "."}));
}

TEST_F(RunControls, BadCellShowsItsMessageThenEndsNormally) {
  engine_.lines = {"Строка №1: 1.", "."};
  engine_.outcome.kind = Kind::kBadCell;
  // Row and column count from 0: {2, 1} is the second cell of the third row, as BadCellInRowThree
  // shows with a real table.
  engine_.outcome.bad = BadCell{2, 1};
  runCheck(*form_);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].text.toStdString(), badCellMessage(BadCell{2, 1}));
  EXPECT_EQ(messages_[0].title, "Тарвелин v.1.2 FINAL");
  EXPECT_EQ(messages_[0].icon, MessageIcon::kNone);
  expectIdleAfterEnd("Расчеты окончены.");
}

// After a failure only the settings, Check and Help come back; Copy and the list stay disabled and the
// progress text and Cancel caption stay as they were.
TEST_F(RunControls, FailurePathByKind) {
  // One kind of failure and the message it should bring; with `messages` at 0 the run fails
  // silently and the title, text and icon are not compared.
  struct Case {
    FailureKind kind;
    size_t messages;
    QString title;
    QString text;
    MessageIcon icon;
  } cases[] = {
      {FailureKind::kMemory, 1, "Ошибка!", texts::kMemoryMessage, MessageIcon::kError},
      {FailureKind::kFile, 1, "Тарвелин v.1.2 FINAL",
       "Ошибка функции Command_Check_Click №1004, 'Не удается открыть файл', строка 3", MessageIcon::kNone},
      {FailureKind::kNoApplication, 0, {}, {}, MessageIcon::kNone},
      {FailureKind::kClosed, 0, {}, {}, MessageIcon::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    messages_.clear();
    // Without this the hook would fire in the first case only, as the counter carries over from
    // run to run.
    engine_.reports = 0;
    engine_.outcome.kind = Kind::kFailed;
    engine_.outcome.failure = makeFailure(c.kind, 3);
    // Plants texts that no ending writes by itself, so finding them after the run proves that the
    // failure path left both controls alone.
    engine_.atFirstReport = [&] {
      ui(*form_).Label_Process->setText("progress");
      ui(*form_).Command_Cancel->setText("Отменяю...");
    };
    runCheck(*form_);
    // Has to stop the test on a mismatch, since messages_[0] is read next.
    ASSERT_EQ(messages_.size(), c.messages);
    if (c.messages) {
      EXPECT_EQ(messages_[0].title, c.title);
      EXPECT_EQ(messages_[0].text, c.text);
      EXPECT_EQ(messages_[0].icon, c.icon);
    }
    ControlStates s = statesOf(*form_);
    EXPECT_TRUE(s.frame && s.check && s.help);
    EXPECT_FALSE(s.cancel || s.copy || s.list);
    EXPECT_EQ(s.cancelCaption, "Отменяю...");
    EXPECT_EQ(ui(*form_).Label_Process->text(), "progress");
  }
}

// The field is read before the engine is called, so the bad text ends the run with a message and
// `ran` stays false. Copy is then disabled and Check enabled, as after the failures above.
TEST_F(RunControls, FieldThatIsNoNumberFailsTheRun) {
  ui(*form_).Text_Voltage_Needed->setText("abc");  // as a restore may leave it: not corrected yet
  bool ran = false;
  form_->setRunEngine([&](auto&&...) {
    ran = true;
    return RunOutcome{};
  });
  runCheck(*form_);
  EXPECT_FALSE(ran);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_TRUE(messages_[0].text.startsWith("Ошибка функции Command_Check_Click №13, "));
  EXPECT_FALSE(ui(*form_).Command_Copy->isEnabled());
  EXPECT_TRUE(ui(*form_).Command_Check->isEnabled());
}

// The run takes the shunt in series whenever the box is not clear: ticked, or greyed as a settings file may
// leave it.
TEST_F(RunControls, ShuntFlagUnlessTheBoxIsClear) {
  const std::pair<Qt::CheckState, bool> cases[] = {
      {Qt::Unchecked, false}, {Qt::Checked, true}, {Qt::PartiallyChecked, true}};
  for (auto [state, flag] : cases) {
    SCOPED_TRACE(int(state));
    // Stays empty if the run never reached the engine, which would otherwise look like a flag of
    // false.
    std::optional<bool> seen;
    form_->setRunEngine([&](const std::string&, const RunSettings& settings, auto&&...) {
      seen = settings.shuntFlag;
      return RunOutcome{};
    });
    ui(*form_).Check_Use_R_Measurement->setTristate(true);
    ui(*form_).Check_Use_R_Measurement->setCheckState(state);
    runCheck(*form_);
    ASSERT_TRUE(seen);
    EXPECT_EQ(*seen, flag);
  }
}

TEST_F(RunControls, CancelShowsCancellingAndStopsTheRun) {
  engine_.untilCancel = true;
  QString captionAfterClick;
  // The caption has to be read inside the hook, because the end of the run puts "Отмена" back. If
  // the click did not reach the cancel flag, the engine would go on to its time limit and end with
  // another status.
  engine_.atFirstReport = [&] {
    ui(*form_).Command_Cancel->click();
    captionAfterClick = ui(*form_).Command_Cancel->text();
    ui(*form_).Command_Cancel->click();  // a second click changes nothing more
  };
  runCheck(*form_);
  EXPECT_EQ(captionAfterClick, "Отменяю...");
  expectIdleAfterEnd("Расчеты остановлены.");
}

TEST_F(RunControls, CloseDuringARunWaitsForItsEnd) {
  engine_.untilCancel = true;
  form_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
  bool visibleAfterClose = false;
  bool timerRunning = false;
  // Both values are taken during the run: the window must refuse to close at that moment and start
  // its timer instead. Cancel is not clicked here, so the "stopped" status below comes from the
  // close.
  engine_.atFirstReport = [&] {
    form_->close();
    visibleAfterClose = form_->isVisible();
    timerRunning = ui(*form_).Timer_Unload->isActive();
  };
  // Removed so that the file found at the end can only have been written after this point.
  QFile::remove(settingsPath());
  runCheck(*form_);
  EXPECT_TRUE(visibleAfterClose);
  EXPECT_TRUE(timerRunning);
  EXPECT_EQ(ui(*form_).Label_Process->text(), "Расчеты остановлены.");
  EXPECT_EQ(ui(*form_).Timer_Unload->interval(), 500);
  EXPECT_TRUE(form_->isVisible());  // the timer closes it, not the end of the run
  // The timer's interval is 500 ms, so 2000 ms leaves room for a slow machine.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !form_->isVisible(); }, 2000));
  EXPECT_TRUE(QFile::exists(settingsPath())) << "closing saves the settings";
}

TEST_F(RunControls, CloseWhileIdleClosesAtOnce) {
  form_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
  form_->close();
  EXPECT_FALSE(form_->isVisible());
  EXPECT_FALSE(ui(*form_).Timer_Unload->isActive());
}

// The window running the real engine on small .csv tables.
class WindowEngineRun : public WindowTest {
 protected:
  // Unlike RunControls, no engine is set, so the form runs its own.
  void SetUp() override {
    WindowTest::SetUp();
    writeDefaultSettings();
    form_ = makeForm();
    messages_.clear();
  }
  // Writes the same t.csv anew at each call, so a test can run several tables one after another.
  void runTable(const QByteArray& content) {
    chooseFile(*form_, writeFile(QStringLiteral("t.csv"), content));
    runCheck(*form_);
  }
  std::unique_ptr<Form_Main> form_;
};

TEST_F(WindowEngineRun, ThreeRowsEachClosedByADot) {
  runTable("100,200,300\n100,150,220\n10,33,47,68\n");
  QStringList all = lines(*form_);
  ASSERT_FALSE(all.isEmpty());
  EXPECT_TRUE(all.front().startsWith("Строка №1: 100 200 300"));
  EXPECT_EQ(all.count("."), 3);
  EXPECT_EQ(all.back(), ".");
  EXPECT_EQ(ui(*form_).Label_Rows->text(), "3");
  EXPECT_EQ(currentRow(*form_), 0);
  EXPECT_EQ(ui(*form_).Label_Process->text(), "Расчеты окончены.");
  EXPECT_TRUE(messages_.empty());
}

// The table starts with an empty line, which ends the reading: the row 100,200 under it is not
// checked, and the run still counts as finished, with 0 rows.
TEST_F(WindowEngineRun, EmptyFirstCellEndsAtOnce) {
  runTable("\n100,200\n");
  EXPECT_TRUE(lines(*form_).isEmpty());
  EXPECT_EQ(ui(*form_).Label_Rows->text(), "0");
  EXPECT_EQ(ui(*form_).Label_Process->text(), "Расчеты окончены.");
}

// The first two rows are closed by dots and counted. The third stops at "abc", so it gets neither
// a dot nor a place in the count.
TEST_F(WindowEngineRun, BadCellInRowThree) {
  runTable("100,200\n100,300\n100,abc\n");
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].text.toStdString(), badCellMessage(BadCell{2, 1}));
  EXPECT_EQ(lines(*form_).count("."), 2);
  EXPECT_EQ(ui(*form_).Label_Rows->text(), "2");
  EXPECT_EQ(ui(*form_).Label_Process->text(), "Расчеты окончены.");
}

TEST_F(WindowEngineRun, CancelLeavesTheRowOpen) {
  // A long row in the accuracy mode takes many sweep passes; Cancel comes at the first yield.
  ui(*form_).Option_Calculate_Accuracy_Voltage->setChecked(true);
  QByteArray row;
  // Makes 22 different values that rise from 107 (i = 1) to 3488 (i = 22).
  for (int i = 1; i <= 22; ++i) row += (i > 1 ? "," : "") + QByteArray::number(100 + 7 * i * i);
  // Queued before the run starts and delivered once the run lets events through, so it presses
  // Cancel while the run is going.
  QTimer::singleShot(0, form_.get(), [this] { ui(*form_).Command_Cancel->click(); });
  runTable("100,200\n" + row + "\n");
  EXPECT_EQ(ui(*form_).Label_Process->text(), "Расчеты остановлены.");
  EXPECT_EQ(ui(*form_).Command_Cancel->text(), "Отмена");
  EXPECT_FALSE(ui(*form_).Command_Cancel->isEnabled());
  // The last line must not be the dot that closes a row. value() gives an empty string for an
  // empty list, so this also holds when nothing was listed.
  EXPECT_NE(lines(*form_).value(lines(*form_).size() - 1), ".");
}

// Many short rows (one of one value, some with equal connections, a bad cell near the end) give the window
// the very lines the checker's engine gives, in both modes and with the good-results-only filter.
TEST_F(WindowEngineRun, ListEqualsTheEnginesLines) {
  // The fixed seed gives the same table each time. The numbers are cut down with % because the
  // standard fixes the output of mt19937 but not that of its distributions.
  std::mt19937 random(4);
  QByteArray table;
  for (int i = 0; i < 400; ++i) {
    // Row 17 has one value and the others 2 to 10.
    const int n = i == 17 ? 1 : 2 + static_cast<int>(random() % 9);
    for (int c = 0; c < n; ++c) {
      table += c ? "," : "";
      // Rows count from 0 here: the "x" is in row 350, after 350 whole rows, which is the "350"
      // expected in Label_Rows. That row has at least two cells, so column 1 exists. Rows 3, 34,
      // 65 and so on hold only 470s and so give equal connections.
      table += i == 350 && c == 1 ? QByteArray("x")
                                  : QByteArray::number(i % 31 == 3 ? 470 : 10 + random() % 90000);
    }
    table += "\n";
  }
  const QString path = writeFile(QStringLiteral("many.csv"), table);
  for (bool accuracy : {false, true}) {
    SCOPED_TRACE(accuracy);
    messages_.clear();
    (accuracy ? ui(*form_).Option_Calculate_Accuracy_Voltage : ui(*form_).Option_Check_Matrix)
        ->setChecked(true);
    ui(*form_).Check_Good_Results_Only->setChecked(accuracy);
    ui(*form_).Text_Voltage_Needed->setText(QStringLiteral("2"));
    chooseFile(*form_, path);
    runCheck(*form_);
    // Built by hand to match what the window takes from its fields, so a field changed above needs
    // its counterpart here. The decimal separator is the regional one because the lines are
    // compared as text.
    RunSettings settings;
    settings.mode = accuracy ? Mode::kAccuracy : Mode::kCheckRows;
    settings.shuntFlag = accuracy;
    settings.goodResultsOnly = accuracy;
    settings.supplyVoltage = 2;
    settings.decimalSeparator = regionalDecimalSeparator().toStdString();
    settings.threads = 1;
    LineList expected;
    SilentProgress sink;
    std::atomic<bool> cancel{false};
    ASSERT_EQ(runCheckFile(path.toStdString(), settings, expected, sink, cancel).kind, Kind::kBadCell);
    QStringList want;
    for (const std::string& line : expected.lines()) want << QString::fromStdString(line);
    EXPECT_EQ(lines(*form_), want);
    EXPECT_EQ(ui(*form_).Label_Rows->text(), "350");
    EXPECT_EQ(currentRow(*form_), 0);
    // The bad cell is said once per mode, as the messages are cleared at the start of each pass.
    ASSERT_EQ(messages_.size(), 1u);
  }
}

// Long lines are shown whole: no elision, and the list scrolls sideways to their end.
TEST_F(WindowEngineRun, LongLinesScrollInsteadOfBeingCut) {
  form_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
  ui(*form_).Check_Clear_Listbox_Results->setChecked(false);
  // The first run only fills the list, since a separator is added just when lines are already
  // there.
  runTable("100,200\n");
  runTable("100,200\n");  // the separator of 110 underscores is wider than the list
  // Lets the pending layout run, so that the scroll bar's range takes in the new lines.
  QCoreApplication::processEvents();
  EXPECT_EQ(ui(*form_).List_Results->textElideMode(), Qt::ElideNone);
  EXPECT_GT(ui(*form_).List_Results->horizontalScrollBar()->maximum(), 0);
}

}  // namespace
}  // namespace tarvelin
