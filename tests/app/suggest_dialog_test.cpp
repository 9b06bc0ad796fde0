// The series search from the window: its button, a search on the worker thread into the result list and a
// table, cancel, and a field that is no number.
#include "app/suggest_dialog.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>

#include "app/level_chart_window.h"
#include "app/tolerance_controls.h"
#include "app/window_texts.h"
#include "common/texts.h"
#include "dialogs/save_dialog.h"
#include "settings/module_ini_functions.h"
#include "support/search_ranges.h"
#include "support/window_fixture.h"
#include "workbook/workbook.h"

namespace tarvelin {
namespace {

class SuggestDialogTest : public WindowTest {
 protected:
  // Opens the dialog through the window's button.
  SuggestDialog* openDialog(Form_Main& form) {
    auto* button = form.findChild<QPushButton*>(QStringLiteral("Command_Suggest"));
    EXPECT_NE(button, nullptr);
    if (!button) return nullptr;
    button->click();
    return form.findChild<SuggestDialog*>();
  }

  static void fill(SuggestDialog& dialog, int n, const char* series, const char* low, const char* high,
                   const char* seconds) {
    dialog.Spin_Conductors->setValue(n);
    dialog.Combo_Series->setCurrentText(QString::fromLatin1(series));
    dialog.Text_Low->setText(QString::fromLatin1(low));
    dialog.Text_High->setText(QString::fromLatin1(high));
    dialog.Text_Seconds->setText(QString::fromLatin1(seconds));
  }

  // Starts the search and waits for its end.
  static bool search(SuggestDialog& dialog) {
    QSignalSpy ended(&dialog, &SuggestDialog::searchEnded);
    dialog.Command_Start->click();
    return ended.count() == 1 || ended.wait(30000);
  }

