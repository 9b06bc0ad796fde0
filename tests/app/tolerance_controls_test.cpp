// The tolerance mode in the window: its option and fields, their correction and settings entries, the run's
// settings, the buttons of the threshold table and the level chart, and the chart window.
#include "app/tolerance_controls.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QWheelEvent>

#include "app/level_chart_window.h"
#include "app/window_settings.h"
#include "dialogs/save_dialog.h"
#include "settings/module_ini_functions.h"
#include "support/window_fixture.h"

namespace tarvelin {
namespace {

// Drives the window's tolerance mode through its real controls, with a stub in place of the run
// engine, so the tests cover what the window reads, passes on and enables, not the calculation.
// Typed text goes through a started check and comes out either as the settings handed to the stub
// or as one message in messages_. Rows the stub gives to its sinks come back as enabled buttons, a
// threshold table and the chart of the selected row. A test sets the file and the engine before it
// starts a check, and clears messages_ and its captured settings before it judges the next one.
class ToleranceWindow : public WindowTest {
 protected:
  void TearDown() override {
    // The hook is set through a free function, so it outlives the test, while the lambdas the
    // tests install capture their locals and the fixture by reference. Without this reset a later
    // save could call into objects that are gone.
    setSaveDialogHook({});
    WindowTest::TearDown();
  }

