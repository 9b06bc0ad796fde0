// The measuring chain in the window: the ADC, shunt and yield fields beside the tolerance fields, their
// rules, their settings entries and what a run takes of them.
#include "app/adc_controls.h"

#include <QApplication>
#include <QComboBox>
#include <QRegularExpression>
#include <QTabBar>
#include <QTimer>

#include "app/level_chart_window.h"
#include "app/suggest_dialog.h"
#include "app/tolerance_controls.h"
#include "app/window_settings.h"
#include "dialogs/save_dialog.h"
#include "settings/module_ini_functions.h"
#include "support/window_fixture.h"

namespace tarvelin {
namespace {

using AdcWindow = WindowTest;

std::vector<QWidget*> chainControls(const Form_Main& form) {
  const FormControls c = ui(form);
  return {c.Command_Save_Firmware, c.Frame_Adc, c.Frame_Yield};
}

// The new column stands right of the tolerance column inside the window, overlapping nothing; its fields
// follow the tolerance mode, the ADC's the code model's check box too.
TEST_F(AdcWindow, ColumnBesideTheToleranceFieldsFollowsTheMode) {
  writeDefaultSettings();
  auto form = makeForm();
  const FormControls c = ui(*form);
  EXPECT_EQ(c.Command_Save_Firmware->text(), QString::fromUtf8("Сохранить для прошивки…"));
  layOut(*form, QSize(1900, 1000));
  EXPECT_EQ(rectInWindow(c.Command_Save_Firmware).top(), rectInWindow(c.Command_Save_Thresholds).top());
  EXPECT_GT(rectInWindow(c.Command_Save_Firmware).left(), rectInWindow(c.Command_Level_Chart).right());
  const std::vector<QWidget*> fixed = fixedControls(*form);
  for (QWidget* added : chainControls(*form)) {
    EXPECT_TRUE(form->rect().contains(rectInWindow(added))) << added->objectName().toStdString();
    for (QWidget* other : fixed) {
      if (other == added || other->isAncestorOf(added)) continue;
      EXPECT_FALSE(rectInWindow(other).intersects(rectInWindow(added)))
          << added->objectName().toStdString() << " over " << other->objectName().toStdString();
    }
  }
  // Inside the frames, every label and field clear of the others and within its frame.
  for (QGroupBox* frame : {c.Frame_Adc, c.Frame_Yield}) {
    const QList<QWidget*> inside = frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* a : inside) {
      EXPECT_TRUE(frame->rect().contains(a->geometry())) << a->objectName().toStdString();
      for (QWidget* b : inside) {
        if (a == b || a->objectName().isEmpty() || b->objectName().isEmpty()) continue;
        EXPECT_FALSE(a->geometry().intersects(b->geometry()))
            << a->objectName().toStdString() << " over " << b->objectName().toStdString();
      }
    }
  }