  std::string entry(const char* key) const {
    return sRead_Ini(settingsPath().toStdString(), "SuggestDialog", key);
  }
};

TEST_F(SuggestDialogTest, ButtonSitsBesideTheRunButtonsAndFollowsTheRun) {
  writeDefaultSettings();
  auto form = makeForm();
  auto* button = form->findChild<QPushButton*>(QStringLiteral("Command_Suggest"));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text(), QString::fromUtf8("Подобрать ряд…"));
  layOut(*form, form->minimumSize());
  // In the row of buttons, after those of the list and before the help.
  EXPECT_GT(rectInWindow(button).left(), rectInWindow(ui(*form).Command_Print_Results).right());
  EXPECT_LT(rectInWindow(button).right(), rectInWindow(ui(*form).Command_Help).left());
  EXPECT_EQ(rectInWindow(button).top(), rectInWindow(ui(*form).Command_Help).top());
  ui(*form).Command_Check->setEnabled(false);
  EXPECT_FALSE(button->isEnabled());
  ui(*form).Command_Check->setEnabled(true);
  EXPECT_TRUE(button->isEnabled());
}

// The dialog searches with the main window's tolerance fields, supply voltage and analyser accuracy, whatever
// mode is selected there.
TEST_F(SuggestDialogTest, TakesTheMainWindowsTolerances) {
  writeDefaultSettings();
  auto form = makeForm();
  ui(*form).Text_Resistor_Tolerance->setText("2");
  ui(*form).Text_Shunt_Tolerance->setText("0");
  ui(*form).Text_Supply_Tolerance->setText("1");
  ui(*form).Text_Analyser_Error->setText("");  // one step of the analyser accuracy
  ui(*form).Text_Accuracy_Needed->setText("2");
  ui(*form).Text_Voltage_Needed->setText("12");
  ui(*form).Text_Precise_Tolerance->setText("1");
  SuggestDialog* dialog = openDialog(*form);
  ASSERT_NE(dialog, nullptr);
  const QString shown = dialog->Label_Tolerances->text();
  for (const char* part : {"резисторы 2 %", "шунт 0 %", "питание 1 %", "анализатора 0", "питания 12 В",
                           "Точный класс 1 %: выше ряды, которым нужно меньше проводников"})
    EXPECT_TRUE(shown.contains(QString::fromUtf8(part))) << part << " in " << shown.toStdString();
  EXPECT_TRUE(shown.contains("01 В") || shown.contains("0.01") || shown.contains("0,01"))
      << shown.toStdString();
}

// The main window's path and drift go to the search: the dialog states them, and every row's lines in the
// result list carry them after its figures, as a tolerance run's do.
TEST_F(SuggestDialogTest, SearchesUnderTheMainWindowsPath) {
  writeDefaultSettings();
  auto form = makeForm();
  ui(*form).Text_Path_Resistance_Min->setText("0");
  ui(*form).Text_Path_Resistance_Max->setText("0,5");
  ui(*form).Text_Tempco->setText("100");
  ui(*form).Text_Temperature_Min->setText("-40");
  ui(*form).Text_Temperature_Max->setText("85");
  SuggestDialog* dialog = openDialog(*form);
  ASSERT_NE(dialog, nullptr);
  const QString path = QString::fromUtf8("Сопротивление цепи проводника: от 0 до 0,5 Ом.");
  const QString drift =
      QString::fromUtf8("Уход от температуры: резисторы ±0,65 %, шунт ±0 % (от −40 до 85 °C).");
  EXPECT_TRUE(dialog->Label_Tolerances->text().endsWith(path + QLatin1Char(' ') + drift))
      << dialog->Label_Tolerances->text().toStdString();
  fill(*dialog, 3, "E6", "10", "1000", "20");
  dialog->Spin_Count->setValue(2);
  ASSERT_TRUE(search(*dialog));
  ASSERT_EQ(dialog->rows().size(), 2u);
  EXPECT_EQ(dialog->rows()[0].scaledCopies, 0);
  const QStringList shown = lines(*form);
  EXPECT_EQ(shown.filter(path).size(), 2);
  EXPECT_EQ(shown.filter(drift).size(), 2);
}

// A tolerance field that holds no valid value is named, as for a run, and no search dialog opens.
TEST_F(SuggestDialogTest, BadToleranceFieldOpensNothing) {
  writeDefaultSettings();
  auto form = makeForm();
  ui(*form).Text_Shunt_Tolerance->setText("0.2.");
  EXPECT_EQ(openDialog(*form), nullptr);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_TRUE(messages_[0].text.startsWith(QString::fromUtf8("Значение поля «Допуск шунта, %» («0.2.»)")));

  // A supply voltage that is no number searches at the default 5 V: an analyser error that passed against
  // no voltage at all is then out of range, and said so.
  ui(*form).Text_Shunt_Tolerance->setText("0.1");
  ui(*form).Text_Voltage_Needed->setText("x");
  ui(*form).Text_Analyser_Error->setText("6");
  EXPECT_EQ(openDialog(*form), nullptr);
  ASSERT_EQ(messages_.size(), 2u);
  EXPECT_TRUE(
      messages_[1].text.startsWith(QString::fromUtf8("Значение поля «Погрешность анализатора, В» (6)")))
      << messages_[1].text.toStdString();
}

// The search runs while the window keeps serving events; its rows go to the list and into a table.
TEST_F(SuggestDialogTest, SearchFillsTheListAndSavesATable) {
  writeDefaultSettings();
  auto form = makeForm();
  addLines(*form, {QStringLiteral("старая строка")});
  SuggestDialog* dialog = openDialog(*form);
  ASSERT_NE(dialog, nullptr);
  fill(*dialog, 3, "E6", "100", "1000", "20");
  dialog->Spin_Count->setValue(2);
  QSignalSpy ended(dialog, &SuggestDialog::searchEnded);
  dialog->Command_Start->click();
  EXPECT_TRUE(dialog->running() || ended.count() == 1);
  ASSERT_TRUE(ended.count() == 1 || ended.wait(30000));
  EXPECT_TRUE(dialog->Command_Start->isEnabled());
  EXPECT_EQ(dialog->Progress_Search->value(), 1000);
  ASSERT_EQ(dialog->rows().size(), 2u);

  QStringList shown = lines(*form);
  EXPECT_FALSE(shown.contains(QStringLiteral("старая строка")));  // "clear previous results" is ticked
  EXPECT_TRUE(shown.first().startsWith(QString::fromUtf8("Подбор ряда E6: проводников 3")));
  EXPECT_EQ(shown.filter(QString::fromUtf8("Подобранный ряд №")).size(), 2);
  EXPECT_EQ(currentRow(*form), 0);  // the search's first line, with the best row under it

  // The save goes through the program's save dialog, opened in the folder of the last table checked.
  const QString table = pathOf(QStringLiteral("ряды.csv"));
  ASSERT_TRUE(dialog->Command_Save->isEnabled());
  QStringList filters;
  QString folder;
  setSaveDialogHook([&](const QString&, const QStringList& offered, const QString& at) {
    filters = offered;
    folder = at;
    return std::optional<QString>(table);
  });
  dialog->Command_Save->click();
  setSaveDialogHook({});
  EXPECT_EQ(filters.size(), 2);
  EXPECT_EQ(folder, form->commonDialog().InitDir);
  auto workbook = openWorkbook(table.toStdString());
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(workbook->cell(r, c).number, dialog->rows()[r].values[c]);
  EXPECT_EQ(workbook->cell(2, 0).type, CellValue::Type::kEmpty);
}

// After a search the results shown are the search's: the status labels, the threshold table and the chart
// act on its rows, not on the tolerance run before it.
TEST_F(SuggestDialogTest, SearchResultsAreWhatTheTableAndTheChartTake) {
  writeDefaultSettings();
  auto form = makeForm();
  ToleranceControls& t = *form->tolerance();
  ui(*form).Option_Calculate_Tolerances->setChecked(true);
  chooseFile(*form, pathOf(QStringLiteral("rows.csv")));
  form->setRunEngine([&](const std::string&, const RunSettings&, ResultList& results, ProgressSink&,
                         const std::atomic<bool>&, const RecordOutputs& outputs) {
    results.append("Строка №1: 1000 2200.");
    results.append(".");
    const std::vector<double> values{1000, 2200};
    RowRecord row;
    row.row = 1;
    row.values = values;
    row.tolerance = ToleranceResult{1500, 0.1, 0b10, 0b01, 0.05, 0.05, true};
    for (RecordSink* sink : outputs.sinks) sink->record(row);
    return RunOutcome{};
  });
  ui(*form).Command_Check->click();
  ASSERT_TRUE(ui(*form).Command_Save_Thresholds->isEnabled());
  ui(*form).Label_Process->setText(QStringLiteral("старое"));
  ui(*form).Label_Rows->setText(QStringLiteral("1"));

  SuggestDialog* dialog = openDialog(*form);
  ASSERT_NE(dialog, nullptr);
  fill(*dialog, 3, "E6", "100", "1000", "20");
  dialog->Spin_Count->setValue(2);
  QSignalSpy ended(dialog, &SuggestDialog::searchEnded);
  dialog->Command_Start->click();
  ASSERT_TRUE(ended.count() == 1 || ended.wait(30000));
  ASSERT_EQ(dialog->rows().size(), 2u);
  dialog->close();
  EXPECT_EQ(ui(*form).Label_Process->text(), QString::fromUtf8(texts::kStatusFinished));
  EXPECT_EQ(ui(*form).Label_Rows->text(), QStringLiteral("2"));

  // The table: a header and the seven connections of each suggested row.
  ASSERT_TRUE(ui(*form).Command_Save_Thresholds->isEnabled());
  setSaveDialogHook([&](auto&&...) { return std::optional<QString>(pathOf(QStringLiteral("пороги.csv"))); });
  ui(*form).Command_Save_Thresholds->click();
  setSaveDialogHook({});
  EXPECT_EQ(readFile(pathOf(QStringLiteral("пороги.csv"))).count('\n'), 1 + 2 * 7);
  EXPECT_TRUE(messages_.empty());

  // The chart: the row whose lines are selected, none for the header line.
  ui(*form).Command_Level_Chart->click();
  ASSERT_TRUE(t.chartWindow());
  EXPECT_TRUE(t.chartWindow()->View_Chart->chart().size() == 0) << "the header line is selected";
  const QStringList shown = lines(*form);
  int second = -1;
  for (int i = 0; i < shown.size() && second < 0; ++i)
    if (shown[i].startsWith(QString::fromUtf8("Подобранный ряд №2:"))) second = i;
  ASSERT_GT(second, 0);
  setCurrentRow(*form, second + 1);
  EXPECT_EQ(t.chartWindow()->View_Chart->chart().size(), 7);
}

// "Отмена" stops the search and keeps the rows found until then: they go into the result list under a header
// that says the search was stopped early, and can be saved.
TEST_F(SuggestDialogTest, CancelStopsTheSearchAndShowsTheRowsFound) {
  writeDefaultSettings();
  auto form = makeForm();
  SuggestDialog* dialog = openDialog(*form);
  ASSERT_NE(dialog, nullptr);
  fill(*dialog, 9, "E96", "100", "100000", "600");
  QSignalSpy ended(dialog, &SuggestDialog::searchEnded);
  dialog->Command_Start->click();
  ASSERT_TRUE(dialog->running());
  EXPECT_TRUE(dialog->Command_Cancel->isEnabled());
  EXPECT_FALSE(dialog->Command_Start->isEnabled());
  // Until the progress counts rows, the best rows are still empty.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const QString status = dialog->Label_Status->text();
        return status.contains(QString::fromUtf8("рассчитано рядов ")) &&
               !status.contains(QString::fromUtf8("рассчитано рядов 0,"));
      },
      20000));
  dialog->Command_Cancel->click();
  EXPECT_EQ(dialog->Command_Cancel->text(), QString::fromUtf8("Отменяю..."));
  ASSERT_TRUE(ended.wait(20000));
  EXPECT_EQ(dialog->Label_Status->text(), QString::fromUtf8(texts::kStatusCancelled));
  const QStringList shown = lines(*form);
  ASSERT_FALSE(shown.isEmpty());
  EXPECT_TRUE(shown[0].startsWith(QString::fromUtf8("Подбор ряда E96: проводников 9")));
  EXPECT_TRUE(shown[0].endsWith(
      QString::fromUtf8(" (поиск остановлен досрочно: показаны лучшие ряды, найденные до остановки).")))
      << shown[0].toStdString();
  EXPECT_TRUE(shown[1].startsWith(QString::fromUtf8("Подобранный ряд №1: ")));
  EXPECT_TRUE(dialog->Command_Start->isEnabled());
  EXPECT_TRUE(dialog->Command_Save->isEnabled());
}