  // A run of the tolerance mode over two rows: row 1 of two values with its result, row 2 of one value.
  void runTwoRows(Form_Main& form, RunSettings* seen = nullptr) {
    chooseFile(form, pathOf("rows.csv"));
    // The engine stays set in the form after this method returns, so the object behind seen has to
    // outlive any further check on that form. A later call replaces the engine, and with it the
    // pointer.
    form.setRunEngine([&form, seen](const std::string&, const RunSettings& settings, ResultList& results,
                                    ProgressSink&, const std::atomic<bool>&, const RecordOutputs& outputs) {
      if (seen) *seen = settings;
      // These two expectations run inside the engine call, the one moment when the state during a
      // run can be seen. Callers then check that the frame is enabled again afterwards.
      EXPECT_FALSE(ui(form).Command_Level_Chart->isEnabled()) << "disabled while running";
      EXPECT_FALSE(ui(form).Frame_Tolerances->isEnabled());
      results.append("Строка №1: 1000 2200.");
      results.append("Наилучший шунт: 1500 Ом.");
      {  // as the engine delivers it: its lines in the list, before its row end
        RowRecord row;
        row.row = 1;
        row.values = {1000, 2200};
        row.tolerance = ToleranceResult{1500, 0.1, 0b10, 0b01, 0.05, 0.05, true};
        // The two lines of the row have just been appended, so count minus 2 is the index of its
        // title line. In a list that held two lines before, the count is 4 and firstLine is 2.
        // Another append before this point would shift it.
        row.firstLine = results.count() - 2;
        row.lineCount = 2;
        // Row 1 alone is recorded. Row 2 gets its lines below but no record, which gives the tests
        // a row that can be selected and has nothing to chart or tabulate.
        for (RecordSink* sink : outputs.sinks) sink->record(row);
      }
      results.append(".");
      results.append("Строка №2: 470.");
      results.append(".");
      return RunOutcome{};
    });
    // The engine is reached only if the window accepts the fields. When it refuses one, nothing
    // above runs: no lines, no record, and seen keeps its old content.
    runCheck(form);
  }
};

// The four tolerance fields and the needed shunt accuracy are opposites: choosing the mode enables
// the former and disables the latter, and leaving it turns both round again. The second half
// compares rectangles after a layout at a fixed window size.
TEST_F(ToleranceWindow, ThirdOptionSwitchesTheFieldsAndStaysClearOfTheOtherControls) {
  writeDefaultSettings();
  auto form = makeForm();
  EXPECT_EQ(ui(*form).Option_Calculate_Tolerances->text(),
            "Расчет с учетом допусков резисторов, шунта и питания");
  EXPECT_EQ(ui(*form).Command_Save_Thresholds->text(), "Сохранить таблицу порогов…");
  EXPECT_EQ(ui(*form).Command_Level_Chart->text(), "Диаграмма уровней…");
  const std::vector<QLineEdit*> fields{ui(*form).Text_Resistor_Tolerance, ui(*form).Text_Shunt_Tolerance,
                                       ui(*form).Text_Supply_Tolerance, ui(*form).Text_Analyser_Error};
  for (QLineEdit* field : fields) EXPECT_FALSE(field->isEnabled()) << field->objectName().toStdString();

  // Qt makes radio buttons exclusive on their own only among children of one parent. This option
  // stands in another frame than the other two, so the unchecking is tested in both directions:
  // here the third clears the others, further down the second clears the third.
  ui(*form).Option_Calculate_Tolerances->click();
  EXPECT_FALSE(ui(*form).Option_Check_Matrix->isChecked());
  EXPECT_FALSE(ui(*form).Option_Calculate_Accuracy_Voltage->isChecked());
  EXPECT_TRUE(ui(*form).Check_Use_R_Measurement->isChecked());
  EXPECT_FALSE(ui(*form).Text_Shunt_Accuracy_Needed->isEnabled()) << "the analysis finds the shunt";
  EXPECT_TRUE(ui(*form).Text_Accuracy_Needed->isEnabled());
  EXPECT_TRUE(ui(*form).Text_Voltage_Needed->isEnabled());
  EXPECT_TRUE(ui(*form).Check_Good_Results_Only->isEnabled());
  for (QLineEdit* field : fields) EXPECT_TRUE(field->isEnabled()) << field->objectName().toStdString();

  ui(*form).Option_Calculate_Accuracy_Voltage->click();
  EXPECT_FALSE(ui(*form).Option_Calculate_Tolerances->isChecked());
  EXPECT_TRUE(ui(*form).Text_Shunt_Accuracy_Needed->isEnabled());
  for (QLineEdit* field : fields) EXPECT_FALSE(field->isEnabled()) << field->objectName().toStdString();

  // The new controls stand beside the window's own, overlapping none of them, inside the window.
  layOut(*form, QSize(1900, 1000));
  const std::vector<QWidget*> fixed = fixedControls(*form);
  for (QWidget* added : {static_cast<QWidget*>(ui(*form).Frame_Tolerances),
                         static_cast<QWidget*>(ui(*form).Command_Level_Chart),
                         static_cast<QWidget*>(ui(*form).Command_Save_Thresholds)}) {
    EXPECT_TRUE(form->rect().contains(rectInWindow(added))) << added->objectName().toStdString();
    for (QWidget* widget : fixed) {
      // A control's own rectangle and that of a container around it overlap it by nature, so both
      // are left out. Without the ancestor test the buttons and the frame would be reported as
      // lying over their own parents.
      if (widget == added || widget->isAncestorOf(added)) continue;
      EXPECT_FALSE(rectInWindow(widget).intersects(rectInWindow(added)))
          << added->objectName().toStdString() << " over " << widget->objectName().toStdString();
    }
  }
}

// The tolerance fields keep what was typed. A run takes a decimal comma or point; a field that holds no
// number or one outside its range is named with its range, keeps its text and gets the focus, and nothing
// starts: no file is asked for, the list stays.
TEST_F(ToleranceWindow, FieldsKeepWhatWasTypedAndBadValuesStopTheRun) {
  writeDefaultSettings();
  auto form = makeForm();
  ui(*form).Option_Calculate_Tolerances->setChecked(true);
  form->show();
  // QApplication::focusWidget() gives null while no window of the program is active, so the focus
  // checks below need an active window and not just a visible one.
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  addLines(*form, {"Строка №1: from an earlier run."});
  struct Case {
    QLineEdit* field;
    const char* typed;
    double taken;         // the fraction or volts the run takes (resolved); < 0: the run does not start
    const char* message;  // the start of the message when it does not
  };
  // Percentages reach the run as fractions, so "1.5" becomes 1.5 / 100 = 0.015, while the analyser
  // error stays in volts. The upper ends are exclusive: 99,95 passes and 100 does not. An exponent
  // is read as a number, so "1e3" gets the range message with the text as typed, and "1,5.2", with
  // two separators, counts as no number at all.
  const Case cases[] = {
      {ui(*form).Text_Resistor_Tolerance, "1.5", 0.015, ""},
      {ui(*form).Text_Resistor_Tolerance, " 1,5 ", 0.015, ""},
      {ui(*form).Text_Resistor_Tolerance, "99,95", 0.9995, ""},
      {ui(*form).Text_Resistor_Tolerance, "0", 0, ""},
      {ui(*form).Text_Resistor_Tolerance, "abc", -2,
       "Значение поля «Допуск резисторов, %» («abc») не является числом. Введите число от 0 и меньше 100; "
       "дробную часть можно отделить запятой или точкой."},
      {ui(*form).Text_Resistor_Tolerance, "", -2,
       "Значение поля «Допуск резисторов, %» («») не является числом."},
      {ui(*form).Text_Resistor_Tolerance, "1,5.2", -2,
       "Значение поля «Допуск резисторов, %» («1,5.2») не является"},
      {ui(*form).Text_Resistor_Tolerance, "-5", -2,
       "Значение поля «Допуск резисторов, %» (-5) вне допустимого диапазона: от 0 и меньше 100."},
      {ui(*form).Text_Shunt_Tolerance, "100", -2,
       "Значение поля «Допуск шунта, %» (100) вне допустимого диапазона"},
      {ui(*form).Text_Supply_Tolerance, "1e3", -2, "Значение поля «Допуск питания, %» (1e3) вне допустимого"},
      {ui(*form).Text_Analyser_Error, "0.002", 0.002, ""},
      {ui(*form).Text_Analyser_Error, "0,002", 0.002, ""},
      {ui(*form).Text_Analyser_Error, "  ", 0.001, ""},  // one step of the analyser accuracy (3 places)
      {ui(*form).Text_Analyser_Error, "1e3", -2,
       "Значение поля «Погрешность анализатора, В» (1e3) вне допустимого диапазона: от 0 и меньше "
       "напряжения источника питания (5 В)."},
      {ui(*form).Text_Analyser_Error, "5", -2,
       "Значение поля «Погрешность анализатора, В» (5) вне допустимого"},
      {ui(*form).Text_Analyser_Error, "-0,002", -2,
       "Значение поля «Погрешность анализатора, В» (-0,002) вне"},
      {ui(*form).Text_Analyser_Error, "букв", -2,
       "Значение поля «Погрешность анализатора, В» («букв») не является"},
      // The precise class lies below the resistor tolerance (1 % here).
      {ui(*form).Text_Precise_Tolerance, "0,1", 0.001, ""},
      {ui(*form).Text_Precise_Tolerance, "1", -2,
       "Значение поля «Точный класс, %» (1) вне допустимого диапазона: от 0 и меньше 1. Точный класс должен "
       "быть меньше допуска резисторов."},
      {ui(*form).Text_Precise_Tolerance, "x", -2, "Значение поля «Точный класс, %» («x») не является числом"},
  };
  std::optional<RunSettings> seen;  // what the last run took
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field->objectName().toStdString() + " '" + c.typed + "'");
    // Every field starts each case from a valid value, so a refusal can come only from the field
    // under test. The 1 % set for the resistors is also the limit for the precise class: 0,1 lies
    // below it, and 1 is refused because it equals it.
    for (QLineEdit* field :
         {ui(*form).Text_Resistor_Tolerance, ui(*form).Text_Shunt_Tolerance, ui(*form).Text_Supply_Tolerance,
          ui(*form).Text_Analyser_Error, ui(*form).Text_Precise_Tolerance})
      field->setText(
          field == ui(*form).Text_Analyser_Error || field == ui(*form).Text_Precise_Tolerance ? "" : "1");
    c.field->setFocus();
    c.field->setText(QString::fromUtf8(c.typed));
    // Moving the focus away runs whatever the window does when a field is left. It also gives the
    // later focus check its meaning: the bad field can have the focus again only if the refused
    // check put it there.
    ui(*form).Text_Voltage_Needed->setFocus();
    EXPECT_EQ(c.field->text(), QString::fromUtf8(c.typed)) << "leaving the field changes nothing";

