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

// The form is built but not shown, so the test sees the state that construction leaves. The
// settings are written first, and the expected states are those of the row-check mode: the three
// text fields and both check boxes tied to the other mode start disabled.
TEST_F(WindowTest, LayoutCaptionsAndInitialStates) {
  writeDefaultSettings();
  auto form = makeForm();
  EXPECT_EQ(form->windowTitle(), "Тарвелин v.1.2 FINAL");
  EXPECT_TRUE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(form->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_NE(form->minimumSize(), form->maximumSize()) << "the window can be resized";
  EXPECT_FALSE(form->windowIcon().isNull());

  // A null caption means that only the enabled state is compared, as for the frame, the list and
  // the progress bar. An empty string is compared like any other text: Label_Process must start
  // blank.
  struct Case {
    QWidget* widget;
    const char* caption;
    bool enabled;
  } cases[] = {
      {ui(*form).Command_Copy, "Скопировать в буфер", true},
      {ui(*form).Frame_Settings, nullptr, true},
      {ui(*form).Check_Good_Results_Only, "Показывать только подходящие результаты", false},
      {ui(*form).Text_Shunt_Accuracy_Needed, "3", false},
      {ui(*form).Text_Voltage_Needed, "5", false},
      {ui(*form).Text_Accuracy_Needed, "3", false},
      {ui(*form).Option_Calculate_Accuracy_Voltage,
       "Расчет точности цифрового анализатора, напряжения источника питания и оптимального шунта", true},
      {ui(*form).Option_Check_Matrix, "Проверка строк сопротивлений", true},
      {ui(*form).Check_Clear_Listbox_Results, "Стирать предыдущие результаты", true},
      {ui(*form).Check_Use_R_Measurement, "Шунт используется", false},
      {ui(*form).Label_Shunt_Accuracy_Needed, "Точность шунта, зн", true},
      {ui(*form).Label_Voltage_D_Needed, "Напряжение источника питания, В", true},
      {ui(*form).Label_Accuracy_U_Needed, "Точность цифрового анализатора, зн", true},
      {ui(*form).Command_Cancel, "Отмена", false},
      {ui(*form).List_Results, nullptr, true},
      {ui(*form).Command_Help, "Справка", true},
      {ui(*form).Command_Check, "Проверить сопротивления", true},
      {ui(*form).Label_Process, "", true},
      {ui(*form).Label_Rows, "0 строк", true},
      {ui(*form).Label_Label_Process, "Текущая операция", true},
      {ui(*form).Label_Label_Rows, "Обработано строк", true},
      {ui(*form).Label_Results, "Результаты", true},
      {ui(*form).Progress_Run, nullptr, true},
      {ui(*form).Command_Save_Results, "Сохранить результаты…", true},
      {ui(*form).Command_Print_Results, "Печать результатов…", true},
  };
  // The pixel sizes further down hold only at 96 dots per inch; on a screen of another density
  // those three checks are left out and the rest still runs.
  const bool at96 = QGuiApplication::primaryScreen()->logicalDotsPerInchX() == 96;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.widget->objectName().toStdString());
    EXPECT_EQ(c.widget->isEnabled(), c.enabled);
    if (!c.caption) continue;
    QString text;
    // Buttons, labels and line edits share no class below QWidget that holds a text, so at most
    // one of these casts succeeds. A captioned widget of another kind would leave the text empty
    // and fail the comparison.
    if (auto* b = qobject_cast<QAbstractButton*>(c.widget)) text = b->text();
    if (auto* l = qobject_cast<QLabel*>(c.widget)) text = l->text();
    if (auto* e = qobject_cast<QLineEdit*>(c.widget)) text = e->text();
    EXPECT_EQ(text, QString::fromUtf8(c.caption));
  }
  // The frame keeps its fields where they always were.
  if (at96) {
    EXPECT_EQ(ui(*form).Frame_Settings->size(), QSize(601, 145));
    EXPECT_EQ(ui(*form).Text_Voltage_Needed->geometry(), QRect(248, 112, 345, 19));
    EXPECT_EQ(ui(*form).Option_Calculate_Accuracy_Voltage->geometry(), QRect(8, 32, 233, 41));
  }
  EXPECT_EQ(ui(*form).Label_URL->text(), QString::fromUtf8(TARVELIN_SITE_CAPTION));
  EXPECT_EQ(ui(*form).Frame_Settings->title(), "Настройки");
  EXPECT_TRUE(ui(*form).Check_Clear_Listbox_Results->isChecked());
  EXPECT_TRUE(ui(*form).Option_Check_Matrix->isChecked());
  EXPECT_FALSE(ui(*form).Check_Use_R_Measurement->isChecked());
  // In a form that is not shown, isVisible() is false for every child and would prove nothing.
  // isVisibleTo() asks whether the widget would appear if the form did.
  EXPECT_FALSE(ui(*form).Picture_Print->isVisibleTo(form.get()));
  EXPECT_FALSE(ui(*form).Timer_Unload->isActive());
  EXPECT_EQ(ui(*form).Command_Check->font().bold(), true);
  EXPECT_EQ(ui(*form).Command_Help->font().bold(), false);
  EXPECT_EQ(ui(*form).Label_Rows->font().pointSizeF(), 12);
  EXPECT_TRUE(form->helpText().startsWith("     Справка\r\n     Вторая строка"));
}

