// The main window's layout and start-up, the settings fields, copy, the web link and the first-start help.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QUrl>

#include "app/settings_fields.h"
#include "app/window_controls.h"
#include "support/window_fixture.h"

namespace tarvelin {
namespace {

// The form is built but never shown, so this checks what construction alone leaves behind. One
// table holds caption, enabled state and position for most widgets; fonts, window flags, check
// marks and the web link follow as single checks. With the settings file present the matrix mode
// is selected, which is why the three entry fields and their check boxes are expected disabled.
TEST_F(WindowTest, LayoutCaptionsAndInitialStates) {
  writeDefaultSettings();
  auto form = makeForm();
  EXPECT_EQ(form->windowTitle(), "Тарвелин v.1.2 FINAL");
  EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(form->windowFlags() & Qt::WindowMinimizeButtonHint);
  // Equal minimum and maximum sizes are what stop the user from resizing the window.
  EXPECT_EQ(form->minimumSize(), form->maximumSize());
  EXPECT_FALSE(form->windowIcon().isNull());

  struct Case {
    QWidget* widget;
    const char* caption;
    bool enabled;
    // Relative to the parent widget, as geometry() reports it, so widgets inside the settings box
    // count from that box's corner and not from the window's.
    QRect at96dpi;  // layout units / 15
  } cases[] = {
      {ui(*form).Command_Copy, "Скопировать в буфер", true, {248, 8, 121, 33}},
      {ui(*form).Frame_Settings, nullptr, true, {8, 448, 601, 145}},
      {ui(*form).Check_Good_Results_Only,
       "Показывать только подходящие результаты",
       false,
       {8, 112, 213, 25}},
      {ui(*form).Text_Shunt_Accuracy_Needed, "3", false, {248, 32, 345, 19}},
      {ui(*form).Text_Voltage_Needed, "5", false, {248, 112, 345, 19}},
      {ui(*form).Text_Accuracy_Needed, "3", false, {248, 72, 345, 19}},
      {ui(*form).Option_Calculate_Accuracy_Voltage,
       "Расчет точности цифрового анализатора, напряжения источника питания и оптимального шунта",
       true,
       {8, 32, 233, 41}},
      {ui(*form).Option_Check_Matrix, "Проверка строк сопротивлений", true, {8, 16, 233, 17}},
      {ui(*form).Check_Clear_Listbox_Results, "Стирать предыдущие результаты", true, {8, 96, 213, 17}},
      {ui(*form).Check_Use_R_Measurement, "Шунт используется", false, {8, 80, 129, 17}},
      {ui(*form).Label_Shunt_Accuracy_Needed, "Точность шунта, зн", true, {248, 16, 345, 17}},
      {ui(*form).Label_Voltage_D_Needed, "Напряжение источника питания, В", true, {248, 96, 345, 17}},
      {ui(*form).Label_Accuracy_U_Needed, "Точность цифрового анализатора, зн", true, {248, 56, 345, 17}},
      {ui(*form).Command_Cancel, "Отмена", false, {128, 8, 113, 33}},
      {ui(*form).List_Results, nullptr, true, {8, 64, 601, 336}},
      {ui(*form).Command_Help, "Справка", true, {496, 8, 113, 33}},
      {ui(*form).Command_Check, "Проверить сопротивления", true, {8, 8, 113, 33}},
      {ui(*form).Label_Process, "", true, {8, 616, 465, 47}},
      {ui(*form).Label_Rows, "0 строк", true, {480, 640, 127, 23}},
      {ui(*form).Label_Label_Process, "Текущая операция", true, {184, 600, 121, 17}},
      {ui(*form).Label_Label_Rows, "Обработано строк", true, {480, 624, 121, 17}},
      {ui(*form).Label_Results, "Результаты", true, {8, 48, 121, 17}},
      {ui(*form).Progress_Run, nullptr, true, {8, 668, 601, 13}},
  };
  // Pixel positions are compared only on a 96 dpi screen; at other densities captions and states
  // are still checked.
  const bool at96 = QGuiApplication::primaryScreen()->logicalDotsPerInchX() == 96;
  if (at96) {
    EXPECT_EQ(form->size(), QSize(1113, 686))
        << "widened by the tolerance and measuring-chain columns, grown by the progress bar";
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.widget->objectName().toStdString());
    if (at96) {
      EXPECT_EQ(c.widget->geometry(), c.at96dpi);
    }
    EXPECT_EQ(c.widget->isEnabled(), c.enabled);
    // A null caption means there is nothing to compare, as for the list and the progress bar. An
    // empty one is compared: Label_Process must start out blank.
    if (!c.caption) continue;
    QString text;
    // QWidget has no text(), so each family is tried in turn and at most one cast succeeds. Push
    // buttons, check boxes and radio buttons all go through QAbstractButton. A captioned widget of
    // another class would leave the text empty and fail the comparison.
    if (auto* b = qobject_cast<QAbstractButton*>(c.widget)) text = b->text();
    if (auto* l = qobject_cast<QLabel*>(c.widget)) text = l->text();
    if (auto* e = qobject_cast<QLineEdit*>(c.widget)) text = e->text();
    EXPECT_EQ(text, QString::fromUtf8(c.caption));
  }
  // The web link keeps its box's right edge and grows to the left when the site caption needs it.
  EXPECT_EQ(ui(*form).Label_URL->text(), QString::fromUtf8(TARVELIN_SITE_CAPTION));
  if (at96) {
    // QRect::right() is left + width - 1, so a box at 480 that is 129 wide ends at 608, the same
    // edge as the result list (8 + 601 - 1).
    EXPECT_EQ(ui(*form).Label_URL->geometry().right(), 480 + 129 - 1);
    EXPECT_EQ(ui(*form).Label_URL->geometry().top(), 48);
    EXPECT_GE(ui(*form).Label_URL->width(), 129);
  }
  EXPECT_EQ(ui(*form).Frame_Settings->title(), "Настройки");
  EXPECT_TRUE(ui(*form).Check_Clear_Listbox_Results->isChecked());
  EXPECT_TRUE(ui(*form).Option_Check_Matrix->isChecked());
  EXPECT_FALSE(ui(*form).Check_Use_R_Measurement->isChecked());
  // isVisible() would be false for every child of a form that was never shown; isVisibleTo() tells
  // whether the widget would appear along with the form.
  EXPECT_FALSE(ui(*form).Picture_Print->isVisibleTo(form.get()));
  EXPECT_FALSE(ui(*form).Timer_Unload->isActive());
  EXPECT_EQ(ui(*form).Command_Check->font().bold(), true);
  EXPECT_EQ(ui(*form).Command_Help->font().bold(), false);
  EXPECT_EQ(ui(*form).Label_Rows->font().pointSizeF(), 12);
  EXPECT_TRUE(form->helpText().startsWith("     Справка\r\n     Вторая строка"));
}

// The help is read during construction, so the file has to go before makeForm(). The failure is
// reported once and cuts the start short: the caption is not set, neither mode is selected, and
// the voltage field stays enabled because no mode has disabled it.
TEST_F(WindowTest, MissingHelpFileSkipsCaptionAndDefaultMode) {
  QFile::remove(pathOf("Справка.txt"));
  auto form = makeForm();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_TRUE(messages_[0].text.startsWith("Ошибка функции Form_Load №53, "));
  EXPECT_NE(form->windowTitle(), "Тарвелин v.1.2 FINAL");
  EXPECT_FALSE(ui(*form).Option_Check_Matrix->isChecked());
  EXPECT_FALSE(ui(*form).Option_Calculate_Accuracy_Voltage->isChecked());
  EXPECT_TRUE(ui(*form).Text_Voltage_Needed->isEnabled());
}

TEST_F(WindowTest, ModeSelectionSwitchesTheFrame) {
  writeDefaultSettings();
  auto form = makeForm();
  // Typed before the switches, to show at the end that changing the mode twice only enables and
  // disables the field and never resets its value.
  ui(*form).Text_Voltage_Needed->setText("12");
  ui(*form).Option_Calculate_Accuracy_Voltage->click();
  // In the calculation mode the shunt box is ticked by the program and locked, so the user sees
  // the setting but cannot change it.
  EXPECT_TRUE(ui(*form).Check_Use_R_Measurement->isChecked());
  EXPECT_FALSE(ui(*form).Check_Use_R_Measurement->isEnabled());
  for (QWidget* w :
       std::initializer_list<QWidget*>{ui(*form).Text_Shunt_Accuracy_Needed, ui(*form).Text_Accuracy_Needed,
                                       ui(*form).Text_Voltage_Needed, ui(*form).Check_Good_Results_Only})
    EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
  EXPECT_FALSE(ui(*form).Option_Check_Matrix->isChecked());
  ui(*form).Option_Check_Matrix->click();
  EXPECT_FALSE(ui(*form).Check_Use_R_Measurement->isChecked());
  for (QWidget* w :
       std::initializer_list<QWidget*>{ui(*form).Text_Shunt_Accuracy_Needed, ui(*form).Text_Accuracy_Needed,
                                       ui(*form).Text_Voltage_Needed, ui(*form).Check_Good_Results_Only})
    EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  EXPECT_EQ(ui(*form).Text_Voltage_Needed->text(), "12");
  EXPECT_TRUE(ui(*form).Check_Clear_Listbox_Results->isChecked());
}

TEST(VNumeric, CorrectionsOfTheThreeFields) {
  struct Case {
    const char* field;
    const char* typed;
    // Acceptable text is left exactly as typed: " 7 " keeps its spaces and "3,50" its last zero.
    // The decimal sign is the comma, so "2.5" does not count as a number and becomes "0".
    const char* corrected;
  } cases[] = {
      {"accuracy", "abc", "0"},      {"accuracy", "", "0"},        {"accuracy", "25", "21"},
      {"accuracy", "-2", "0"},       {"accuracy", "21", "21"},     {"accuracy", "0", "0"},
      {"accuracy", "2,5", "2,5"},    {"accuracy", "3,50", "3,50"}, {"accuracy", "2.5", "0"},
      {"accuracy", " 7 ", " 7 "},    {"shunt", "14", "13"},        {"shunt", "13", "13"},
      {"shunt", "-20", "0"},         {"voltage", "-12", "12"},     {"voltage", "abc", "1E-06"},
      {"voltage", "1E-06", "1E-06"}, {"voltage", "0", "0"},        {"voltage", "-1,5E+20", "1,5E+20"},
  };
  for (const Case& c : cases) {
    QLineEdit field(QString::fromUtf8(c.typed));
    std::string name = c.field;
    // The last argument is the upper limit and is itself allowed: 25 becomes 21, while 21 stays.
    // Negative numbers end at 0.
    if (name == "accuracy") vNumeric(&field, 0, false, 0, 21);
    if (name == "shunt") vNumeric(&field, 0, false, 0, 13);
    // With 0 as the last argument there is no upper limit, so 1,5E+20 passes. Text that is no
    // number becomes the first value, written "1E-06". A minus sign is dropped here, -12 giving
    // 12, where the other two fields give 0.
    if (name == "voltage") vNumeric(&field, 0.000001, false, 0, 0);
    EXPECT_EQ(field.text(), QString::fromUtf8(c.corrected)) << c.field << " '" << c.typed << "'";
  }
}

TEST_F(WindowTest, LeavingAFieldForCheckCorrectsItBeforeTheRun) {
  writeDefaultSettings();
  auto form = makeForm();
  // The entry fields are disabled in the matrix mode, and a disabled field cannot take the focus
  // this test depends on.
  ui(*form).Option_Calculate_Accuracy_Voltage->setChecked(true);
  form->show();
  // Focus events reach only the active window; without this wait the corrections might not run.
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  ui(*form).Text_Accuracy_Needed->setFocus();
  ui(*form).Text_Accuracy_Needed->setText("25");
  QString seenByDialog;
  // Records the field as it stands when the run asks for a file, then returns no choice. If the
  // dialog were never reached, the string would stay empty and the check below would fail.
  dialogs_.onChooseFile = [&](auto&&...) {
    seenByDialog = ui(*form).Text_Accuracy_Needed->text();
    return std::optional<QString>();
  };
  // The press moves the focus to the button, which corrects the field; the click itself comes only
  // with the release. That order lets the run see 21 and not 25.
  QTest::mouseClick(ui(*form).Command_Check, Qt::LeftButton);
  EXPECT_EQ(seenByDialog, "21");

  // Each field with its own arguments when the focus moves on.
  ui(*form).Text_Voltage_Needed->setFocus();
  ui(*form).Text_Voltage_Needed->setText("-12");
  ui(*form).Text_Shunt_Accuracy_Needed->setFocus();
  ui(*form).Text_Shunt_Accuracy_Needed->setText("14");
  // This last move is what corrects the shunt field, since a field is corrected only when it loses
  // the focus.
  ui(*form).Text_Accuracy_Needed->setFocus();
  EXPECT_EQ(ui(*form).Text_Voltage_Needed->text(), "12");
  EXPECT_EQ(ui(*form).Text_Shunt_Accuracy_Needed->text(), "13");
}

TEST_F(WindowTest, CopyJoinsLinesWithCarriageReturns) {
  writeDefaultSettings();
  auto form = makeForm();
  addLines(*form, {"Строка №1: 1.", "b", "."});
  ui(*form).Command_Copy->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "Строка №1: 1.\rb\r.");
  EXPECT_EQ(form->focusWidget(), ui(*form).List_Results);
  // Copying an empty list must replace the earlier clipboard text, not leave it there.
  form->resultLines().clear();
  ui(*form).Command_Copy->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "");
}