    messages_.clear();
    dialogCalls_.clear();
    // With clearing off, lines from before stay in the list, so the count taken ahead of the check
    // is a fair measure of whether a refused one touched it.
    ui(*form).Check_Clear_Listbox_Results->setChecked(false);
    seen.reset();
    chooseFile(*form, pathOf("rows.csv"));
    form->setRunEngine([&](const std::string&, const RunSettings& settings, auto&&...) {
      seen = settings;
      return RunOutcome{};
    });
    const int linesBefore = form->resultLines().count();
    runCheck(*form);
    if (c.taken >= 0) {
      // A failed ASSERT leaves the whole test, so the empty optional is not dereferenced below.
      ASSERT_TRUE(seen);
      EXPECT_TRUE(messages_.empty());
      const ToleranceSettings& taken = seen->tolerance;
      // The -9 stands for no value and cannot equal an accepted case, since those expect 0 or
      // more. The shunt and supply fields have refused cases only, so they need no branch here; an
      // accepted case for one of them would need its own.
      const double value = c.field == ui(*form).Text_Resistor_Tolerance  ? taken.resistorTolerance
                           : c.field == ui(*form).Text_Analyser_Error    ? taken.analyserError
                           : c.field == ui(*form).Text_Precise_Tolerance ? taken.preciseTolerance.value_or(-9)
                                                                         : -9;
      // The division by 100 may differ from the literal in the last bits, so the comparison allows
      // for rounding.
      EXPECT_DOUBLE_EQ(value, c.taken);
      continue;
    }
    EXPECT_FALSE(seen);
    EXPECT_TRUE(dialogCalls_.empty()) << "no file is asked for";
    EXPECT_EQ(form->resultLines().count(), linesBefore);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_TRUE(messages_[0].text.startsWith(QString::fromUtf8(c.message)))
        << messages_[0].text.toStdString();
    EXPECT_EQ(c.field->text(), QString::fromUtf8(c.typed));
    EXPECT_EQ(QApplication::focusWidget(), c.field);
    EXPECT_TRUE(ui(*form).Command_Check->isEnabled());
  }
  // The supply voltage is held above 0 in this mode, as the checker's --voltage; its own correction keeps 0.
  ui(*form).Text_Voltage_Needed->setFocus();
  ui(*form).Text_Voltage_Needed->setText("0");
  ui(*form).Text_Resistor_Tolerance->setFocus();
  messages_.clear();
  seen.reset();
  // The engine from the last pass of the loop is still set and writes to seen, which is declared
  // outside the loop and so still exists. The precise class field also still holds "x" from the
  // last case, so the single message about the voltage shows that the voltage is judged before
  // that field.
  runCheck(*form);
  EXPECT_FALSE(seen);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].text, QString::fromUtf8("Значение поля «Напряжение источника питания, В» (0) вне "
                                                 "допустимого диапазона: больше 0."));
  EXPECT_EQ(QApplication::focusWidget(), ui(*form).Text_Voltage_Needed);
  ui(*form).Text_Voltage_Needed->setText("5");
  // A field of another mode does not stop that mode's run.
  ui(*form).Text_Shunt_Tolerance->setText("abc");
  ui(*form).Option_Check_Matrix->setChecked(true);
  messages_.clear();
  seen.reset();
  // Two tolerance fields hold text that is no number at this point, "abc" in the shunt tolerance
  // and "x" in the precise class, and the matrix mode must start all the same.
  runCheck(*form);
  EXPECT_TRUE(messages_.empty());
  EXPECT_TRUE(seen);
}

