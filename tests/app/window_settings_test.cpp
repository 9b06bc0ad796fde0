// vSettings: the settings file written at close and read at start-up, and its failures.
#include "app/window_settings.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <string>
#include <tuple>
#include <vector>

#include "settings/module_ini_functions.h"
#include "support/window_fixture.h"

namespace tarvelin {
namespace {

// Saving is an explicit vSettings(kSave), while a restore happens inside makeForm(): a test
// prepares the file first, makes the form, then looks at the controls and at messages_. Writing an
// entry after makeForm() would not reach that form.
class WindowSettings : public WindowTest {
 protected:
  // Goes through the program's own INI reader, so a check made with it compares the parsed value;
  // tests that care about bytes, order or line ends use readFile() instead.
  std::string read(const char* section, const char* key) {
    return sRead_Ini(settingsPath().toStdString(), section, key);
  }
};

TEST_F(WindowSettings, FirstSaveWritesEveryEntryInControlOrder) {
  auto form = makeForm();
  // Positions are stored in units of 1440 to the inch, so the expected numbers depend on the
  // screen's dpi: at 96 dpi, x = 150 becomes 2250 and y = 90 becomes 1350.
  form->move(150, 90);
  form->vSettings(kSave);
  const QByteArray left = QByteArray::number(qRound(150.0 * 1440 / form->logicalDpiX()));
  const QByteArray top = QByteArray::number(qRound(90.0 * 1440 / form->logicalDpiY()));
  // The whole file is compared as bytes, so adding, renaming or moving an entry in the save must
  // be matched here. Check boxes are stored as numbers, options as True or False, and fractions
  // with a decimal comma.
  QByteArray expected =
      "[Form_Main]\n"
      "Form_Main_Check_Good_Results_Only=0\n"
      "Form_Main_Text_Shunt_Accuracy_Needed=3\n"
      "Form_Main_Text_Voltage_Needed=5\n"
      "Form_Main_Text_Accuracy_Needed=3\n"
      "Form_Main_Option_Calculate_Accuracy_Voltage=False\n"
      "Form_Main_Option_Check_Matrix=True\n"
      "Form_Main_Check_Clear_Listbox_Results=1\n"
      "Form_Main_Check_Use_R_Measurement=0\n"
      "Form_Main_Option_Calculate_Tolerances=False\n"
      "Form_Main_Text_Resistor_Tolerance=1\n"
      "Form_Main_Text_Shunt_Tolerance=0,1\n"
      "Form_Main_Text_Supply_Tolerance=0\n"
      "Form_Main_Text_Analyser_Error=\n"
      "Form_Main_Text_Precise_Tolerance=\n"
      "Form_Main_Check_Adc_Codes=0\n"
      "Form_Main_Text_Adc_Bits=12\n"
      "Form_Main_Text_Adc_Reference=\n"
      "Form_Main_Text_Adc_Reference_Tolerance=0\n"
      "Form_Main_Text_Adc_Error=1\n"
      "Form_Main_Text_Adc_Gain_Error=0\n"
      "Form_Main_Combo_Shunt_Series=none\n"
      "Form_Main_Text_Shunt_Value=\n"
      "Form_Main_Text_Yield_Testers=\n"
      "Form_Main_Combo_Yield_Distribution=uniform\n"
      "Form_Main_Text_Firmware_Prefix=tarvelin\n"
      "Form_Main_Check_Firmware_Bands=0\n"
      "Form_Main_Text_Path_Resistance_Min=0\n"
      "Form_Main_Text_Path_Resistance_Max=0\n"
      "Form_Main_Text_Tempco=0\n"
      "Form_Main_Text_Shunt_Tempco=0\n"
      "Form_Main_Text_Temperature_Min=25\n"
      "Form_Main_Text_Temperature_Max=25\n"
      "[Program_Settings]\n"
      "Form_Left=" +
      left + "\n" + "Form_Top=" + top + "\n" + "InitDir=" + folder().toUtf8() + "\n" +
      "Form_Width=" + QByteArray::number(qRound(form->width() * 1440.0 / form->logicalDpiX())) + "\n" +
      "Form_Height=" + QByteArray::number(qRound(form->height() * 1440.0 / form->logicalDpiY())) + "\n";
#ifdef _WIN32
  // Done after the text is complete, so that the computed position and size lines are converted as
  // well.
  expected.replace("\n", "\r\n");  // a new file gets the platform's line ends
#endif
  EXPECT_EQ(readFile(settingsPath()), expected);
  EXPECT_TRUE(messages_.empty());
}

TEST_F(WindowSettings, RoundTripRestoresModeTextsAndPosition) {
  {
    // The block ends the first form's scope before the second form is made, so what the second one
    // shows has to come from the file.
    auto form = makeForm();
    ui(*form).Option_Calculate_Accuracy_Voltage->setChecked(true);
    ui(*form).Text_Voltage_Needed->setText("букв");  // stored as typed, corrected only on focus loss
    ui(*form).Text_Accuracy_Needed->setText("2,5");
    ui(*form).Check_Good_Results_Only->setChecked(true);
    ui(*form).Check_Clear_Listbox_Results->setChecked(false);
    form->move(-40, 200);  // partly beyond the left edge: stored at 0
    // The odd amounts above the minimum keep the stored size apart from the smallest one, which a
    // form that restored nothing could also have.
    form->resize(form->minimumWidth() + 37, form->minimumHeight() + 21);
    form->vSettings(kSave);
    // The save corrects the window itself as well as the stored number: x was -40 before the call.
    EXPECT_EQ(form->x(), 0);
  }
  EXPECT_EQ(read("Program_Settings", "Form_Left"), "0");
  // The key is asked for in lower case although the file holds it in mixed case, so key lookup
  // must ignore case.
  EXPECT_EQ(read("Form_Main", "form_main_option_calculate_accuracy_voltage"), "True");
  auto form = makeForm();
  EXPECT_TRUE(messages_.empty());
  EXPECT_TRUE(ui(*form).Option_Calculate_Accuracy_Voltage->isChecked());
  EXPECT_FALSE(ui(*form).Option_Check_Matrix->isChecked());
  EXPECT_TRUE(ui(*form).Text_Voltage_Needed->isEnabled()) << "the restored option ran its handler";
  // Nothing here ticks this box, and a fresh form saves it as 0; the tick follows from choosing
  // the accuracy and voltage option.
  EXPECT_TRUE(ui(*form).Check_Use_R_Measurement->isChecked());
  EXPECT_EQ(ui(*form).Text_Voltage_Needed->text(), "букв");
  EXPECT_EQ(ui(*form).Text_Accuracy_Needed->text(), "2,5");
  EXPECT_TRUE(ui(*form).Check_Good_Results_Only->isChecked());
  EXPECT_FALSE(ui(*form).Check_Clear_Listbox_Results->isChecked());
  EXPECT_EQ(form->pos(), QPoint(0, 200));
  // The offscreen screen is narrower than the window's smallest width, which the window keeps then; the
  // height fits and comes back as stored.
  EXPECT_EQ(
      read("Program_Settings", "Form_Width"),
      QByteArray::number(qRound((form->minimumWidth() + 37) * 1440.0 / form->logicalDpiX())).toStdString());
  EXPECT_EQ(form->height(), form->minimumHeight() + 21);
}

TEST_F(WindowSettings, StoredPositionIsAppliedAsRead) {
  writeDefaultSettings();
  // At 96 dpi 1500 units are 100 pixels. The default file is written first, so just the two
  // position entries differ from it.
  vWrite_Ini(settingsPath().toStdString(), "Program_Settings", "Form_Left", "1500");
  // A fraction with a decimal comma has to be read as a number without a message; at 96 dpi 1500,5
  // gives 100.03, which rounds to pixel 100.
  vWrite_Ini(settingsPath().toStdString(), "Program_Settings", "Form_Top", "1500,5");
  auto form = makeForm();
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(form->x(), qRound(1500.0 * form->logicalDpiX() / 1440));
  EXPECT_EQ(form->y(), qRound(1500.5 * form->logicalDpiY() / 1440));
}

// A file cut short (here to nothing) gives the initial values and no message; the save makes it whole.
TEST_F(WindowSettings, MissingEntriesKeepTheInitialValues) {
  writeFile("Settings.ini", "");
  auto form = makeForm();
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(ui(*form).Text_Voltage_Needed->text(), "5");
  EXPECT_TRUE(ui(*form).Option_Check_Matrix->isChecked());
  EXPECT_TRUE(ui(*form).Check_Clear_Listbox_Results->isChecked());
  // Entries absent from the file are written from the controls, unlike entries with bad text,
  // which the next test shows being kept.
  form->vSettings(kSave);
  EXPECT_EQ(read("Form_Main", "Form_Main_Text_Voltage_Needed"), "5");
  EXPECT_EQ(read("Form_Main", "Form_Main_Check_Clear_Listbox_Results"), "1");
}

// An entry whose text does not fit its control is named in the one message of the restore; every other entry
// is restored, and the save leaves the bad ones as the file holds them unless their control has changed.
TEST_F(WindowSettings, BadEntriesAreNamedKeptAndTheRestIsRestored) {
  writeDefaultSettings();
  const std::string path = settingsPath().toStdString();
  const std::string gone = pathOf("removed_disk").toStdString();
  // Good and bad values are mixed on purpose: 7, 0, "0,5" and 10 must still restore next to
  // entries that fail, which shows that one failure does not end the restore.
  const std::vector<std::tuple<const char*, const char*, std::string>> entries = {
      {"Form_Main", "Form_Main_Check_Good_Results_Only", "5"},
      {"Form_Main", "Form_Main_Text_Voltage_Needed", "7"},
      {"Form_Main", "Form_Main_Option_Check_Matrix", "может быть"},
      {"Form_Main", "Form_Main_Check_Clear_Listbox_Results", "0"},
      {"Form_Main", "Form_Main_Text_Resistor_Tolerance", "0,5"},
      {"Form_Main", "Form_Main_Combo_Yield_Distribution", "lognormal"},
      {"Form_Main", "Form_Main_Text_Adc_Bits", "10"},
      {"Program_Settings", "Form_Top", "вверху"},
      {"Program_Settings", "InitDir", gone}};
  for (const auto& [section, key, value] : entries) ASSERT_TRUE(vWrite_Ini(path, section, key, value));
  auto form = makeForm();
  ASSERT_EQ(messages_.size(), 1u);
  // The first bad entry leads the text and the others follow in one list, each with its value. The
  // missing InitDir folder is not listed, so it does not count as a bad value.
  EXPECT_EQ(messages_[0].text,
            "Ошибка функции vSettings №380, 'Недопустимое значение свойства в записи "
            "Form_Main_Check_Good_Results_Only=5; не восстановлены также Form_Main_Option_Check_Matrix=может "
            "быть, Form_Main_Combo_Yield_Distribution=lognormal, Form_Top=вверху', строка 10");
  EXPECT_FALSE(ui(*form).Check_Good_Results_Only->isChecked());
  EXPECT_EQ(ui(*form).Text_Voltage_Needed->text(), "7");
  EXPECT_TRUE(ui(*form).Option_Check_Matrix->isChecked()) << "the default mode, chosen after the restore";
  EXPECT_FALSE(ui(*form).Check_Clear_Listbox_Results->isChecked());
  // This test does not write Form_Left, so the value comes from the default file; the unreadable
  // Form_Top beside it must not discard it.
  EXPECT_EQ(form->x(), qRound(1500.0 * form->logicalDpiX() / 1440)) << "Form_Left read on its own";
  EXPECT_EQ(form->findChild<QLineEdit*>("Text_Resistor_Tolerance")->text(), "0,5");
  EXPECT_EQ(form->findChild<QLineEdit*>("Text_Adc_Bits")->text(), "10");

  // A restored entry that is then edited must be saved anew in the same pass that leaves the bad
  // entries alone.
  form->findChild<QLineEdit*>("Text_Adc_Bits")->setText("14");
  form->vSettings(kSave);
  // The box shows unticked, yet the file keeps 5: the control has not changed since the restore,
  // so its state must not overwrite the text.
  EXPECT_EQ(read("Form_Main", "Form_Main_Check_Good_Results_Only"), "5");
  EXPECT_EQ(read("Form_Main", "Form_Main_Option_Check_Matrix"), "может быть");
  EXPECT_EQ(read("Form_Main", "Form_Main_Combo_Yield_Distribution"), "lognormal");
  EXPECT_EQ(read("Program_Settings", "Form_Top"), "вверху");
  // The path of a folder that does not exist also survives the save.
  EXPECT_EQ(read("Program_Settings", "InitDir"), gone);
  EXPECT_EQ(read("Form_Main", "Form_Main_Text_Voltage_Needed"), "7");
  EXPECT_EQ(read("Form_Main", "Form_Main_Text_Adc_Bits"), "14");

  // Changed by the user, an entry that did not restore is saved as any other.
  ui(*form).Check_Good_Results_Only->setChecked(true);
  // Choosing this option switches Option_Check_Matrix off, and that change is enough for its bad
  // entry to be replaced by False.
  ui(*form).Option_Calculate_Accuracy_Voltage->setChecked(true);
  // Moves the window vertically to give Form_Top a new value; at 96 dpi 300 pixels are stored as
  // 4500.
  form->move(form->x(), 300);
  form->vSettings(kSave);
  EXPECT_EQ(read("Form_Main", "Form_Main_Check_Good_Results_Only"), "1");
  EXPECT_EQ(read("Form_Main", "Form_Main_Option_Check_Matrix"), "False");
  EXPECT_EQ(read("Program_Settings", "Form_Top"),
            QByteArray::number(qRound(300.0 * 1440 / form->logicalDpiY())).toStdString());
  // The combo box was never touched, so its text outlasts a second save too, not just the first.
  EXPECT_EQ(read("Form_Main", "Form_Main_Combo_Yield_Distribution"), "lognormal");
}

// A file in the Russian Windows code page comes back in its meaning, and the save keeps that meaning.
TEST_F(WindowSettings, Windows1251FileKeepsItsTexts) {
  writeDefaultSettings();
  QByteArray file = readFile(settingsPath());
  // The byte FF cannot occur in UTF-8, so this file cannot be taken for UTF-8 and the reader has
  // to fall back to the code page.
  file.replace("Form_Main_Text_Voltage_Needed=5", "Form_Main_Text_Voltage_Needed=\xEF\xFF\xF2\xFC");  // пять
  // A comment line is no entry of any control, so it shows whether the save carries over lines
  // that it does not manage.
  file.append("; \xE7\xE0\xEC\xE5\xF2\xEA\xE0\r\n");  // ; заметка
  writeFile("Settings.ini", file);
  auto form = makeForm();
  EXPECT_EQ(ui(*form).Text_Voltage_Needed->text(), "пять");
  form->vSettings(kSave);
  const QByteArray saved = readFile(settingsPath());
  // The bytes must still be in the code page, not converted to UTF-8. CRLF is expected here on
  // every platform, whereas a new file gets the platform's own line ends.
  EXPECT_TRUE(saved.contains("Form_Main_Text_Voltage_Needed=\xEF\xFF\xF2\xFC\r\n"));
  EXPECT_TRUE(saved.contains("; \xE7\xE0\xEC\xE5\xF2\xEA\xE0\r\n"));
}

TEST_F(WindowSettings, CheckBoxValuesAndRange) {
  struct Case {
    const char* stored;
    Qt::CheckState state;
    bool fails;
  } cases[] = {{"0", Qt::Unchecked, false},
               {"1", Qt::Checked, false},
               {"2", Qt::PartiallyChecked, false},
               {"3", Qt::Checked, true},
               {"", Qt::Checked, true}};
  // The box starts ticked on a fresh form, so the failing rows expect Qt::Checked: the initial
  // state stays when the stored text is refused. For instance, 3 lies outside the range 0 to 2.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    // Messages pile up over the rounds of one test, so the count below is right only after
    // clearing; the default file is likewise rewritten to drop what the previous round saved.
    messages_.clear();
    writeDefaultSettings();
    vWrite_Ini(settingsPath().toStdString(), "Form_Main", "Form_Main_Check_Clear_Listbox_Results", c.stored);
    auto form = makeForm();
    EXPECT_EQ(messages_.size(), c.fails ? 1u : 0u);
    EXPECT_EQ(ui(*form).Check_Clear_Listbox_Results->checkState(), c.state);
    // Failing rows stop here; what a save does with a refused entry is the subject of
    // BadEntriesAreNamedKeptAndTheRestIsRestored.
    if (c.fails) continue;
    form->vSettings(kSave);
    EXPECT_EQ(read("Form_Main", "Form_Main_Check_Clear_Listbox_Results"), c.stored);
  }
}

// A greyed box comes only from the settings file; the user's clicks tick and clear it, never grey it again.
TEST_F(WindowSettings, ClicksOnARestoredGreyedBoxOnlyTickAndClear) {
  writeDefaultSettings();
  vWrite_Ini(settingsPath().toStdString(), "Form_Main", "Form_Main_Check_Clear_Listbox_Results", "2");
  auto form = makeForm();
  QCheckBox* box = ui(*form).Check_Clear_Listbox_Results;
  // The sequence below holds only from the greyed state, so the test stops if the restore did not
  // reach it.
  ASSERT_EQ(box->checkState(), Qt::PartiallyChecked);
  // A tristate QCheckBox would turn grey again on the third click, after ticked and clear;
  // expecting Qt::Checked there rules that out.
  const Qt::CheckState expected[] = {Qt::Checked, Qt::Unchecked, Qt::Checked, Qt::Unchecked};
  for (Qt::CheckState state : expected) {
    box->click();
    EXPECT_EQ(box->checkState(), state);
  }
}

TEST_F(WindowSettings, OtherDirectionsDoNothing) {
  auto form = makeForm();
  // A direction other than save must not write. The absent file also shows that making the form
  // leaves none behind.
  form->vSettings(2);
  EXPECT_FALSE(QFile::exists(settingsPath()));
}

}  // namespace
}  // namespace tarvelin