// QDesktopServices calls its handler by slot name through the meta-object, hence Q_OBJECT, the
// public slot taking a QUrl, and the .moc include at the end.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> urls;
 public slots:
  void open(const QUrl& url) { urls << url; }
};

TEST_F(WindowTest, WebLinkOpensTheProgramPage) {
  writeDefaultSettings();
  auto form = makeForm();
  UrlCatcher catcher;
  QUrl site(QString::fromUtf8(TARVELIN_SITE_URL));
  // From here on addresses with this scheme go to the catcher, so no browser opens. The name must
  // match the slot.
  QDesktopServices::setUrlHandler(site.scheme(), &catcher, "open");
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  QTest::mouseClick(ui(*form).Label_URL, Qt::LeftButton);
  // Unregistered before the first ASSERT that follows, because a failed ASSERT returns at once and
  // the handler would then point to a destroyed local object.
  QDesktopServices::unsetUrlHandler(site.scheme());
  ASSERT_EQ(catcher.urls.size(), 1);
  EXPECT_EQ(catcher.urls[0], site);
}

// Takes the first visible top-level window other than the form, whatever it is, and returns null
// when there is none.
QWidget* openHelpWindow(const QWidget* form) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != form && w->isVisible()) return w;
  return nullptr;
}

// No settings file is written here, and its absence is what makes this a first start. The help
// appears only once events are processed after show(), so the test polls for it.
TEST_F(WindowTest, FirstStartOpensTheHelpOnce) {
  auto form = makeForm();
  form->show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return openHelpWindow(form.get()) != nullptr; }, 2000));
  EXPECT_FALSE(form->isEnabled());
  form->close();  // refused while the help window is open
  EXPECT_TRUE(form->isVisible());
  openHelpWindow(form.get())->close();
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->isEnabled(); }, 2000));
  // A further activation must not bring the help back; the wait gives it time to appear if it were
  // going to.
  form->activateWindow();
  QTest::qWait(100);
  EXPECT_EQ(openHelpWindow(form.get()), nullptr);
  EXPECT_TRUE(form->isEnabled());
}

TEST_F(WindowTest, NoHelpWhenTheSettingsFileExists) {
  writeDefaultSettings();
  auto form = makeForm();
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  // The help opens with a delay, so checking right after activation could pass too early.
  QTest::qWait(50);
  EXPECT_EQ(openHelpWindow(form.get()), nullptr);
  EXPECT_TRUE(form->isEnabled());
}

TEST_F(WindowTest, ReaderThatCannotStartEndsTheProgram) {
  writeDefaultSettings();
  auto form = makeForm();
  messages_.clear();
  // Must be replaced before show(), as the check runs once the window is up. A false answer makes
  // the form close itself, giving first the notice to the user and then the error from unloading.
  form->applicationProbe = [] { return false; };
  form->show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !form->isVisible(); }, 2000));
  ASSERT_EQ(messages_.size(), 2u);
  EXPECT_EQ(messages_[0].text,
            "На вашем компьютере не обнаружен Microsoft Excel. Использование программы невозможно.");
  EXPECT_TRUE(messages_[1].text.startsWith("Ошибка функции Form_Unload №429, "));
}

}  // namespace
}  // namespace tarvelin

#include "form_main_test.moc"