// The fields of the tester's path take the checker's ranges and messages in the window's words: each end in
// its range, the lower not above the upper (the upper is named), an empty upper end the lower one.
TEST_F(ToleranceWindow, PathFieldsTakeTheRangesOfTheChecker) {
  writeDefaultSettings();
  auto form = makeForm();
  ui(*form).Option_Calculate_Tolerances->setChecked(true);
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  const FormControls c = ui(*form);
  const std::vector<QLineEdit*> fields{
      c.Text_Path_Resistance_Min, c.Text_Path_Resistance_Max, c.Text_Tempco,
      c.Text_Shunt_Tempco,        c.Text_Temperature_Min,     c.Text_Temperature_Max};
  for (QLineEdit* field : fields) EXPECT_TRUE(field->isEnabled()) << field->objectName().toStdString();
  struct Case {
    std::vector<const char*> typed;  // the six fields in order
    QLineEdit* named;                // the field the message names; none: the run takes the values
    const char* message;             // or the values taken: a..b, tempco, shunt tempco, Tmin..Tmax
    ToleranceSettings taken = {};
  };
  ToleranceSettings path;
  path.pathMin = 0.1;
  path.pathMax = 0.2;
  path.tempco = 100;
  path.shuntTempco = 20;
  path.temperatureMin = -40;
  path.temperatureMax = 85;
  // Both temperature coefficients keep their defaults here and are compared with a typed 0, so the
  // case also relies on those defaults being 0. The empty upper ends take the lower ones: 1,5
  // gives 1.5 to 1.5 ohms, and 70 gives 70 to 70 degrees.
  ToleranceSettings one;
  one.pathMin = one.pathMax = 1.5;
  one.temperatureMin = one.temperatureMax = 70;
  const Case cases[] = {
      {{"0,1", "0.2", "100", "20", "-40", "85"}, nullptr, "", path},
      {{" 1,5 ", "", "0", "0", "70", " "}, nullptr, "", one},
      {{"abc", "0", "0", "0", "25", "25"},
       c.Text_Path_Resistance_Min,
       "Значение поля «Сопротивление цепи проводника, Ом: от» («abc») не является числом. Введите число от 0 "
       "до 1000000; дробную часть можно отделить запятой или точкой."},
      {{"0", "1e7", "0", "0", "25", "25"},
       c.Text_Path_Resistance_Max,
       "Значение поля «Сопротивление цепи проводника, Ом: до» (1e7) вне допустимого диапазона: от 0 до "
       "1000000."},
      {{"0,3", "0,1", "0", "0", "25", "25"},
       c.Text_Path_Resistance_Max,
       "Значение поля «Сопротивление цепи проводника, Ом: от» (0,3) больше значения поля «Сопротивление цепи "
       "проводника, Ом: до» (0,1): нижняя граница диапазона не может быть больше верхней."},
      {{"0", "0", "1001", "0", "25", "25"},
       c.Text_Tempco,
       "Значение поля «ТКС резисторов, ±ppm/K» (1001) вне допустимого диапазона: от 0 до 1000."},
      {{"0", "0", "0", "-1", "25", "25"},
       c.Text_Shunt_Tempco,
       "Значение поля «ТКС шунта, ±ppm/K» (-1) вне допустимого диапазона: от 0 до 1000."},
      {{"0", "0", "0", "0", "-101", "25"},
       c.Text_Temperature_Min,
       "Значение поля «Температура, °C: от» (-101) вне допустимого диапазона: от -100 до 200."},
      {{"0", "0", "0", "0", "25", "-40"},
       c.Text_Temperature_Max,
       "Значение поля «Температура, °C: от» (25) больше значения поля «Температура, °C: до» (-40): нижняя "
       "граница диапазона не может быть больше верхней."},
  };
  chooseFile(*form, pathOf("rows.csv"));
  std::optional<RunSettings> seen;
  form->setRunEngine([&](const std::string&, const RunSettings& settings, auto&&...) {
    seen = settings;
    return RunOutcome{};
  });
  for (const Case& k : cases) {
    SCOPED_TRACE(k.message);
    // The texts are matched to the fields by position, so a case has to list six of them in the
    // order of fields; a shorter list would be read past its end.
    for (size_t i = 0; i < fields.size(); ++i) fields[i]->setText(QString::fromUtf8(k.typed[i]));
    messages_.clear();
    seen.reset();
    runCheck(*form);
    if (!k.named) {
      ASSERT_TRUE(seen);
      EXPECT_TRUE(messages_.empty());
      const ToleranceSettings& t = seen->tolerance;
      // Exact comparison works because these values are taken unscaled: "0,1" is read as the same
      // double as the literal 0.1, with no division in between as for the percentages.
      EXPECT_EQ(t.pathMin, k.taken.pathMin);
      EXPECT_EQ(t.pathMax, k.taken.pathMax);
      EXPECT_EQ(t.tempco, k.taken.tempco);
      EXPECT_EQ(t.shuntTempco, k.taken.shuntTempco);
      EXPECT_EQ(t.temperatureMin, k.taken.temperatureMin);
      EXPECT_EQ(t.temperatureMax, k.taken.temperatureMax);
      continue;
    }
    EXPECT_FALSE(seen);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text, QString::fromUtf8(k.message));
    // For a reversed range the message opens with the lower field, yet the focus goes to the upper
    // one. With 25 and -40 both ends are within -100 to 200, so it is the comparison of the two
    // that refuses them.
    EXPECT_EQ(QApplication::focusWidget(), k.named);
  }
}