TEST_F(SuggestDialogTest, BadFieldsAreReportedAndNothingStarts) {
  writeDefaultSettings();
  auto form = makeForm();
  SuggestDialog* dialog = openDialog(*form);
  ASSERT_NE(dialog, nullptr);
  struct Case {
    const char *low, *high, *says;
  };
  for (const Case& c : {Case{"abc", "1000", "Сопротивление от"}, Case{"1000", "100", "пуст"},
                        Case{"100", "120", "значений: 1 — меньше, чем проводников (3)"}}) {
    messages_.clear();
    fill(*dialog, 3, "E6", c.low, c.high, "1");
    dialog->Command_Start->click();
    EXPECT_FALSE(dialog->running());
    ASSERT_EQ(messages_.size(), 1u) << c.says;
    EXPECT_TRUE(messages_[0].text.contains(QString::fromUtf8(c.says))) << messages_[0].text.toStdString();
  }
}

// The search time takes what the checker's --seconds takes (tests/cli/suggest_command_test.cpp).
TEST_F(SuggestDialogTest, SearchTimeTakesTheCheckersRange) {
  writeDefaultSettings();
  auto form = makeForm();
  SuggestDialog* dialog = openDialog(*form);
  ASSERT_NE(dialog, nullptr);
  for (const SearchSecondsCase& c : kSearchSecondsCases) {
    SCOPED_TRACE(c.text);
    messages_.clear();
    fill(*dialog, 3, "E6", "100", "1000", c.text);
    QSignalSpy ended(dialog, &SuggestDialog::searchEnded);
    dialog->Command_Start->click();
    EXPECT_EQ(dialog->running(), c.taken);
    if (dialog->running()) {
      dialog->Command_Cancel->click();
      ASSERT_TRUE(ended.count() == 1 || ended.wait(30000));
    } else {
      ASSERT_EQ(messages_.size(), 1u);
      EXPECT_TRUE(messages_[0].text.contains(QString::fromUtf8("«Время поиска, с»")))
          << messages_[0].text.toStdString();
    }
  }
}