  // A field is enabled only while it applies; a disabled one keeps its text.
  const std::vector<QWidget*> adcFields{c.Text_Adc_Bits, c.Text_Adc_Reference, c.Text_Adc_Error,
                                        c.Text_Adc_Gain_Error, c.Combo_Shunt_Series};
  const std::vector<QWidget*> otherFields{c.Check_Adc_Codes, c.Text_Shunt_Value, c.Text_Yield_Testers,
                                          c.Combo_Yield_Distribution};
  auto enabled = [](const std::vector<QWidget*>& fields, bool on) {
    for (QWidget* field : fields) EXPECT_EQ(field->isEnabled(), on) << field->objectName().toStdString();
  };
  enabled(adcFields, false);
  enabled(otherFields, false);
  c.Option_Calculate_Tolerances->click();
  enabled(adcFields, false);
  enabled(otherFields, true);
  EXPECT_TRUE(c.Text_Analyser_Error->isEnabled());
  c.Text_Analyser_Error->setText(QStringLiteral("0,01"));
  c.Check_Adc_Codes->click();
  enabled(adcFields, true);
  EXPECT_FALSE(c.Text_Analyser_Error->isEnabled()) << "the ADC's error takes its place";
  EXPECT_FALSE(c.Text_Accuracy_Needed->isEnabled()) << "it stood for an empty analyser error";
  EXPECT_EQ(c.Text_Analyser_Error->text(), QStringLiteral("0,01"));
  // The reference tolerance applies to a fixed reference, not to the supply.
  const std::pair<const char*, bool> references[] = {{"", false},   {"supply", false}, {" SUPPLY ", false},
                                                     {"2,5", true}, {"abc", true},     {"  ", false}};
  for (const auto& [reference, fixed] : references) {
    c.Text_Adc_Reference->setText(QString::fromUtf8(reference));
    EXPECT_EQ(c.Text_Adc_Reference_Tolerance->isEnabled(), fixed) << reference;
  }
  c.Text_Adc_Reference->setText(QStringLiteral("2,5"));
  c.Check_Adc_Codes->click();
  EXPECT_FALSE(c.Text_Adc_Reference_Tolerance->isEnabled());
  EXPECT_TRUE(c.Text_Analyser_Error->isEnabled());
  EXPECT_TRUE(c.Text_Accuracy_Needed->isEnabled());
  c.Check_Adc_Codes->click();
  c.Option_Check_Matrix->click();
  EXPECT_FALSE(c.Text_Analyser_Error->isEnabled());
  EXPECT_FALSE(c.Text_Adc_Reference_Tolerance->isEnabled());
  c.Option_Calculate_Accuracy_Voltage->click();
  EXPECT_TRUE(c.Text_Accuracy_Needed->isEnabled()) << "the accuracy mode's own field, the ADC's box ticked";
  c.Option_Calculate_Tolerances->click();
  EXPECT_FALSE(c.Text_Accuracy_Needed->isEnabled());
  c.Option_Check_Matrix->click();
  enabled(adcFields, false);
  enabled(otherFields, false);
  EXPECT_FALSE(c.Command_Save_Firmware->isEnabled()) << "no run with the ADC's codes yet";
}

// The fields keep what was typed; a comma or a point is taken; a value that does not do is named with its
// range, keeps its text and its focus, and no run starts.
TEST_F(AdcWindow, FieldRulesStopTheRunAndNameTheField) {
  writeDefaultSettings();
  auto form = makeForm();
  const FormControls c = ui(*form);
  c.Option_Calculate_Tolerances->setChecked(true);
  c.Check_Adc_Codes->setChecked(true);
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  struct Case {
    QLineEdit* field;
    const char* typed;
    const char* message;  // the start of the message; empty: the run starts
  };
  const Case cases[] = {
      {c.Text_Adc_Bits, "16", ""},
      {c.Text_Adc_Bits, " 1 ", ""},
      {c.Text_Adc_Bits, "32", ""},
      {c.Text_Adc_Bits, "0",
       "Значение поля «Разрядность АЦП, бит» («0») должно быть целым числом от 1 до 32."},
      {c.Text_Adc_Bits, "33", "Значение поля «Разрядность АЦП, бит» («33») должно быть целым"},
      {c.Text_Adc_Bits, "12,5", "Значение поля «Разрядность АЦП, бит» («12,5») должно быть целым"},
      {c.Text_Adc_Bits, "", "Значение поля «Разрядность АЦП, бит» («») должно быть целым числом от 1 до 32."},
      {c.Text_Adc_Reference, "", ""},  // the supply
      {c.Text_Adc_Reference, "2,5", ""},
      {c.Text_Adc_Reference, "3.3", ""},
      {c.Text_Adc_Reference, "0",
       "Значение поля «Опорное напряжение АЦП, В» (0) вне допустимого диапазона: больше 0."},
      {c.Text_Adc_Reference, "2,5.1",
       "Значение поля «Опорное напряжение АЦП, В» («2,5.1») не является числом. Введите опорное напряжение "
       "АЦП, В, больше 0; пустое поле — опорное напряжение равно напряжению питания."},
      {c.Text_Adc_Reference_Tolerance, "0,5", ""},
      {c.Text_Adc_Reference_Tolerance, "100",
       "Значение поля «Допуск опорного напряжения, %» (100) вне допустимого диапазона: от 0 и меньше 100."},
      {c.Text_Adc_Error, "0.5", ""},
      {c.Text_Adc_Error, "-1",
       "Значение поля «Погрешность АЦП, ЕМР» (-1) вне допустимого диапазона: от 0 и больше."},
      {c.Text_Adc_Gain_Error, "abc", "Значение поля «Ошибка усиления АЦП, %» («abc») не является числом."},
      {c.Text_Shunt_Value, "", ""},
      {c.Text_Shunt_Value, "3010", ""},
      {c.Text_Shunt_Value, "4,7e3", ""},
      {c.Text_Shunt_Value, "0", "Значение поля «Шунт, Ом» (0) вне допустимого диапазона: больше 0."},
      {c.Text_Shunt_Value, "кОм",
       "Значение поля «Шунт, Ом» («кОм») не является числом. Введите число больше 0; дробную часть можно "
       "отделить запятой или точкой. Пустое поле — шунт подбирается."},
      {c.Text_Yield_Testers, "", ""},
      {c.Text_Yield_Testers, "10000", ""},
      {c.Text_Yield_Testers, "0",
       "Значение поля «Число тестеров в выборке» («0») должно быть целым числом от 1 до 100000000."},
      {c.Text_Yield_Testers, "1e3,5", "Значение поля «Число тестеров в выборке» («1e3,5») должно быть целым"},
  };
  const std::vector<QLineEdit*> fields{
      c.Text_Adc_Bits,     c.Text_Adc_Reference,  c.Text_Adc_Reference_Tolerance,
      c.Text_Adc_Error,    c.Text_Adc_Gain_Error, c.Text_Shunt_Value,
      c.Text_Yield_Testers};
  // A fixed reference, so that its tolerance is read.
  const QStringList defaults{"12", "2,5", "0", "1", "0", "", ""};
  bool ran = false;  // outlives the loop: the engine set below stays the window's after it
  for (const Case& k : cases) {
    SCOPED_TRACE(k.field->objectName().toStdString() + " '" + k.typed + "'");
    for (size_t i = 0; i < fields.size(); ++i) fields[i]->setText(defaults[static_cast<int>(i)]);
    k.field->setFocus();
    k.field->setText(QString::fromUtf8(k.typed));
    c.Text_Voltage_Needed->setFocus();
    messages_.clear();
    dialogCalls_.clear();
    ran = false;
    chooseFile(*form, pathOf("rows.csv"));
    form->setRunEngine([&](auto&&...) {
      ran = true;
      return RunOutcome{};
    });
    runCheck(*form);
    EXPECT_EQ(k.field->text(), QString::fromUtf8(k.typed)) << "the text stays as typed";
    if (!*k.message) {
      EXPECT_TRUE(ran);
      EXPECT_TRUE(messages_.empty()) << messages_[0].text.toStdString();
      continue;
    }
    EXPECT_FALSE(ran);
    EXPECT_TRUE(dialogCalls_.empty()) << "no file is asked for";
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_TRUE(messages_[0].text.startsWith(QString::fromUtf8(k.message)))
        << messages_[0].text.toStdString();
    EXPECT_EQ(QApplication::focusWidget(), k.field);
  }
  // A field that does not apply is not read: the main window's analyser error with the code model on, the
  // reference tolerance with the supply as reference, the ADC's fields while the code model is off, none of
  // them in another mode.
  for (size_t i = 0; i < fields.size(); ++i) fields[i]->setText(defaults[static_cast<int>(i)]);
  c.Text_Analyser_Error->setText("abc");
  c.Text_Adc_Reference->setText("");
  c.Text_Adc_Reference_Tolerance->setText("abc");
  messages_.clear();
  runCheck(*form);
  EXPECT_TRUE(messages_.empty()) << messages_[0].text.toStdString();
  c.Text_Adc_Reference->setText("2,5");
  runCheck(*form);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_TRUE(messages_[0].text.contains(QString::fromUtf8("Допуск опорного напряжения")));
  c.Text_Adc_Reference_Tolerance->setText("0");
  c.Text_Adc_Bits->setText("abc");
  c.Check_Adc_Codes->setChecked(false);
  messages_.clear();
  runCheck(*form);
  ASSERT_EQ(messages_.size(), 1u) << "the analyser error applies again";
  EXPECT_TRUE(messages_[0].text.contains(QString::fromUtf8("Погрешность анализатора")));
  c.Text_Analyser_Error->clear();
  c.Check_Adc_Codes->setChecked(false);
  messages_.clear();
  runCheck(*form);
  EXPECT_TRUE(messages_.empty());
  c.Text_Shunt_Value->setText("abc");
  c.Option_Check_Matrix->setChecked(true);
  runCheck(*form);
  EXPECT_TRUE(messages_.empty());
}

// A tolerance run takes the chain's settings: the fixed shunt, and with the code model on the ADC, the shunt
// series' values and the yield; an empty field leaves its setting out.
TEST_F(AdcWindow, RunTakesTheChainSettings) {
  writeDefaultSettings();
  auto form = makeForm();
  const FormControls c = ui(*form);
  c.Option_Calculate_Tolerances->setChecked(true);
  std::optional<RunSettings> seen;
  chooseFile(*form, pathOf("rows.csv"));
  form->setRunEngine([&](const std::string&, const RunSettings& settings, auto&&...) {
    seen = settings;
    return RunOutcome{};
  });
  for (const auto& [typed, shunt] : {std::pair<const char*, std::optional<double>>{"4,7e3", 4700},
                                     {" 3010.5 ", 3010.5},
                                     {"", std::nullopt}}) {
    c.Text_Shunt_Value->setText(typed);
    seen.reset();
    runCheck(*form);
    ASSERT_TRUE(seen) << typed;
    EXPECT_EQ(seen->tolerance.fixedShunt, shunt) << typed;
    EXPECT_FALSE(seen->adc);
    EXPECT_FALSE(seen->yield);
  }

  c.Combo_Shunt_Series->setCurrentText("E12");
  c.Check_Adc_Codes->setChecked(true);
  c.Text_Adc_Bits->setText("10");
  c.Text_Adc_Reference->setText("2,5");
  c.Text_Adc_Reference_Tolerance->setText("0.2");
  c.Text_Adc_Error->setText("1,5");
  c.Text_Adc_Gain_Error->setText("0,5");
  c.Text_Yield_Testers->setText("2000");
  c.Combo_Yield_Distribution->setCurrentIndex(1);
  runCheck(*form);
  ASSERT_TRUE(seen && seen->adc);
  EXPECT_EQ(seen->adc->bits, 10);
  EXPECT_EQ(seen->adc->reference, 2.5);
  EXPECT_DOUBLE_EQ(seen->adc->referenceTolerance, 0.002);
  EXPECT_EQ(seen->adc->error, 1.5);
  EXPECT_DOUBLE_EQ(seen->adc->gainError, 0.005);
  EXPECT_EQ(seen->shuntSeries, std::optional<std::string>("E12"));
  ASSERT_TRUE(seen->adc->standardShunts);
  const std::vector<double>& shunts = *seen->adc->standardShunts;
  EXPECT_NE(std::find(shunts.begin(), shunts.end(), 8200.0), shunts.end());
  EXPECT_EQ(std::find(shunts.begin(), shunts.end(), 7500.0), shunts.end()) << "an E24 value";
  ASSERT_TRUE(seen->yield);
  EXPECT_EQ(seen->yield->testers, 2000);
  EXPECT_EQ(seen->yield->distribution, YieldDistribution::kNormal);

  c.Text_Adc_Reference->setText("");  // the supply
  c.Combo_Shunt_Series->setCurrentIndex(0);
  runCheck(*form);
  ASSERT_TRUE(seen && seen->adc);
  EXPECT_FALSE(seen->adc->reference);
  EXPECT_FALSE(seen->adc->standardShunts);
  EXPECT_FALSE(seen->shuntSeries);
}

// The chain's fields are resolved with the tolerance fields: of several bad fields the topmost is named, the
// tolerance frame's first, then the ADC's, the shunt's and the yield's; the search takes the chain's ADC,
// but neither its fixed shunt nor its yield.
TEST_F(AdcWindow, SeveralBadFieldsNameTheTopmostAndTheSearchTakesTheAdc) {
  writeDefaultSettings();
  auto form = makeForm();
  const FormControls c = ui(*form);
  c.Option_Calculate_Tolerances->setChecked(true);
  c.Check_Adc_Codes->setChecked(true);
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  const std::pair<QLineEdit*, const char*> bad[] = {{c.Text_Resistor_Tolerance, "2"},
                                                    {c.Text_Adc_Bits, "10"},
                                                    {c.Text_Adc_Gain_Error, "0"},
                                                    {c.Text_Shunt_Value, "470"},
                                                    {c.Text_Yield_Testers, "100"}};
  for (const auto& [field, good] : bad) field->setText(QStringLiteral("x"));
  chooseFile(*form, pathOf("rows.csv"));
  bool ran = false;
  form->setRunEngine([&](auto&&...) {
    ran = true;
    return RunOutcome{};
  });
  for (const auto& [field, good] : bad) {
    SCOPED_TRACE(field->objectName().toStdString());
    messages_.clear();
    runCheck(*form);
    EXPECT_FALSE(ran);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(QApplication::focusWidget(), field) << messages_[0].text.toStdString();
    field->setText(QString::fromLatin1(good));
  }
  messages_.clear();
  runCheck(*form);
  EXPECT_TRUE(ran);
  EXPECT_TRUE(messages_.empty());

  auto* suggest = form->findChild<QPushButton*>(QStringLiteral("Command_Suggest"));
  ASSERT_TRUE(suggest);
  suggest->click();
  auto* dialog = form->findChild<SuggestDialog*>();
  ASSERT_TRUE(dialog);
  const RunSettings& settings = dialog->rowsSettings();
  ASSERT_TRUE(settings.adc);
  EXPECT_EQ(settings.adc->bits, 10);
  EXPECT_EQ(settings.tolerance.resistorTolerance, 0.02);
  EXPECT_FALSE(settings.tolerance.fixedShunt);
  EXPECT_FALSE(settings.yield);
  dialog->close();
}

// The entries come after the tolerance fields', with the shunt series and the distribution kept as names;
// a file of an earlier version gives the defaults; a series the program does not know stops the restore.
TEST_F(AdcWindow, SettingsRoundTrip) {
  {
    auto form = makeForm();
    const FormControls c = ui(*form);
    c.Option_Calculate_Tolerances->setChecked(true);
    c.Check_Adc_Codes->setChecked(true);
    c.Text_Adc_Bits->setText("10");
    c.Text_Adc_Reference->setText("2,048");
    c.Text_Adc_Reference_Tolerance->setText("0,1");
    c.Text_Adc_Error->setText("2");
    c.Text_Adc_Gain_Error->setText("0.5");
    c.Combo_Shunt_Series->setCurrentText("E96");
    c.Text_Shunt_Value->setText("abc");  // kept as typed, as the tolerance fields are
    c.Text_Yield_Testers->setText("5000");
    c.Combo_Yield_Distribution->setCurrentIndex(1);
    form->vSettings(kSave);
  }
  const QByteArray file = readFile(settingsPath());
  EXPECT_LT(file.indexOf("Form_Main_Text_Analyser_Error="), file.indexOf("Form_Main_Check_Adc_Codes=1"));
  EXPECT_TRUE(file.contains("Form_Main_Combo_Shunt_Series=E96\n"));
  EXPECT_TRUE(file.contains("Form_Main_Combo_Yield_Distribution=normal\n"));
  EXPECT_LT(file.indexOf("Form_Main_Combo_Yield_Distribution"), file.indexOf("[Program_Settings]"));
  {
    auto form = makeForm();
    const FormControls c = ui(*form);
    EXPECT_TRUE(messages_.empty());
    EXPECT_TRUE(c.Check_Adc_Codes->isChecked());
    EXPECT_TRUE(c.Text_Adc_Bits->isEnabled());
    EXPECT_EQ(c.Text_Adc_Bits->text(), "10");
    EXPECT_EQ(c.Text_Adc_Reference->text(), "2,048");
    EXPECT_EQ(c.Text_Adc_Reference_Tolerance->text(), "0,1");
    EXPECT_EQ(c.Text_Adc_Error->text(), "2");
    EXPECT_EQ(c.Text_Adc_Gain_Error->text(), "0.5");
    EXPECT_EQ(c.Combo_Shunt_Series->currentText(), "E96");
    EXPECT_EQ(c.Text_Shunt_Value->text(), "abc");
    EXPECT_EQ(c.Text_Yield_Testers->text(), "5000");
    EXPECT_EQ(c.Combo_Yield_Distribution->currentIndex(), 1);
  }

  writeDefaultSettings();  // an earlier version's file: no entry of the new fields
  {
    auto form = makeForm();
    const FormControls c = ui(*form);
    EXPECT_TRUE(messages_.empty());
    EXPECT_FALSE(c.Check_Adc_Codes->isChecked());
    EXPECT_EQ(c.Text_Adc_Bits->text(), "12");
    EXPECT_EQ(c.Text_Adc_Reference->text(), "");
    EXPECT_EQ(c.Text_Adc_Error->text(), "1");
    EXPECT_EQ(c.Combo_Shunt_Series->currentIndex(), 0);
    EXPECT_EQ(c.Text_Yield_Testers->text(), "");
    EXPECT_EQ(c.Combo_Yield_Distribution->currentIndex(), 0);
  }

  vWrite_Ini(settingsPath().toStdString(), "Form_Main", "Form_Main_Combo_Shunt_Series", "E7");
  auto form = makeForm();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_TRUE(messages_[0].text.contains(QString::fromUtf8("Недопустимое значение свойства")))
      << messages_[0].text.toStdString();
  EXPECT_EQ(ui(*form).Combo_Shunt_Series->currentIndex(), 0);
}

// "Сохранить для прошивки…" writes the header of the row whose lines are selected, after a run in the ADC's
// codes; an unsuitable row is refused naming its pair, a line of no row is said.
TEST_F(AdcWindow, FirmwareHeaderOfTheSelectedRow) {
  writeDefaultSettings();
  auto form = makeForm();
  const FormControls c = ui(*form);
  c.Option_Calculate_Tolerances->setChecked(true);
  const QString table = writeFile("rows.csv", "1000,2200,4700\n1000,1001\n");
  chooseFile(*form, table);
  runCheck(*form);
  EXPECT_FALSE(c.Command_Save_Firmware->isEnabled()) << "a run in volts";

  c.Check_Adc_Codes->setChecked(true);
  c.Text_Adc_Bits->setText("12");
  runCheck(*form);
  ASSERT_TRUE(c.Command_Save_Firmware->isEnabled());
  const QStringList shown = lines(*form);
  auto lineOf = [&](const char* start) {
    for (int i = 0; i < shown.size(); ++i)
      if (shown[i].startsWith(QString::fromUtf8(start))) return i;
    return -1;
  };
  const int first = lineOf("Строка №1:"), second = lineOf("Строка №2:");
  ASSERT_GE(first, 0);
  ASSERT_GT(second, first);

  QString offered;
  const QString header = pathOf("пороги.h");
  setSaveDialogHook([&](const QString&, const QStringList& filters, const QString&) {
    offered = filters.join('|');
    return std::optional<QString>(header);
  });
  setCurrentRow(*form, first + 1);  // a line of row 1 below its first
  c.Command_Save_Firmware->click();
  EXPECT_EQ(offered, QString::fromUtf8("Заголовок C (*.h)"));
  const QByteArray text = readFile(header);
  EXPECT_TRUE(text.contains("#define TARVELIN_CONDUCTORS 3")) << text.toStdString();
  EXPECT_TRUE(text.contains("#define TARVELIN_ADC_BITS 12"));
  EXPECT_TRUE(text.contains("tarvelin_decode"));
  EXPECT_TRUE(messages_.empty());
  // A header that cannot be written is said as every save of a record says it.
  setSaveDialogHook([&](auto&&...) { return std::optional<QString>(pathOf("нет/пороги.h")); });
  c.Command_Save_Firmware->click();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_TRUE(messages_[0].text.startsWith("Ошибка функции Command_Save_Firmware_Click №"))
      << messages_[0].text.toStdString();
  EXPECT_TRUE(messages_[0].text.contains(QString::fromUtf8("нет/пороги.h")));
  messages_.clear();
  setSaveDialogHook([&](const QString&, const QStringList& filters, const QString&) {
    offered = filters.join('|');
    return std::optional<QString>(header);
  });

  offered.clear();
  setCurrentRow(*form, second);
  c.Command_Save_Firmware->click();
  EXPECT_TRUE(offered.isEmpty()) << "no file is asked for an unsuitable row";
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].text, QString::fromUtf8("Ряд непригоден: коды состояний «2» и «1» перекрываются; "
                                                 "заголовок для прошивки не записан"));

  messages_.clear();
  addLines(*form, {QStringLiteral("строка не из расчета")});
  setCurrentRow(*form, static_cast<int>(shown.size()));
  c.Command_Save_Firmware->click();
  setSaveDialogHook({});
  EXPECT_TRUE(offered.isEmpty());
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].text,
            QString::fromUtf8("Выберите в списке результатов строку последнего расчета в кодах АЦП."));
}