TEST_F(ToleranceWindow, SettingsKeepTheNewEntriesAfterTheOldOnes) {
  {
    auto form = makeForm();
    ui(*form).Option_Calculate_Tolerances->setChecked(true);
    ui(*form).Text_Resistor_Tolerance->setText("0,5");
    ui(*form).Text_Shunt_Tolerance->setText("0,2");
    ui(*form).Text_Supply_Tolerance->setText("1");
    ui(*form).Text_Analyser_Error->setText("0,002");
    ui(*form).Text_Path_Resistance_Max->setText("0,2");
    ui(*form).Text_Temperature_Min->setText("-40");
    // The first form saves explicitly and is destroyed at the end of the block, so the second one
    // below starts from the file alone and shares no state with it.
    form->vSettings(kSave);
  }
  const QByteArray file = readFile(settingsPath());
  // The path's entries come after every entry of earlier versions, the last section's first.
  const qsizetype pathEntries = file.indexOf("Form_Main_Text_Path_Resistance_Min=0\n");
  ASSERT_GT(pathEntries, 0) << file.toStdString();
  // The slice runs up to the next section header, so it fixes the order, the values and the end of
  // the block: an entry added behind the temperatures would fail here. Fields that were not
  // touched are written with their defaults, and typed text keeps its comma.
  EXPECT_EQ(file.mid(pathEntries, file.indexOf("[Program_Settings]") - pathEntries),
            "Form_Main_Text_Path_Resistance_Min=0\nForm_Main_Text_Path_Resistance_Max=0,2\n"
            "Form_Main_Text_Tempco=0\nForm_Main_Text_Shunt_Tempco=0\nForm_Main_Text_Temperature_Min=-40\n"
            "Form_Main_Text_Temperature_Max=25\n");
  EXPECT_LT(file.indexOf("Form_Main_Check_Use_R_Measurement=1"),
            file.indexOf("Form_Main_Option_Calculate_Tolerances=True"));
  EXPECT_LT(file.indexOf("Form_Main_Text_Analyser_Error=0,002"), file.indexOf("[Program_Settings]"));
  EXPECT_TRUE(file.contains("Form_Main_Option_Check_Matrix=False"));
  auto form = makeForm();
  EXPECT_TRUE(messages_.empty());
  EXPECT_TRUE(ui(*form).Option_Calculate_Tolerances->isChecked()) << "start-up keeps the stored third mode";
  EXPECT_FALSE(ui(*form).Option_Check_Matrix->isChecked());
  // Restoring the option from the file must also switch its fields on, although nobody clicked it.
  EXPECT_TRUE(ui(*form).Text_Resistor_Tolerance->isEnabled());
  EXPECT_EQ(ui(*form).Text_Resistor_Tolerance->text(), "0,5");
  EXPECT_EQ(ui(*form).Text_Shunt_Tolerance->text(), "0,2");
  EXPECT_EQ(ui(*form).Text_Supply_Tolerance->text(), "1");
  EXPECT_EQ(ui(*form).Text_Analyser_Error->text(), "0,002");
  EXPECT_EQ(ui(*form).Text_Path_Resistance_Max->text(), "0,2");
  EXPECT_EQ(ui(*form).Text_Temperature_Min->text(), "-40");
}