// "Номиналы из файла…" takes the values through the program's open dialog; the search then chooses among the
// values of that table within the range, and the main window's tables keep their folder.
TEST_F(SuggestDialogTest, StockListFromAFile) {
  writeDefaultSettings();
  auto form = makeForm();
  const QString before = form->commonDialog().InitDir;
  QDir(folder()).mkdir(QStringLiteral("склад"));
  const QString stock = writeFile(QStringLiteral("склад/номиналы.csv"),
                                  "Номинал,Кол-во\n150,10\n330,2\n330,5\n1000,1\n2200,4\n47,3\n9100,1\n");
  chooseFile(*form, stock);
  SuggestDialog* dialog = openDialog(*form);
  ASSERT_NE(dialog, nullptr);
  dialog->Command_Stock->click();
  ASSERT_EQ(dialogCalls_.size(), 1u);
  EXPECT_EQ(dialogCalls_[0].title, QString::fromUtf8("Открыть файл номиналов"));
  EXPECT_EQ(dialog->stockPath(), stock);
  EXPECT_EQ(dialog->Combo_Series->currentText(), QString::fromUtf8("Номиналы из файла номиналы.csv"));
  EXPECT_EQ(form->commonDialog().InitDir, before);

  fill(*dialog, 3, "", "100", "5000", "20");
  dialog->Combo_Series->setCurrentIndex(dialog->Combo_Series->count() - 1);
  dialog->Spin_Count->setValue(3);
  ASSERT_TRUE(search(*dialog));
  ASSERT_FALSE(dialog->rows().empty()) << dialog->Label_Status->text().toStdString();
  const std::vector<double> offered{150, 330, 1000, 2200};  // 47 and 9100 lie outside the range
  for (const SuggestedRow& row : dialog->rows())
    for (double value : row.values)
      EXPECT_NE(std::find(offered.begin(), offered.end(), value), offered.end()) << value;
  EXPECT_TRUE(lines(*form).first().startsWith(
      QString::fromUtf8("Подбор ряда номиналы из файла: проводников 3, сопротивления от 100 до 5000 Ом")));

  // Too few values of the stock list in the range: said, and nothing is shown.
  fill(*dialog, 5, "", "100", "5000", "1");
  dialog->Combo_Series->setCurrentIndex(dialog->Combo_Series->count() - 1);
  ASSERT_TRUE(search(*dialog));
  EXPECT_TRUE(dialog->rows().empty());
  EXPECT_TRUE(dialog->Label_Status->text().contains(
      QString::fromUtf8("номиналы из файла дают значений: 4 — меньше, чем проводников (5)")))
      << dialog->Label_Status->text().toStdString();
}

// The dialog keeps its entries in its own section of the window's settings file, after the window's own, and
// takes them back the next time it opens; an entry that does not fit keeps the default.
TEST_F(SuggestDialogTest, RemembersItsSettings) {
  writeDefaultSettings();
  const QString stock = writeFile(QStringLiteral("stock.csv"), "100\n220\n470\n");
  {
    auto form = makeForm();
    SuggestDialog* dialog = openDialog(*form);
    ASSERT_NE(dialog, nullptr);
    fill(*dialog, 7, "E96", "47", "4,7e5", "2,5");
    dialog->Spin_Count->setValue(4);
    dialog->Check_Largest->setChecked(true);
    dialog->setStockPath(stock);
    dialog->Combo_Series->setCurrentText(QStringLiteral("E96"));  // the stock file is kept, not selected
    dialog->close();
  }
  EXPECT_EQ(entry("SuggestDialog_Conductors"), "7");
  EXPECT_EQ(entry("SuggestDialog_Series"), "E96");
  EXPECT_EQ(entry("SuggestDialog_Low"), "47");
  EXPECT_EQ(entry("SuggestDialog_High"), "4,7e5");  // as typed
  const QByteArray file = readFile(settingsPath());
  EXPECT_LT(file.indexOf("Form_Main_Check_Use_R_Measurement"), file.indexOf("[SuggestDialog]"));
  EXPECT_LT(file.indexOf("Form_Top"), file.indexOf("[SuggestDialog]"));
  {
    auto form = makeForm();
    SuggestDialog* dialog = openDialog(*form);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Spin_Conductors->value(), 7);
    EXPECT_TRUE(dialog->Check_Largest->isChecked());
    EXPECT_EQ(dialog->Combo_Series->currentText(), QStringLiteral("E96"));
    EXPECT_EQ(dialog->stockPath(), stock);
    EXPECT_EQ(dialog->Text_Low->text(), QStringLiteral("47"));
    EXPECT_EQ(dialog->Text_High->text(), QStringLiteral("4,7e5"));
    EXPECT_EQ(dialog->Spin_Count->value(), 4);
    EXPECT_EQ(dialog->Text_Seconds->text(), QStringLiteral("2,5"));
    dialog->Combo_Series->setCurrentIndex(dialog->Combo_Series->count() - 1);
    dialog->close();
  }
  EXPECT_EQ(entry("SuggestDialog_Series"), "Stock");
  vWrite_Ini(settingsPath().toStdString(), "SuggestDialog", "SuggestDialog_Conductors", "99");
  vWrite_Ini(settingsPath().toStdString(), "SuggestDialog", "SuggestDialog_Count", "x");
  {
    auto form = makeForm();
    SuggestDialog* dialog = openDialog(*form);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Spin_Conductors->value(), 6);
    EXPECT_EQ(dialog->Spin_Count->value(), 10);
    EXPECT_EQ(dialog->Combo_Series->currentText(), QString::fromUtf8("Номиналы из файла stock.csv"));
    EXPECT_TRUE(messages_.empty());
  }
}