// At its smallest the window fits a screen of 1024 x 700 with its title bar; at every size each control
// outside the scrolled frames is inside the window and clear of the others, the buttons in one row in their
// order, the link right above the list; the list takes what the window grows by.
TEST_F(WindowTest, LayoutFitsSmallScreensAndGivesTheListTheRoom) {
  writeDefaultSettings();
  auto form = makeForm();
  // The limits come to 1008 by 660 pixels, which leaves 16 in width and 40 in height for what the
  // system draws around the window.
  EXPECT_LE(form->minimumWidth(), 1024 - 16);
  EXPECT_LE(form->minimumHeight(), 700 - 40);
  // A default QSize is -1 by -1 and so not valid, which makes the first pass only record the
  // list's size. The sizes must stay in growing order, because each later pass expects the list to
  // be both wider and taller than in the pass before.
  QSize listBefore;
  for (const QSize size : {form->minimumSize(), QSize(1130, 686), QSize(1900, 1000)}) {
    SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
    layOut(*form, size);
    const std::vector<QWidget*> controls = fixedControls(*form);
    // Guards the loops below: with an empty list of controls they would pass without checking
    // anything.
    EXPECT_GE(controls.size(), 20u);
    for (QWidget* a : controls) {
      EXPECT_TRUE(form->rect().contains(rectInWindow(a))) << a->objectName().toStdString();
      for (QWidget* b : controls) {
        // A container rightly covers the controls inside it, so a pair of ancestor and descendant
        // is no overlap, whichever of the two comes first.
        if (a == b || a->isAncestorOf(b) || b->isAncestorOf(a)) continue;
        EXPECT_FALSE(rectInWindow(a).intersects(rectInWindow(b)))
            << a->objectName().toStdString() << " over " << b->objectName().toStdString();
      }
    }
    const FormControls c = ui(*form);
    const std::vector<QWidget*> row{c.Command_Check,        c.Command_Cancel,        c.Command_Copy,
                                    c.Command_Save_Results, c.Command_Print_Results, c.Command_Suggest,
                                    c.Command_Help};
    for (size_t i = 1; i < row.size(); ++i) {
      EXPECT_EQ(rectInWindow(row[i]).top(), rectInWindow(row[0]).top());
      // QRect::right() is left + width - 1, so buttons that touch still pass: one at 10 with a
      // width of 80 ends at 89, and the next may start at 90.
      EXPECT_GT(rectInWindow(row[i]).left(), rectInWindow(row[i - 1]).right());
    }
    EXPECT_LT(rectInWindow(c.Label_URL).bottom(), rectInWindow(c.List_Results).top());
    EXPECT_EQ(rectInWindow(c.Label_URL).right(), rectInWindow(c.List_Results).right());
    EXPECT_GT(rectInWindow(c.Frame_Settings).top(), rectInWindow(c.List_Results).bottom());
    const QSize list = c.List_Results->size();
    if (listBefore.isValid()) {
      EXPECT_GT(list.width(), listBefore.width());
      EXPECT_GT(list.height(), listBefore.height());
    }
    listBefore = list;
  }
  // Narrow, the columns stand one above the other, the fields readable at their size; wide, side by side.
  const FormControls c = ui(*form);
  // The window goes back from its widest to its smallest here, so the columns must also fold again
  // after having stood side by side.
  layOut(*form, form->minimumSize());
  EXPECT_GT(rectInWindow(c.Command_Save_Firmware).top(), rectInWindow(c.Command_Save_Thresholds).bottom());
  // mapTo() adds up the offsets of the parents without clipping, so the two frames can be compared
  // even where one is scrolled out of view.
  EXPECT_GT(c.Frame_Yield->mapTo(form.get(), QPoint()).y(),
            c.Frame_Tolerances->mapTo(form.get(), QPoint()).y());
  layOut(*form, QSize(1900, 1000));
  EXPECT_EQ(rectInWindow(c.Command_Save_Firmware).top(), rectInWindow(c.Command_Save_Thresholds).top());
  EXPECT_EQ(rectInWindow(c.Frame_Adc).top(), rectInWindow(c.Frame_Tolerances).top());
  EXPECT_TRUE(form->rect().contains(rectInWindow(c.Frame_Yield))) << "the frames in view without scrolling";
}