TEST_F(ToleranceWindow, SettingsOfAnEarlierVersionRestoreTheDefaults) {
  writeDefaultSettings();  // the eight entries of Form_Main only
  // Both options are written so that the file still names a single mode. This has to follow the
  // default file and precede makeForm, which reads the entries while the window is built.
  vWrite_Ini(settingsPath().toStdString(), "Form_Main", "Form_Main_Option_Calculate_Accuracy_Voltage",
             "True");
  vWrite_Ini(settingsPath().toStdString(), "Form_Main", "Form_Main_Option_Check_Matrix", "False");
  auto form = makeForm();
  // Entries that are missing from the file are no error: the fields take their defaults without a
  // message.
  EXPECT_TRUE(messages_.empty());
  EXPECT_TRUE(ui(*form).Option_Calculate_Accuracy_Voltage->isChecked());
  EXPECT_FALSE(ui(*form).Option_Calculate_Tolerances->isChecked());
  EXPECT_EQ(ui(*form).Text_Resistor_Tolerance->text(), "1");
  EXPECT_EQ(ui(*form).Text_Shunt_Tolerance->text(), "0,1");
  EXPECT_EQ(ui(*form).Text_Supply_Tolerance->text(), "0");
  EXPECT_EQ(ui(*form).Text_Analyser_Error->text(), "");
  const FormControls c = ui(*form);
  for (QLineEdit* field :
       {c.Text_Path_Resistance_Min, c.Text_Path_Resistance_Max, c.Text_Tempco, c.Text_Shunt_Tempco})
    EXPECT_EQ(field->text(), "0") << field->objectName().toStdString();
  EXPECT_EQ(c.Text_Temperature_Min->text(), "25");
  EXPECT_EQ(c.Text_Temperature_Max->text(), "25");
}