// A found row is charted and tabled from the dialog; "Проверить в главном окне" runs every row found in the
// main window's mode, as a table of those rows would be checked.
TEST_F(SuggestDialogTest, RowActions) {
  writeDefaultSettings();
  auto form = makeForm();
  SuggestDialog* dialog = openDialog(*form);
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(dialog->Command_Row_Chart->isEnabled());
  EXPECT_FALSE(dialog->Command_Row_Check->isEnabled());
  EXPECT_FALSE(dialog->Command_Check_All->isEnabled());
  fill(*dialog, 3, "E6", "100", "1000", "20");
  dialog->Spin_Count->setValue(2);
  ASSERT_TRUE(search(*dialog));
  ASSERT_EQ(dialog->List_Rows->rowCount(), 2);
  EXPECT_EQ(dialog->List_Rows->item(1, SuggestDialog::kColumnRank)->text(), "2");
  EXPECT_TRUE(dialog->List_Rows->item(1, SuggestDialog::kColumnRank)
                  ->toolTip()
                  .startsWith(QString::fromUtf8("Подобранный ряд №2:")));
  EXPECT_FALSE(dialog->Command_Row_Firmware->isEnabled()) << "the ADC is off";
  dialog->List_Rows->selectRow(1);

  dialog->Command_Row_Chart->click();
  ASSERT_TRUE(dialog->chartWindow());
  EXPECT_EQ(dialog->chartWindow()->View_Chart->chart().size(), 7);
  EXPECT_NE(dialog->chartWindow()->View_Chart->chart().title.find("2"), std::string::npos)
      << dialog->chartWindow()->View_Chart->chart().title;

  const QString table = pathOf(QStringLiteral("ряд2.csv"));
  setSaveDialogHook([&](auto&&...) { return std::optional<QString>(table); });
  dialog->Command_Row_Thresholds->click();
  setSaveDialogHook({});
  const QList<QByteArray> rows = readFile(table).trimmed().split('\n');
  ASSERT_EQ(rows.size(), 1 + 7);  // the header and the selected row's seven connections
  EXPECT_TRUE(rows[1].startsWith("2,")) << rows[1].toStdString();

  const QString report = pathOf(QStringLiteral("ряд2.pdf"));
  setSaveDialogHook([&](auto&&...) { return std::optional<QString>(report); });
  dialog->Command_Row_Report->click();
  setSaveDialogHook({});
  EXPECT_TRUE(readFile(report).startsWith("%PDF-"));

  // The check beside the row's other actions checks the selected row alone; the one beside the table's save
  // checks every row found.
  ui(*form).Option_Check_Matrix->setChecked(true);
  ui(*form).Check_Clear_Listbox_Results->setChecked(true);
  for (const bool all : {false, true}) {
    SCOPED_TRACE(all ? "all rows" : "the selected row");
    if (all) {
      dialog = openDialog(*form);
      ASSERT_NE(dialog, nullptr);
      fill(*dialog, 3, "E6", "100", "1000", "20");
      dialog->Spin_Count->setValue(2);
      ASSERT_TRUE(search(*dialog));
      dialog->List_Rows->selectRow(1);
    }
    const std::vector<SuggestedRow> found = dialog->rows();
    ASSERT_EQ(found.size(), 2u);
    std::vector<SuggestedRow> checked = found;
    if (!all) checked = {found[1]};
    (all ? dialog->Command_Check_All : dialog->Command_Row_Check)->click();
    QTest::qWait(50);
    EXPECT_TRUE(form->findChildren<SuggestDialog*>().isEmpty() || !dialog->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(ui(*form).Command_Check->isEnabled() && !lines(*form).isEmpty(), 10000);
    const QStringList shown = lines(*form);
    EXPECT_EQ(shown.filter(QString::fromUtf8("Строка №")).size(), static_cast<int>(checked.size()))
        << shown.join('\n').toStdString();
    for (size_t r = 0; r < checked.size(); ++r) {
      QString row = QString::fromUtf8("Строка №%1: ").arg(r + 1);
      const QStringList of = shown.filter(row);
      ASSERT_EQ(of.size(), 1) << row.toStdString() << "\n" << shown.join('\n').toStdString();
      QStringList values;
      for (double value : checked[r].values) values << QString::number(value);
      EXPECT_EQ(of[0], row + values.join(' ') + QLatin1Char('.'));
    }
    EXPECT_EQ(ui(*form).Label_Rows->text(), QString::number(checked.size()));
  }
  EXPECT_TRUE(messages_.empty());
}

// With the main window's ADC on, the search ranks and shows the rows in its codes, and a found row gets its
// firmware header, its threshold table with the codes and its level chart from the dialog.
TEST_F(SuggestDialogTest, FirmwareHeaderOfASelectedRowWithTheAdc) {
  writeDefaultSettings();
  auto form = makeForm();
  form->findChild<QCheckBox*>(QStringLiteral("Check_Adc_Codes"))->setChecked(true);
  form->findChild<QLineEdit*>(QStringLiteral("Text_Adc_Bits"))->setText(QStringLiteral("16"));
  SuggestDialog* dialog = openDialog(*form);
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(
      dialog->Label_Tolerances->text().endsWith(QString::fromUtf8("в кодах АЦП главного окна (16 бит).")))
      << dialog->Label_Tolerances->text().toStdString();
  EXPECT_FALSE(dialog->Label_Tolerances->text().contains(QString::fromUtf8("анализатора")))
      << "the ADC's error stands for the analyser's";
  fill(*dialog, 3, "E6", "100", "1000", "20");
  dialog->Spin_Count->setValue(2);
  ASSERT_TRUE(search(*dialog));
  ASSERT_EQ(dialog->List_Rows->rowCount(), 2);
  for (const SuggestedRow& row : dialog->rows()) {
    ASSERT_TRUE(row.adc());
    EXPECT_TRUE(row.adc()->minAdcBits) << "the rows kept get their fewest bits";
  }
  EXPECT_GE(dialog->rows()[0].figures().maxResistorTolerance,
            dialog->rows()[1].figures().maxResistorTolerance);
  EXPECT_EQ(
      lines(*form).filter(QString::fromUtf8(" ЕМР при разрядности АЦП 16 бит между состояниями")).size(), 2)
      << lines(*form).join('\n').toStdString();
  EXPECT_TRUE(lines(*form).filter(QString::fromUtf8("Наибольшая погрешность анализатора")).isEmpty());
  dialog->List_Rows->selectRow(1);
  dialog->Command_Row_Chart->click();
  ASSERT_NE(dialog->chartWindow(), nullptr);
  EXPECT_TRUE(dialog->chartWindow()->isVisible());
  dialog->chartWindow()->close();
  ASSERT_TRUE(dialog->Command_Row_Firmware->isEnabled());
  const QString header = pathOf(QStringLiteral("ряд2.h"));
  setSaveDialogHook([&](auto&&...) { return std::optional<QString>(header); });
  dialog->Command_Row_Firmware->click();
  setSaveDialogHook({});
  ASSERT_TRUE(messages_.empty()) << messages_[0].text.toStdString();
  const QByteArray text = readFile(header);
  EXPECT_TRUE(text.contains("#define TARVELIN_CONDUCTORS 3")) << text.toStdString();
  EXPECT_TRUE(text.contains("#define TARVELIN_ADC_BITS 16"));
  for (double value : dialog->rows()[1].values)
    EXPECT_TRUE(text.contains(QByteArray::number(value))) << value;
  // The main window's prefix names the identifiers; one that is no usable C name is said, and nothing asked.
  auto* prefix = form->findChild<QLineEdit*>(QStringLiteral("Text_Firmware_Prefix"));
  const QString named = pathOf(QStringLiteral("right.h"));
  int asked = 0;
  setSaveDialogHook([&](auto&&...) { return ++asked, std::optional<QString>(named); });
  prefix->setText(QStringLiteral("if"));
  dialog->Command_Row_Firmware->click();
  EXPECT_EQ(asked, 0);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_TRUE(
      messages_[0].text.startsWith(QString::fromUtf8("Значение поля «Префикс имен» (if) не подходит")))
      << messages_[0].text.toStdString();
  messages_.clear();
  prefix->setText(QStringLiteral("right"));
  dialog->Command_Row_Firmware->click();
  setSaveDialogHook({});
  EXPECT_TRUE(messages_.empty());
  EXPECT_TRUE(readFile(named).contains("static inline uint32_t right_decode(uint32_t code)"));
  EXPECT_FALSE(readFile(named).contains("decode_checked"));
  prefix->clear();  // an empty field stands for the default
  // The main window's box of the bands, as it is at the save.
  auto* bands = form->findChild<QCheckBox*>(QStringLiteral("Check_Firmware_Bands"));
  bands->setChecked(true);
  setSaveDialogHook([&](auto&&...) { return std::optional<QString>(named); });
  dialog->Command_Row_Firmware->click();
  setSaveDialogHook({});
  bands->setChecked(false);
  EXPECT_TRUE(readFile(named).contains("static inline uint32_t tarvelin_decode_checked(uint32_t code)"));

  // The threshold table of the row gets the codes' columns and the open state's line.
  const QString table = pathOf(QStringLiteral("ряд2.csv"));
  setSaveDialogHook([&](auto&&...) { return std::optional<QString>(table); });
  dialog->Command_Row_Thresholds->click();
  setSaveDialogHook({});
  const QList<QByteArray> rows = readFile(table).trimmed().split('\n');
  ASSERT_EQ(rows.size(), 1 + 1 + 7) << readFile(table).toStdString();
  EXPECT_TRUE(
      rows[0].trimmed().endsWith(QString::fromUtf8(",Код от,Код до,\"Порог до следующего, код\"").toUtf8()))
      << rows[0].toStdString();
  // A table that cannot be written is said as every save of a record says it.
  setSaveDialogHook(
      [&](auto&&...) { return std::optional<QString>(pathOf(QStringLiteral("нет/ряд2.csv"))); });
  dialog->Command_Row_Thresholds->click();
  setSaveDialogHook({});
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_TRUE(messages_[0].text.startsWith("Ошибка функции Command_Row_Thresholds_Click №"))
      << messages_[0].text.toStdString();
  messages_.clear();
  // And its report, in the same codes (the row analysed once with the ADC, as for the table).
  const QString report = pathOf(QStringLiteral("ряд2.pdf"));
  setSaveDialogHook([&](auto&&...) { return std::optional<QString>(report); });
  dialog->Command_Row_Report->click();
  setSaveDialogHook({});
  EXPECT_TRUE(messages_.empty()) << messages_[0].text.toStdString();
  EXPECT_TRUE(readFile(report).startsWith("%PDF-"));

  // So is its chart, and the chart window follows the selection in codes.
  dialog->Command_Row_Chart->click();
  ASSERT_TRUE(dialog->chartWindow());
  const LevelChart& chart = dialog->chartWindow()->View_Chart->chart();
  EXPECT_EQ(chart.adcBits, 16);
  EXPECT_EQ(chart.size(), 1 + 7);
  EXPECT_EQ(chart.mask(0), 0u) << "the open state first";
  EXPECT_EQ(chart.title.find("Строка №2:"), 0u) << chart.title;
  EXPECT_NE(chart.subtitle.find("; АЦП 16 бит"), std::string::npos) << chart.subtitle;
  dialog->List_Rows->selectRow(0);
  EXPECT_EQ(chart.title.find("Строка №1:"), 0u) << chart.title;
  EXPECT_EQ(chart.adcBits, 16);
  EXPECT_TRUE(messages_.empty());

  // The rows in the main window's list: the chart of a selected one is in its codes there too.
  const std::vector<double> second = dialog->rows()[1].values;
  dialog->close();
  const QStringList shown = lines(*form);
  int line = -1;
  for (int i = 0; i < shown.size() && line < 0; ++i)
    if (shown[i].startsWith(QString::fromUtf8("Подобранный ряд №2:"))) line = i;
  ASSERT_GT(line, 0);
  setCurrentRow(*form, line + 1);
  ui(*form).Command_Level_Chart->click();
  LevelChartWindow* main = form->tolerance()->chartWindow();
  ASSERT_TRUE(main);
  EXPECT_EQ(main->View_Chart->chart().adcBits, 16);
  ASSERT_EQ(main->View_Chart->chart().size(), 1 + 7);
  EXPECT_EQ(main->View_Chart->chart().mask(0), 0u);
  std::string values;
  for (double value : second) values += " " + QString::number(value).toStdString();
  EXPECT_EQ(main->View_Chart->chart().title, "Строка №2:" + values);
  EXPECT_TRUE(messages_.empty());

  // And its threshold table and firmware header, from the main window's buttons.
  const QString mainTable = pathOf(QStringLiteral("главное.csv"));
  setSaveDialogHook([&](auto&&...) { return std::optional<QString>(mainTable); });
  ui(*form).Command_Save_Thresholds->click();
  setSaveDialogHook({});
  ASSERT_TRUE(messages_.empty()) << messages_[0].text.toStdString();
  EXPECT_TRUE(readFile(mainTable).contains(QString::fromUtf8(",Код от,Код до,").toUtf8()))
      << readFile(mainTable).toStdString();
  const QString mainHeader = pathOf(QStringLiteral("главное.h"));
  setSaveDialogHook([&](auto&&...) { return std::optional<QString>(mainHeader); });
  setCurrentRow(*form, line + 1);
  ui(*form).Command_Save_Firmware->click();
  setSaveDialogHook({});
  EXPECT_TRUE(messages_.empty()) << messages_[0].text.toStdString();
  EXPECT_TRUE(readFile(mainHeader).contains("#define TARVELIN_ADC_BITS 16"));
}

// The dialog stands beside the main window, not modal; its rows are a table of their figures as the lines
// give them. Closed and opened again it is the same dialog with the rows of the last search, and takes the
// main window's fields as they are now for the next search.
TEST_F(SuggestDialogTest, TableOfTheRowsComesBackWhenOpenedAgain) {
  writeDefaultSettings();
  auto form = makeForm();
  SuggestDialog* dialog = openDialog(*form);
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(dialog->isModal());
  EXPECT_EQ(dialog->windowModality(), Qt::NonModal);
  fill(*dialog, 3, "E6", "100", "1000", "20");
  dialog->Spin_Count->setValue(2);
  ASSERT_TRUE(search(*dialog));
  QTableWidget* table = dialog->List_Rows;
  QStringList headers;
  for (int c = 0; c < table->columnCount(); ++c) headers << table->horizontalHeaderItem(c)->text();
  EXPECT_EQ(headers.join('|').replace('\n', ' '),
            "№|Номиналы, Ом|Наибольший допуск резисторов, %|Наименьший запас, В|Шунт, Ом|Вывод");
  ASSERT_EQ(table->rowCount(), 2);
  // Each cell says what the row's lines in the result list say.
  const QStringList shown = lines(*form);
  for (int r = 0; r < 2; ++r) {
    SCOPED_TRACE(r);
    auto cell = [&](int column) { return table->item(r, column)->text(); };
    const QString head = QString::fromUtf8("Подобранный ряд №%1: ").arg(r + 1);
    int at = 0;
    while (at < shown.size() && !shown[at].startsWith(head)) ++at;
    ASSERT_LT(at, shown.size());
    EXPECT_EQ(shown[at], head + cell(SuggestDialog::kColumnValues) + ".");
    const QStringList of = shown.mid(at, 7);
    EXPECT_TRUE(
        of.contains(QString::fromUtf8("Оптимальный шунт: %1 Ом.").arg(cell(SuggestDialog::kColumnShunt))))
        << of.join('\n').toStdString();
    EXPECT_TRUE(of.filter(QString::fromUtf8("Наименьший запас: %1 В").arg(cell(SuggestDialog::kColumnMargin)))
                    .size() == 1)
        << of.join('\n').toStdString();
    EXPECT_TRUE(of.contains(
        QString::fromUtf8("Наибольший допуск резисторов: %1 %.").arg(cell(SuggestDialog::kColumnTolerance))))
        << of.join('\n').toStdString();
    EXPECT_EQ(cell(SuggestDialog::kColumnVerdict),
              of.contains(QString::fromUtf8(texts::kToleranceVerdictGood)) ? "подходит" : "не подходит");
  }
  const QString firstValues = table->item(0, SuggestDialog::kColumnValues)->text();

  dialog->close();
  EXPECT_FALSE(dialog->isVisible());
  ui(*form).Text_Resistor_Tolerance->setText("2");
  EXPECT_EQ(openDialog(*form), dialog);
  EXPECT_TRUE(dialog->isVisible());
  ASSERT_EQ(dialog->List_Rows->rowCount(), 2);
  EXPECT_EQ(dialog->List_Rows->item(0, SuggestDialog::kColumnValues)->text(), firstValues);
  EXPECT_TRUE(dialog->Command_Row_Chart->isEnabled());
  EXPECT_TRUE(dialog->Label_Tolerances->text().contains(QString::fromUtf8("резисторы 2 %")))
      << dialog->Label_Tolerances->text().toStdString();
  EXPECT_EQ(form->findChildren<SuggestDialog*>().size(), 1);
}

// Sorted by any column, the row actions act on the row selected, not on the row at that place in the
// ranking.
TEST_F(SuggestDialogTest, SortedTableActsOnTheSelectedRow) {
  writeDefaultSettings();
  auto form = makeForm();
  SuggestDialog* dialog = openDialog(*form);
  ASSERT_NE(dialog, nullptr);
  fill(*dialog, 3, "E6", "100", "1000", "20");
  dialog->Spin_Count->setValue(3);
  ASSERT_TRUE(search(*dialog));
  QTableWidget* table = dialog->List_Rows;
  ASSERT_EQ(table->rowCount(), 3);
  // Ranked best first, so the resistor tolerance falls down the ranking; sorted by it, the order turns.
  table->sortItems(SuggestDialog::kColumnTolerance, Qt::AscendingOrder);
  for (int r = 1; r < 3; ++r)
    EXPECT_LE(table->item(r - 1, SuggestDialog::kColumnTolerance)->data(Qt::UserRole).toDouble(),
              table->item(r, SuggestDialog::kColumnTolerance)->data(Qt::UserRole).toDouble());
  table->sortItems(SuggestDialog::kColumnRank, Qt::DescendingOrder);
  EXPECT_EQ(table->item(0, SuggestDialog::kColumnRank)->text(), "3");
  table->selectRow(0);
  EXPECT_EQ(dialog->selectedRank(), 2);

  const std::vector<double> values = dialog->rows()[2].values;
  ui(*form).Option_Check_Matrix->setChecked(true);
  dialog->Command_Row_Check->click();
  QTRY_VERIFY_WITH_TIMEOUT(ui(*form).Command_Check->isEnabled() &&
                               !lines(*form).filter(QString::fromUtf8("Строка №1: ")).isEmpty(),
                           10000);
  QStringList expected;
  for (double value : values) expected << QString::number(value);
  EXPECT_EQ(lines(*form).filter(QString::fromUtf8("Строка №1: ")).value(0),
            QString::fromUtf8("Строка №1: ") + expected.join(' ') + ".");
}

// While a search runs the main window's list can be copied and saved, but no check starts (both fill the
// list): it says why and opens no file. While a check runs, the dialog starts no search and says why.
TEST_F(SuggestDialogTest, SearchAndCheckRunOneAtATime) {
  writeDefaultSettings();
  auto form = makeForm();
  addLines(*form, {QStringLiteral("строка")});
  chooseFile(*form, pathOf("нет.csv"));
  SuggestDialog* dialog = openDialog(*form);
  ASSERT_NE(dialog, nullptr);
  fill(*dialog, 9, "E96", "100", "100000", "600");
  QSignalSpy ended(dialog, &SuggestDialog::searchEnded);
  dialog->Command_Start->click();
  ASSERT_TRUE(dialog->running());
  EXPECT_TRUE(ui(*form).List_Results->isEnabled());
  EXPECT_TRUE(ui(*form).Command_Save_Results->isEnabled());
  ui(*form).Command_Copy->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("строка"));
  ui(*form).Command_Check->click();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].text, QString::fromUtf8(window_texts::kRunWhileSearching));
  EXPECT_TRUE(dialogCalls_.empty()) << "no table was asked for";
  dialog->Command_Cancel->click();
  ASSERT_TRUE(ended.count() == 1 || ended.wait(20000));

  bool startedInRun = false;
  form->setRunEngine([&](auto&&... args) {
    auto& progress = std::get<3>(std::forward_as_tuple(args...));
    progress.report(Progress{});
    dialog->Command_Start->click();
    startedInRun = dialog->running();
    return RunOutcome{};
  });
  ui(*form).Command_Check->click();
  EXPECT_FALSE(startedInRun);
  ASSERT_EQ(messages_.size(), 2u);
  EXPECT_EQ(messages_[1].text, QString::fromUtf8(window_texts::kSuggestMainBusy));
}

}  // namespace
}  // namespace tarvelin
