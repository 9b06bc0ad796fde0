// The measuring chain's controls: layout, enabling with the tolerance mode, the fields' rules and the
// firmware header button.
#include "app/adc_fields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <cmath>

#include "app/settings_fields.h"
#include "app/tolerance_fields.h"
#include "app/window_controls.h"
#include "app/window_texts.h"
#include "common/number_text.h"
#include "dialogs/message_box.h"
#include "session/session_texts.h"
#include "suggest/e_series.h"

namespace tarvelin {

namespace {

namespace wt = window_texts;
namespace st = session_texts;

// Left free between the column and the window's right edge; the constructor adds it to the
// window's width.
constexpr int kRightMargin = 120;
// Caption (255) and input (288, or 330 for a combo box) take at most 585 units, so at least 45
// remain between two fields.
constexpr int kFieldStep = 630;

// The ranges of the fields, in the units typed.
constexpr int kBitsLowest = 1, kBitsHighest = 32;
// Both ends of a range are allowed. values() and fieldProblem() use the same constants, so the two
// agree on what is valid.
constexpr double kReferenceLowest = 0.001, kReferenceHighest = 1000;
// In percent as typed; values() divides by 100 after the check, so the bound must stay in percent.
constexpr double kPercentHighest = kToleranceFieldHighest;
constexpr double kErrorHighest = 1000;
constexpr double kShuntLowest = 0.001, kShuntHighest = 1e9;
// The highest count fits an int, which the cast in values() relies on.
constexpr int kTestersLowest = 1, kTestersHighest = 1000000;

// Item data of the combo boxes. values() compares with "none" and "uniform"'s counterpart
// "normal", and controls() gives "none" and "uniform" for missing entries, so the captions can
// change without touching the logic.
const char* const kSeriesNone = "none";
const char* const kDistributionUniform = "uniform";
const char* const kDistributionNormal = "normal";

// Patterns take their places in this order: label, typed text, lowest, highest. One call of arg()
// fills all four in a single pass, so a "%3" typed by the user stays as it is.
QString filled(const char* pattern, const QString& label, const QString& typed, double low, double high) {
  return fromUtf8(pattern).arg(label, typed, regionalText(low), regionalText(high));
}

}  // namespace

// The window becomes the QObject parent and deletes this object. `list` and `tolerance` are kept
// by reference and must outlive it. The widgets come first, then the connections, then the first
// state, because enableFields() and setRunning() use the widgets.
AdcControls::AdcControls(QWidget& window, QListView& list, ToleranceControls& tolerance,
                         std::function<QString()> folder)
    : QObject(&window), window_(window), list_(list), tolerance_(tolerance), folder_(std::move(folder)) {
  QWidget& form = window;
  const QFont normal = windowFont(kNormalPointSize, false);
  const QFont bold = windowFont(kBoldPointSize, true);
  // Fixes the window's width so that the column and its margin fit: left edge, column, then 120
  // units.
  form.setFixedWidth(layoutToPixelsX(kColumnLeft + kColumnWidth + kRightMargin));

  Command_Save_Firmware = place(new WrapButton(fromUtf8(wt::kCommandSaveFirmware), &form),
                                "Command_Save_Firmware", layoutRect(kColumnLeft, 120, 1740, 492), normal);
  // Unlike the fields, the button and the frames are children of the window itself, so their
  // positions include kColumnLeft.
  Frame_Adc = place(new QGroupBox(fromUtf8(wt::kFrameAdc), &form), "Frame_Adc",
                    layoutRect(kColumnLeft, 720, kColumnWidth, 5190), bold);
  QWidget* frame = Frame_Adc;
  Check_Adc_Codes = place(new WrapCheckBox(fromUtf8(wt::kCheckAdcCodes), frame), "Check_Adc_Codes",
                          layoutRect(120, 300, 3360, 375), normal);

  // Shared by reference with the lambda, which moves it on by one step per field, so the calls
  // below must stay in the order of the window. The seventh field starts at 750 + 6 * 630 = 4530
  // and ends at 5073, within the frame's 5190.
  int top = 750;
  // Takes the label as a reference to the member pointer and sets it. The input keeps its own type
  // on return, which lets the same code place a QLineEdit and a QComboBox.
  auto field = [&](QWidget* parent, QLabel*& label, const char* caption, const char* labelName, auto* input,
                   const char* inputName, const QString& tip) {
    label = place(new QLabel(fromUtf8(caption), parent), labelName, layoutRect(120, top, 3360, 255), bold);
    // The cast gives null for a line edit, which then gets the lower height.
    const int height = qobject_cast<QComboBox*>(input) ? 330 : 288;
    place(input, inputName, layoutRect(120, top + 255, 3360, height), normal);
    input->setToolTip(tip);
    top += kFieldStep;
    return input;
  };
  Text_Adc_Bits = field(frame, Label_Adc_Bits, wt::kLabelAdcBits, "Label_Adc_Bits",
                        new QLineEdit(QStringLiteral("12"), frame), "Text_Adc_Bits",
                        fromUtf8(wt::kTipWhole).arg(kBitsLowest).arg(kBitsHighest));
  Text_Adc_Reference = field(frame, Label_Adc_Reference, wt::kLabelAdcReference, "Label_Adc_Reference",
                             new QLineEdit(frame), "Text_Adc_Reference", fromUtf8(wt::kTipAdcReference));
  // An empty reference is valid; the placeholder says what it stands for.
  Text_Adc_Reference->setPlaceholderText(fromUtf8(wt::kAdcReferenceSupply));
  Text_Adc_Reference_Tolerance = field(
      frame, Label_Adc_Reference_Tolerance, wt::kLabelAdcReferenceTolerance, "Label_Adc_Reference_Tolerance",
      new QLineEdit(QStringLiteral("0"), frame), "Text_Adc_Reference_Tolerance",
      fromUtf8(wt::kTipTolerance).arg(regionalText(kPercentHighest), regionalText(0)));
  Text_Adc_Error = field(frame, Label_Adc_Error, wt::kLabelAdcError, "Label_Adc_Error",
                         new QLineEdit(QStringLiteral("1"), frame), "Text_Adc_Error",
                         fromUtf8(wt::kTipAdcError).arg(regionalText(kErrorHighest)));
  Text_Adc_Gain_Error =
      field(frame, Label_Adc_Gain_Error, wt::kLabelAdcGainError, "Label_Adc_Gain_Error",
            new QLineEdit(QStringLiteral("0"), frame), "Text_Adc_Gain_Error",
            fromUtf8(wt::kTipTolerance).arg(regionalText(kPercentHighest), regionalText(0)));
  Combo_Shunt_Series = field(frame, Label_Shunt_Series, wt::kLabelShuntSeries, "Label_Shunt_Series",
                             new QComboBox(frame), "Combo_Shunt_Series", fromUtf8(wt::kTipShuntSeries));
  // Being added first, this item is the current one at the start, so no series is chosen until the
  // user picks one.
  Combo_Shunt_Series->addItem(fromUtf8(wt::kShuntSeriesNone), QString::fromLatin1(kSeriesNone));
  for (ESeries series : allSeries()) {
    const QString name = QString::fromStdString(seriesName(series));
    // Name and data are the same text, so values() returns the series by the name that
    // seriesName() gives.
    Combo_Shunt_Series->addItem(name, name);
  }
  Text_Shunt_Value = field(frame, Label_Shunt_Value, wt::kLabelShuntValue, "Label_Shunt_Value",
                           new QLineEdit(frame), "Text_Shunt_Value", fromUtf8(wt::kTipShuntValue));
  Text_Shunt_Value->setPlaceholderText(fromUtf8(wt::kShuntValueChosen));

  // The top of the first frame, its height and a gap give 6030, which leaves 8895 - 6030 = 2865
  // for this frame. These numbers repeat those of Frame_Adc above and have to follow them.
  const int yieldTop = 720 + 5190 + 120;
  Frame_Yield = place(new QGroupBox(fromUtf8(wt::kFrameYield), &form), "Frame_Yield",
                      layoutRect(kColumnLeft, yieldTop, kColumnWidth, 8895 - yieldTop), bold);
  frame = Frame_Yield;
  // Starts again from the top of the new frame; the lambda uses the changed value.
  top = 300;
  Text_Yield_Testers =
      field(frame, Label_Yield_Testers, wt::kLabelYieldTesters, "Label_Yield_Testers", new QLineEdit(frame),
            "Text_Yield_Testers", fromUtf8(wt::kTipWhole).arg(kTestersLowest).arg(kTestersHighest));
  // No testers means no yield, so the empty field says so.
  Text_Yield_Testers->setPlaceholderText(fromUtf8(wt::kYieldOff));
  Combo_Yield_Distribution =
      field(frame, Label_Yield_Distribution, wt::kLabelYieldDistribution, "Label_Yield_Distribution",
            new QComboBox(frame), "Combo_Yield_Distribution", fromUtf8(wt::kTipYieldDistribution));
  Combo_Yield_Distribution->addItem(fromUtf8(wt::kDistributionUniform),
                                    QString::fromLatin1(kDistributionUniform));
  Combo_Yield_Distribution->addItem(fromUtf8(wt::kDistributionNormal),
                                    QString::fromLatin1(kDistributionNormal));

  connect(tolerance_.modeOption(), &QAbstractButton::toggled, this, &AdcControls::enableFields);
  // toggled() reports the codes' state, which is not the argument enableFields() wants, so the
  // stored mode is passed instead.
  connect(Check_Adc_Codes, &QCheckBox::toggled, this, [this] { enableFields(toleranceMode_); });
  connect(Command_Save_Firmware, &QPushButton::clicked, this, &AdcControls::Command_Save_Firmware_Click);
  // No signal has come yet, so the fields are brought in line with the present mode here.
  enableFields(tolerance_.modeSelected());
  setRunning(false);
}

// Two groups are switched: the ADC's own fields need both the tolerance mode and the codes, while
// the shunt and the yield need only the mode. Texts are not changed, so they are there again when
// a field is enabled.
void AdcControls::enableFields(bool toleranceMode) {
  // Remembered for the check box's lambda, which has no other way to know the mode.
  toleranceMode_ = toleranceMode;
  const bool adc = toleranceMode && Check_Adc_Codes->isChecked();
  Check_Adc_Codes->setEnabled(toleranceMode);
  for (QWidget* w :
       std::initializer_list<QWidget*>{Text_Adc_Bits, Text_Adc_Reference, Text_Adc_Reference_Tolerance,
                                       Text_Adc_Error, Text_Adc_Gain_Error})
    w->setEnabled(adc);
  for (QWidget* w : std::initializer_list<QWidget*>{Combo_Shunt_Series, Text_Shunt_Value, Text_Yield_Testers,
                                                    Combo_Yield_Distribution})
    w->setEnabled(toleranceMode);
}

std::vector<QWidget*> AdcControls::buttonTabStops() const {
  return {Command_Save_Firmware};
}

// Follows the window from top to bottom through both frames, so a new field belongs here at the
// same place as in the constructor.
std::vector<QWidget*> AdcControls::frameTabStops() const {
  return {Check_Adc_Codes,    Text_Adc_Bits,           Text_Adc_Reference, Text_Adc_Reference_Tolerance,
          Text_Adc_Error,     Text_Adc_Gain_Error,     Combo_Shunt_Series, Text_Shunt_Value,
          Text_Yield_Testers, Combo_Yield_Distribution};
}

// Inputs carry the value that a missing entry stands for, the same as the constructor's starting
// value, such as "12" for the bits. Changing one means changing the other.
std::vector<WindowControl> AdcControls::controls() const {
  return {
      {QStringLiteral("Command_Save_Firmware"), Command_Save_Firmware, ControlKind::kButton},
      {QStringLiteral("Frame_Adc"), Frame_Adc, ControlKind::kFrame},
      {QStringLiteral("Check_Adc_Codes"), Check_Adc_Codes, ControlKind::kCheckBox, QStringLiteral("0")},
      {QStringLiteral("Text_Adc_Bits"), Text_Adc_Bits, ControlKind::kTextBox, QStringLiteral("12")},
      {QStringLiteral("Text_Adc_Reference"), Text_Adc_Reference, ControlKind::kTextBox, QString()},
      {QStringLiteral("Text_Adc_Reference_Tolerance"), Text_Adc_Reference_Tolerance, ControlKind::kTextBox,
       regionalText(0)},
      {QStringLiteral("Text_Adc_Error"), Text_Adc_Error, ControlKind::kTextBox, regionalText(1)},
      {QStringLiteral("Text_Adc_Gain_Error"), Text_Adc_Gain_Error, ControlKind::kTextBox, regionalText(0)},
      {QStringLiteral("Combo_Shunt_Series"), Combo_Shunt_Series, ControlKind::kComboBox,
       QString::fromLatin1(kSeriesNone)},
      {QStringLiteral("Text_Shunt_Value"), Text_Shunt_Value, ControlKind::kTextBox, QString()},
      {QStringLiteral("Frame_Yield"), Frame_Yield, ControlKind::kFrame},
      {QStringLiteral("Text_Yield_Testers"), Text_Yield_Testers, ControlKind::kTextBox, QString()},
      {QStringLiteral("Combo_Yield_Distribution"), Combo_Yield_Distribution, ControlKind::kComboBox,
       QString::fromLatin1(kDistributionUniform)},
      {QStringLiteral("Label_Adc_Bits"), Label_Adc_Bits, ControlKind::kLabel},
      {QStringLiteral("Label_Adc_Reference"), Label_Adc_Reference, ControlKind::kLabel},
      {QStringLiteral("Label_Adc_Reference_Tolerance"), Label_Adc_Reference_Tolerance, ControlKind::kLabel},
      {QStringLiteral("Label_Adc_Error"), Label_Adc_Error, ControlKind::kLabel},
      {QStringLiteral("Label_Adc_Gain_Error"), Label_Adc_Gain_Error, ControlKind::kLabel},
      {QStringLiteral("Label_Shunt_Series"), Label_Shunt_Series, ControlKind::kLabel},
      {QStringLiteral("Label_Shunt_Value"), Label_Shunt_Value, ControlKind::kLabel},
      {QStringLiteral("Label_Yield_Testers"), Label_Yield_Testers, ControlKind::kLabel},
      {QStringLiteral("Label_Yield_Distribution"), Label_Yield_Distribution, ControlKind::kLabel},
  };
}

namespace {

// One field's rule: a number in [low, high], whole when `whole`; empty stands for `emptyHint`'s meaning
// when it is given.
struct Rule {
  // The widgets are only borrowed: a rule is built for one check and owns nothing.
  QLineEdit* field;
  // Its text at the time of the check names the field in the message.
  const QLabel* label;
  double low, high;
  bool whole;
  const char* emptyHint;  // appended to the message of a field that may stay empty; null: may not
};

// The value of the field, or its problem.
std::variant<std::optional<double>, AdcControls::FieldProblem> valueOf(const Rule& rule) {
  // Trimmed for the test for empty and for the message. The result has three outcomes: a number, a
  // valid empty field (an optional without a value) or a problem.
  const QString typed = rule.field->text().trimmed();
  const QString label = rule.label->text();
  // A field without a hint does not leave here when empty; it goes on to be parsed like any other
  // text.
  if (typed.isEmpty() && rule.emptyHint) return std::optional<double>();
  const std::optional<double> value = commaOrPointValue(rule.field->text());
  // Whole is judged by value, not by spelling: 12.0 equals its floor and passes, 12.5 has the
  // floor 12 and fails. Values that are not finite skip this test and are left to the range check.
  if (!value || (rule.whole && std::isfinite(*value) && *value != std::floor(*value))) {
    QString message =
        filled(rule.whole ? wt::kFieldNotWhole : st::kToleranceNotNumber, label, typed, rule.low, rule.high);
    if (rule.emptyHint) message += QLatin1Char(' ') + fromUtf8(rule.emptyHint);
    return AdcControls::FieldProblem{rule.field, message};
  }
  // Written as a negated "inside" test so that NaN, for which both comparisons are false, is
  // refused too.
  if (!(*value >= rule.low && *value <= rule.high))
    return AdcControls::FieldProblem{rule.field,
                                     filled(st::kToleranceOutOfRange, label, typed, rule.low, rule.high)};
  return value;
}

}  // namespace

// Gives either a full set or nothing; a caller that gets nothing can ask fieldProblem() for the
// reason.
std::optional<AdcFieldValues> AdcControls::values() const {
  // Read in the order of the fields; those of the ADC only when its code model is on.
  const bool adc = Check_Adc_Codes->isChecked();
  AdcFieldValues values;
  values.adc = adc;
  std::optional<FieldProblem> problem;
  // Keeps the first problem and reads no further field after it. Nothing is returned both for an
  // empty field and for a problem, so the results are trusted only after `problem` is tested at
  // the end.
  auto read = [&](const Rule& rule) -> std::optional<double> {
    if (problem) return std::nullopt;
    auto value = valueOf(rule);
    if (auto* p = std::get_if<FieldProblem>(&value)) {
      problem = *p;
      return std::nullopt;
    }
    return std::get<std::optional<double>>(value);
  };
  // With the codes off these fields are not looked at, so an invalid text left in one does not
  // block the others, and the members keep their initial values.
  if (adc) {
    // The rule has already made sure of a whole number from 1 to 32, so the cast loses nothing.
    if (auto v = read({Text_Adc_Bits, Label_Adc_Bits, kBitsLowest, kBitsHighest, true, nullptr}))
      values.bits = static_cast<int>(*v);
    // Assigned without a test, because an empty field is a meaningful answer here: the optional
    // stays without a value.
    values.reference = read({Text_Adc_Reference, Label_Adc_Reference, kReferenceLowest, kReferenceHighest,
                             false, wt::kAdcReferenceEmpty});
    // Percent becomes a share: 5 typed gives 0.05. The gain error below is converted likewise,
    // while the ADC's error is taken as typed.
    if (auto v = read({Text_Adc_Reference_Tolerance, Label_Adc_Reference_Tolerance, 0, kPercentHighest, false,
                       nullptr}))
      values.referenceTolerance = *v / 100;
    if (auto v = read({Text_Adc_Error, Label_Adc_Error, 0, kErrorHighest, false, nullptr})) values.error = *v;
    if (auto v = read({Text_Adc_Gain_Error, Label_Adc_Gain_Error, 0, kPercentHighest, false, nullptr}))
      values.gainError = *v / 100;
  }
  const QString series = Combo_Shunt_Series->currentData().toString();
  if (series != QLatin1String(kSeriesNone)) values.shuntSeries = series.toStdString();
  values.shuntValue =
      read({Text_Shunt_Value, Label_Shunt_Value, kShuntLowest, kShuntHighest, false, wt::kShuntValueEmpty});
  // An empty field leaves the member at its initial value.
  if (auto v = read({Text_Yield_Testers, Label_Yield_Testers, kTestersLowest, kTestersHighest, true,
                     wt::kYieldTestersEmpty}))
    values.yieldTesters = static_cast<int>(*v);
  values.normalDistribution =
      Combo_Yield_Distribution->currentData().toString() == QLatin1String(kDistributionNormal);
  // Partly filled values must not get out: once a problem was met, the members after it were never
  // read.
  if (problem) return std::nullopt;
  return values;
}

// Repeats the rules of values() in the same order, so the field reported is the one that made
// values() give nothing. A changed range, hint or order has to be changed in both.
std::optional<AdcControls::FieldProblem> AdcControls::fieldProblem() const {
  const bool adc = Check_Adc_Codes->isChecked();
  const Rule rules[] = {
      {Text_Adc_Bits, Label_Adc_Bits, kBitsLowest, kBitsHighest, true, nullptr},
      {Text_Adc_Reference, Label_Adc_Reference, kReferenceLowest, kReferenceHighest, false,
       wt::kAdcReferenceEmpty},
      {Text_Adc_Reference_Tolerance, Label_Adc_Reference_Tolerance, 0, kPercentHighest, false, nullptr},
      {Text_Adc_Error, Label_Adc_Error, 0, kErrorHighest, false, nullptr},
      {Text_Adc_Gain_Error, Label_Adc_Gain_Error, 0, kPercentHighest, false, nullptr},
      {Text_Shunt_Value, Label_Shunt_Value, kShuntLowest, kShuntHighest, false, wt::kShuntValueEmpty},
      {Text_Yield_Testers, Label_Yield_Testers, kTestersLowest, kTestersHighest, true,
       wt::kYieldTestersEmpty},
  };
  for (const Rule& rule : rules) {
    // Only the shunt's value and the testers count without the codes, matching the block that
    // values() skips.
    if (!adc && rule.field != Text_Shunt_Value && rule.field != Text_Yield_Testers) continue;
    auto value = valueOf(rule);
    // The first problem in the table's order wins, even if later fields are wrong as well.
    if (auto* problem = std::get_if<FieldProblem>(&value)) return *problem;
  }
  return std::nullopt;
}

bool AdcControls::checkFields(QWidget* messageParent) {
  const std::optional<FieldProblem> problem = fieldProblem();
  if (!problem) return true;
  showMessage(messageParent, problem->message);
  // A disabled field cannot take the focus, so then the message alone is shown.
  if (problem->field->isEnabled()) {
    problem->field->setFocus(Qt::OtherFocusReason);
    // The text is selected, not cleared, so the user sees what was typed and can replace it by
    // typing.
    problem->field->selectAll();
  }
  return false;
}

void AdcControls::setRunning(bool running) {
  // The frames are switched as a whole. The fields keep their own enabled flags, so after the run
  // they return to the state enableFields() gave them.
  Frame_Adc->setEnabled(!running);
  Frame_Yield->setEnabled(!running);
  // The header needs a run whose records hold the ADC's codes.
  Command_Save_Firmware->setEnabled(false);
}

void AdcControls::Command_Save_Firmware_Click() {}

}  // namespace tarvelin