TEST_F(ToleranceWindow, RunTakesTheFieldsAndEnablesTheButtonsForItsRows) {
  writeDefaultSettings();
  auto form = makeForm();
  EXPECT_FALSE(ui(*form).Command_Save_Thresholds->isEnabled());
  EXPECT_FALSE(ui(*form).Command_Level_Chart->isEnabled());
  ui(*form).Option_Calculate_Tolerances->setChecked(true);
  ui(*form).Text_Resistor_Tolerance->setText("0,5");
  ui(*form).Text_Voltage_Needed->setText("12");
  RunSettings seen;
  runTwoRows(*form, &seen);
  EXPECT_EQ(seen.mode, Mode::kTolerance);
  EXPECT_DOUBLE_EQ(seen.tolerance.resistorTolerance, 0.005);
  EXPECT_DOUBLE_EQ(seen.tolerance.shuntTolerance, 0.001);
  EXPECT_EQ(seen.tolerance.supplyTolerance, 0);
  EXPECT_DOUBLE_EQ(seen.tolerance.analyserError, 0.001) << "empty: one step of the analyser accuracy";
  EXPECT_EQ(seen.tolerance.supplyVoltage, 12) << "the run's supply voltage";
  EXPECT_TRUE(ui(*form).Command_Save_Thresholds->isEnabled());
  EXPECT_TRUE(ui(*form).Command_Level_Chart->isEnabled());
  EXPECT_TRUE(ui(*form).Frame_Tolerances->isEnabled());

  // The threshold table of the recorded row: a header and its three connections.
  QStringList filters;
  // The hook answers in place of the save dialog: it keeps the filters the window offered and
  // returns the path as the user's choice.
  setSaveDialogHook([&](const QString&, const QStringList& offered, const QString&) {
    filters = offered;
    return std::optional<QString>(pathOf("пороги.csv"));
  });
  ui(*form).Command_Save_Thresholds->click();
  EXPECT_EQ(filters.size(), 2);
  // Two resistors can be connected in 2 * 2 - 1 = 3 ways, the first, the second or both, which
  // with the header makes four lines. Row 2 was not recorded and adds none.
  EXPECT_EQ(readFile(pathOf("пороги.csv")).count('\n'), 4);
  EXPECT_TRUE(messages_.empty());
  // The folder in this path does not exist, so the file cannot be opened, and the failure must
  // reach the user as a message naming the button's handler.
  setSaveDialogHook([&](auto&&...) { return std::optional<QString>(pathOf("нет/пороги.csv")); });
  ui(*form).Command_Save_Thresholds->click();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_TRUE(messages_[0].text.startsWith("Ошибка функции Command_Save_Thresholds_Click №"))
      << messages_[0].text.toStdString();

  // Another mode's run leaves nothing to chart or tabulate; so does a run whose settings cannot be read.
  ui(*form).Option_Check_Matrix->setChecked(true);
  // The stub records row 1 for any sink it is given, whatever the mode, so the disabled button
  // shows that the window itself keeps the other modes' rows out.
  runTwoRows(*form);
  EXPECT_FALSE(ui(*form).Command_Save_Thresholds->isEnabled());
  ui(*form).Option_Calculate_Tolerances->setChecked(true);
  runTwoRows(*form);
  EXPECT_TRUE(ui(*form).Command_Level_Chart->isEnabled());
  ui(*form).Text_Supply_Tolerance->setText("букв");  // a bad value starts nothing: the last run's rows stay
  // The refusal comes before the engine, so the rows of the previous run and the enabled state of
  // the frame must both survive it.
  runTwoRows(*form);
  EXPECT_TRUE(ui(*form).Command_Level_Chart->isEnabled());
  EXPECT_TRUE(ui(*form).Frame_Tolerances->isEnabled());
}