// The prefix field names the header's identifiers; a prefix that is no usable C name is refused naming the
// field before a file is asked for; tables above 64 KiB are written and their size said.
TEST_F(AdcWindow, FirmwareHeaderPrefixAndSize) {
  writeDefaultSettings();
  auto form = makeForm();
  const FormControls c = ui(*form);
  EXPECT_EQ(c.Text_Firmware_Prefix->text(), QStringLiteral("tarvelin"));
  c.Option_Calculate_Tolerances->setChecked(true);
  c.Check_Adc_Codes->setChecked(true);
  // Binary weights with exact parts: 32768 states, each at least 8 codes from the next.
  c.Text_Adc_Bits->setText("20");
  c.Text_Adc_Error->setText("0");
  c.Text_Resistor_Tolerance->setText("0");
  c.Text_Shunt_Tolerance->setText("0");
  c.Text_Shunt_Value->setText("0,5");
  chooseFile(*form, writeFile("rows.csv", "16384,8192,4096,2048,1024,512,256,128,64,32,16,8,4,2,1\n"));
  runCheck(*form);
  ASSERT_TRUE(c.Command_Save_Firmware->isEnabled());
  int asked = 0;
  const QString header = pathOf("channel.h");
  setSaveDialogHook([&](const QString&, const QStringList&, const QString&) {
    ++asked;
    return std::optional<QString>(header);
  });
  setCurrentRow(*form, 0);

  c.Text_Firmware_Prefix->setText("2ch");
  c.Command_Save_Firmware->click();
  EXPECT_EQ(asked, 0);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(
      messages_[0].text,
      QString::fromUtf8("Значение поля «Префикс имен» (2ch) не подходит: нужно имя C из латинских букв, "
                        "цифр и «_», начинающееся с буквы, до 50 знаков, не ключевое слово C или C++."));
  EXPECT_FALSE(QFileInfo::exists(header));

  messages_.clear();
  c.Text_Firmware_Prefix->setText(" chan_b ");
  c.Command_Save_Firmware->click();
  setSaveDialogHook({});
  EXPECT_EQ(asked, 1);
  const QByteArray text = readFile(header);
  EXPECT_TRUE(text.contains("#ifndef CHAN_B_THRESHOLDS_H")) << text.left(2000).toStdString();
  EXPECT_TRUE(text.contains("static inline uint32_t chan_b_decode(uint32_t code)"));
  EXPECT_FALSE(text.contains("tarvelin_"));
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].text,
            QString::fromUtf8("Таблицы заголовка для прошивки занимают 196604 байт, больше "
                              "64 КиБ: проверьте, что они помещаются во флеш-память "
                              "микроконтроллера"));
}