// Without the help file, loading stops at its one failure message: the steps that set the caption
// and choose the default mode are not reached, so neither mode is checked and the voltage field is
// still enabled.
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

// The shunt check box follows the mode and is not the user's to change: it is checked in one mode,
// cleared in the other and disabled in the first as well. Going back to the row check only
// disables the fields; the typed 12 stays.
TEST_F(WindowTest, ModeSelectionSwitchesTheFrame) {
  writeDefaultSettings();
  auto form = makeForm();
  ui(*form).Text_Voltage_Needed->setText("12");
  ui(*form).Option_Calculate_Accuracy_Voltage->click();
  EXPECT_TRUE(ui(*form).Check_Use_R_Measurement->isChecked());
  EXPECT_FALSE(ui(*form).Check_Use_R_Measurement->isEnabled());
  // The element type is spelled out because the braces mix line edits with a check box, and no
  // common pointer type would be deduced from them.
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

// Accepted text stays exactly as typed, so "3,50" keeps its zero and " 7 " its blanks. The decimal
// sign is the comma: "2.5" is not taken as a number and becomes 0, just as "abc" does.
TEST(VNumeric, CorrectionsOfTheThreeFields) {
  struct Case {
    const char* field;
    const char* typed;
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
    // The second argument replaces text that is no number, and the last two are the range: 25
    // becomes 21 and -2 becomes 0.
    if (name == "accuracy") vNumeric(&field, 0, false, 0, 21);
    if (name == "shunt") vNumeric(&field, 0, false, 0, 13);
    // With 0 and 0 at the end no range is applied: -1,5E+20 only loses its sign. The 0.000001 is
    // no lower limit either, since a typed 0 stays; it appears as 1E-06 only in place of "abc".
    if (name == "voltage") vNumeric(&field, 0.000001, false, 0, 0);
    EXPECT_EQ(field.text(), QString::fromUtf8(c.corrected)) << c.field << " '" << c.typed << "'";
  }
}

TEST_F(WindowTest, LeavingAFieldForCheckCorrectsItBeforeTheRun) {
  writeDefaultSettings();
  auto form = makeForm();
  ui(*form).Option_Calculate_Accuracy_Voltage->setChecked(true);
  form->show();
  // Qt delivers focus changes only in an active window, and the correction hangs on the field
  // losing the focus, so the test cannot go on before this.
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  ui(*form).Text_Accuracy_Needed->setFocus();
  ui(*form).Text_Accuracy_Needed->setText("25");
  QString seenByDialog;
  // Records the field's text at the moment the program asks for a file, then returns no file name.
  // Reading the field after the click would not show whether the correction came before the
  // dialog.
  dialogs_.onChooseFile = [&](auto&&...) {
    seenByDialog = ui(*form).Text_Accuracy_Needed->text();
    return std::optional<QString>();
  };
  QTest::mouseClick(ui(*form).Command_Check, Qt::LeftButton);
  EXPECT_EQ(seenByDialog, "21");

  // Each field with its own arguments when the focus moves on.
  ui(*form).Text_Voltage_Needed->setFocus();
  ui(*form).Text_Voltage_Needed->setText("-12");
  ui(*form).Text_Shunt_Accuracy_Needed->setFocus();
  ui(*form).Text_Shunt_Accuracy_Needed->setText("14");
  // This move is what makes the shunt field lose the focus; without it the 14 would still stand
  // uncorrected.
  ui(*form).Text_Accuracy_Needed->setFocus();
  EXPECT_EQ(ui(*form).Text_Voltage_Needed->text(), "12");
  EXPECT_EQ(ui(*form).Text_Shunt_Accuracy_Needed->text(), "13");
}

// Lines are joined by a lone carriage return, with none after the last. Copying an empty list
// replaces the clipboard's text with an empty one, so the earlier copy does not linger.
TEST_F(WindowTest, CopyJoinsLinesWithCarriageReturns) {
  writeDefaultSettings();
  auto form = makeForm();
  addLines(*form, {"Строка №1: 1.", "b", "."});
  ui(*form).Command_Copy->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "Строка №1: 1.\rb\r.");
  EXPECT_EQ(form->focusWidget(), ui(*form).List_Results);
  form->resultLines().clear();
  ui(*form).Command_Copy->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "");
}