TEST_F(ToleranceWindow, ChartWindowFollowsTheSelectedRow) {
  writeDefaultSettings();
  auto form = makeForm();
  ToleranceControls& t = *form->tolerance();
  ui(*form).Option_Calculate_Tolerances->setChecked(true);
  ui(*form).Check_Clear_Listbox_Results->setChecked(false);
  addLines(*form, {"Строка №1: from an earlier run."});
  runTwoRows(*form);  // lines 0 earlier, 1 separator, 2..4 row 1, 5..6 row 2
  setCurrentRow(*form, 3);
  ui(*form).Command_Level_Chart->click();
  LevelChartWindow* window = t.chartWindow();
  ASSERT_TRUE(window);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->View_Chart->chart().size(), 3);
  EXPECT_EQ(window->View_Chart->chart().tightest, 0) << "masks 2 and 1: the two single resistors";
  EXPECT_TRUE(window->Command_Save_Chart->isEnabled());

  // The window stays open and the same pointer is used from here on: a change of the selection
  // alone must refresh the chart, and an empty chart must also disable saving.
  setCurrentRow(*form, 6);  // row 2 has one value and no result
  EXPECT_TRUE(window->View_Chart->chart().size() == 0);
  EXPECT_FALSE(window->Command_Save_Chart->isEnabled());
  // This line starts with the same row title as the recorded one, so a lookup by text would find
  // row 1. The empty chart shows that rows are matched by their place in the list.
  setCurrentRow(*form, 0);  // a line of an earlier run
  EXPECT_TRUE(window->View_Chart->chart().size() == 0);
  setCurrentRow(*form, 4);
  EXPECT_EQ(window->View_Chart->chart().size(), 3);
}

TEST_F(ToleranceWindow, ChartZoomsAroundThePointerAndSaves) {
  LevelChartWindow window(nullptr);
  LevelChart chart;
  // The gaps between neighbouring bands are 1.0 - 0.6 = 0.4 and 2.0 - 1.2 = 0.8, so index 0 below
  // marks the narrower one, between the first two bands.
  chart.bands = {{1, 0.5, 0.6}, {2, 1.0, 1.2}, {3, 2.0, 2.5}};
  chart.tightest = 0;
  window.showChart(chart);
  window.show();
  LevelChartView& view = *window.View_Chart;
  const LevelRange whole = view.range();
  // The pointer stands a quarter of the way across. At the centre, a zoom around the middle of the
  // view would pass the check as well.
  const QPointF at(view.width() * 0.25, view.height() / 2.0);
  const double under = readingAtX(view.rect(), view.range(), at.x());
  // Qt reports 120 for one notch of a common wheel, so 240 is two notches. At a factor of 1.5 for
  // each, the range shrinks by 1.5 * 1.5 = 2.25, the divisor expected below.
  QWheelEvent wheel(at, view.mapToGlobal(at), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(&view, &wheel);
  EXPECT_NEAR(view.range().to - view.range().from, (whole.to - whole.from) / 2.25, 1e-12);
  EXPECT_NEAR(readingAtX(view.rect(), view.range(), at.x()), under, 1e-12)
      << "the reading under the pointer stays";
  window.Command_Zoom_Whole->click();
  // The comparison is exact, so the whole range has to be set again as it was; multiplying the
  // zoomed range back could miss it by a rounding error.
  EXPECT_EQ(view.range().from, whole.from);
  window.Command_Zoom_Out->click();
  EXPECT_EQ(view.range().to - view.range().from, whole.to - whole.from) << "never beyond the whole chart";

  setSaveDialogHook([&](auto&&...) { return std::optional<QString>(pathOf("диаграмма.svg")); });
  window.Command_Save_Chart->click();
  EXPECT_TRUE(readFile(pathOf("диаграмма.svg")).contains("<svg"));
  // The extension decides the outcome: .svg is written as SVG, and .bmp ends in an error message.
  // The count of one message below covers both saves, so the first must have raised none.
  setSaveDialogHook([&](auto&&...) { return std::optional<QString>(pathOf("диаграмма.bmp")); });
  window.Command_Save_Chart->click();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_TRUE(messages_[0].text.startsWith("Ошибка функции Command_Save_Chart_Click №"))
      << messages_[0].text.toStdString();
}

}  // namespace
}  // namespace tarvelin