// The check box beside the button: the header saved while it is ticked holds the bands and the checked
// decoder, one saved without it none; a run with it ticked counts the yield's flagged testers, and the box
// is kept in the settings file.
TEST_F(AdcWindow, FirmwareBandsBoxGivesTheHeaderItsBandsAndTheYieldItsShares) {
  writeDefaultSettings();
  auto form = makeForm();
  const FormControls c = ui(*form);
  EXPECT_FALSE(c.Check_Firmware_Bands->isChecked());
  EXPECT_EQ(c.Check_Firmware_Bands->text(), QString::fromUtf8("Полосы кодов и проверка по ним"));
  c.Option_Calculate_Tolerances->setChecked(true);
  c.Check_Adc_Codes->setChecked(true);
  c.Text_Yield_Testers->setText("500");
  c.Check_Firmware_Bands->setChecked(true);
  chooseFile(*form, writeFile("rows.csv", "1000,2200,4700\n"));
  runCheck(*form);
  const QStringList shown = lines(*form);
  ASSERT_EQ(shown.size(), 8) << shown.join("\n").toStdString();
  EXPECT_TRUE(shown[6].endsWith(QString::fromUtf8(
      "из 500 испытанных; сообщают о неисправности 0 %, читают чужое состояние 0 %; все состояния читаются "
      "верно.")))
      << shown[6].toStdString();

  const QString header = pathOf("bands.h");
  setSaveDialogHook(
      [&](const QString&, const QStringList&, const QString&) { return std::optional<QString>(header); });
  setCurrentRow(*form, 0);
  c.Command_Save_Firmware->click();
  EXPECT_TRUE(readFile(header).contains("static inline uint32_t tarvelin_decode_checked(uint32_t code)"));
  c.Check_Firmware_Bands->setChecked(false);
  c.Command_Save_Firmware->click();
  setSaveDialogHook({});
  EXPECT_FALSE(readFile(header).contains("decode_checked"));
  EXPECT_TRUE(messages_.empty());

  c.Check_Firmware_Bands->setChecked(true);
  form->vSettings(kSave);
  form.reset();
  EXPECT_TRUE(readFile(settingsPath()).contains("Form_Main_Check_Firmware_Bands=1"));
  EXPECT_TRUE(ui(*makeForm()).Check_Firmware_Bands->isChecked());
}