// QDesktopServices calls the handler by its slot name through the meta-object, hence Q_OBJECT, the
// slot section and the moc file included at the end of the source.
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
  QDesktopServices::setUrlHandler(site.scheme(), &catcher, "open");
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  QTest::mouseClick(ui(*form).Label_URL, Qt::LeftButton);
  // The handler holds for the whole process, so it is removed before the checks: a failed ASSERT
  // leaves the test at once and would skip a removal placed after it.
  QDesktopServices::unsetUrlHandler(site.scheme());
  ASSERT_EQ(catcher.urls.size(), 1);
  EXPECT_EQ(catcher.urls[0], site);
}

// Opens nothing: it returns the first visible top-level window other than the form, or null. It
// takes that window for the help, so no other window may be open when it is called.
QWidget* openHelpWindow(const QWidget* form) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != form && w->isVisible()) return w;
  return nullptr;
}

// No settings file is written here, which is what makes this a first start. The help appears and
// the form is enabled again through the event loop, hence the waits.
TEST_F(WindowTest, FirstStartOpensTheHelpOnce) {
  auto form = makeForm();
  form->show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return openHelpWindow(form.get()) != nullptr; }, 2000));
  EXPECT_FALSE(form->isEnabled());
  form->close();  // refused while the help window is open
  EXPECT_TRUE(form->isVisible());
  openHelpWindow(form.get())->close();
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->isEnabled(); }, 2000));
  // Activating the form again must not bring the help back; the pause gives a second window time
  // to show up before its absence is checked.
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
  // An absence cannot be waited for, so events are processed for a short while in which a wrongly
  // opened help window would appear.
  QTest::qWait(50);
  EXPECT_EQ(openHelpWindow(form.get()), nullptr);
  EXPECT_TRUE(form->isEnabled());
}

TEST_F(WindowTest, ReaderThatCannotStartEndsTheProgram) {
  writeDefaultSettings();
  auto form = makeForm();
  messages_.clear();
  // The probe is replaced after construction and before show(), because the form consults it once
  // shown. A false answer makes the window close by itself, with two messages in a fixed order.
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