// "Текущая операция" follows a tolerance run: the yield's testers with its share done and the time left;
// a cancel during the yield keeps the row's lines made before it.
TEST_F(AdcWindow, YieldShowsItsProgressAndCancelKeepsTheLinesBeforeIt) {
  writeDefaultSettings();
  auto form = makeForm();
  const FormControls c = ui(*form);
  c.Option_Calculate_Tolerances->setChecked(true);
  c.Text_Yield_Testers->setText("1000000");
  chooseFile(*form, writeFile("row.csv", "100,150,220,330,470,680,1000,1500,2200,3300,4700,6800\n"));
  QStringList captions;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    const QString caption = c.Label_Process->text();
    if (captions.isEmpty() || captions.back() != caption) captions << caption;
    if (caption.startsWith(QString::fromUtf8("Расчет выхода годных, шунт ")) && caption.contains("осталось"))
      c.Command_Cancel->click();
  });
  watch.start(0);
  runCheck(*form);
  watch.stop();
  const auto yieldCaption = std::find_if(captions.begin(), captions.end(), [](const QString& caption) {
    return caption.startsWith(QString::fromUtf8("Расчет выхода годных, шунт "));
  });
  ASSERT_NE(yieldCaption, captions.end()) << captions.join('\n').toStdString();
  EXPECT_TRUE(QRegularExpression(QString::fromUtf8(": \\d+ / 1000000, \\d+ %, осталось \\d+:\\d\\d$"))
                  .match(*yieldCaption)
                  .hasMatch())
      << yieldCaption->toStdString();
  for (const QString& caption : captions)
    EXPECT_FALSE(caption.startsWith(QString::fromUtf8("Расчет параллельных соединений")))
        << caption.toStdString();
  EXPECT_EQ(c.Label_Process->text(), QString::fromUtf8("Расчеты остановлены."));
  const QStringList shown = lines(*form);
  ASSERT_FALSE(shown.isEmpty());
  EXPECT_TRUE(shown.back().startsWith(QString::fromUtf8("Вывод: ряд "))) << shown.join('\n').toStdString();
}

// Pixels of the overlap colour in a picture of the chart view, below its captions and legend.
bool redInPlot(const QImage& image) {
  for (int y = 100; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) == qRgb(214, 39, 40)) return true;
  return false;
}

// With the ADC on, the chart of the selected row is in its codes: the open state first, a red dip where the
// codes of an unsuitable row overlap and none for a suitable one; a click names the band with its codes.
TEST_F(AdcWindow, ChartOfTheSelectedRowInCodes) {
  writeDefaultSettings();
  auto form = makeForm();
  const FormControls c = ui(*form);
  c.Option_Calculate_Tolerances->setChecked(true);
  chooseFile(*form, writeFile("rows.csv", "1000,2200,4700\n1000,1001\n"));
  c.Check_Adc_Codes->setChecked(true);
  c.Text_Adc_Bits->setText("12");
  runCheck(*form);
  const QStringList shown = lines(*form);
  const int second = static_cast<int>(shown.indexOf(QRegularExpression(QString::fromUtf8("^Строка №2:.*"))));
  ASSERT_GT(second, 0);
  setCurrentRow(*form, 1);
  c.Command_Level_Chart->click();
  LevelChartWindow* window = form->tolerance()->chartWindow();
  ASSERT_TRUE(window && window->isVisible());
  LevelChartView& view = *window->View_Chart;
  EXPECT_EQ(view.chart().adcBits, 12);
  ASSERT_EQ(view.chart().size(), 8) << "the open state and seven connections";
  EXPECT_EQ(view.chart().mask(0), 0u);
  EXPECT_EQ(view.chart().subtitle.find("Шунт "), 0u);
  EXPECT_NE(view.chart().subtitle.find("; АЦП 12 бит, опорное напряжение — питание"), std::string::npos)
      << view.chart().subtitle;
  EXPECT_EQ(window->Tab_Chart_View->currentIndex(), 0) << "three values: the level view";
  EXPECT_FALSE(redInPlot(view.grab().toImage()));
  window->Tab_Chart_View->setCurrentIndex(1);
  EXPECT_FALSE(redInPlot(view.grab().toImage())) << "the margin view";

  window->Tab_Chart_View->setCurrentIndex(0);
  int x = 0;
  while (x < view.width() && readingAtX(view.rect(), view.range(), x) < view.chart().nominal(0)) ++x;
  QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(x, view.height() / 2));
  const QString selection = window->Text_Chart_Selection->text();
  EXPECT_TRUE(
      selection.startsWith(QString::fromUtf8("Полоса «нет соединения»: номинал 0 ЕМР, от -1 до 1 ЕМР "
                                             "(коды 0…1); порог выше: код ")))
      << selection.toStdString();

  setCurrentRow(*form, second);  // 1000 and 1001: their codes overlap
  ASSERT_EQ(view.chart().size(), 4);
  EXPECT_FALSE(view.chart().toldApartAfter(view.chart().tightest));
  EXPECT_TRUE(redInPlot(view.grab().toImage()));
  window->Tab_Chart_View->setCurrentIndex(1);
  EXPECT_TRUE(redInPlot(view.grab().toImage())) << "the margin view";
  EXPECT_TRUE(messages_.empty());
}

}  // namespace
}  // namespace tarvelin
