// The measuring chain's controls: layout, enabling with the tolerance mode, the fields' rules and the
// firmware header button.
#include "app/adc_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/last_run.h"
#include "app/record_actions.h"
#include "app/settings_fields.h"
#include "app/tolerance_controls.h"
#include "app/window_controls.h"
#include "app/window_texts.h"
#include "dialogs/message_box.h"
#include "export/firmware_header.h"
#include "session/output_rows.h"
#include "session/run_records.h"
#include "session/settings.h"
#include "suggest/e_series.h"

namespace tarvelin {

namespace {

namespace wt = window_texts;

// The two frames together are as high as the tolerance frame beside them.
constexpr int kPaneHeight = 8175;
// A caption takes 255 units and the input under it 288, or 330 for a combo box, so a step of 630
// leaves 87 or 45 units before the next caption.
constexpr int kFieldStep = 630;

// These texts are the combo boxes' item data, not their captions: enter() passes on the data of
// the chosen item, and controls() names "none" and "uniform" as the values of missing entries.
// Changing one changes what the resolver receives, while the captions may change freely.
const char* const kSeriesNone = "none";
const char* const kDistributionUniform = "uniform";
const char* const kDistributionNormal = "normal";

}  // namespace

// The window is the QObject parent, so it deletes this object. `tolerance` and `last` are held by
// reference and must outlive it. The widgets are all created before the signals are connected and
// before enableFields() and setRunning() run, as these two touch nearly every field.
AdcControls::AdcControls(QWidget& window, ToleranceControls& tolerance, const LastRun& last,
                         std::function<QString()> folder)
    : QObject(&window), window_(window), tolerance_(tolerance), last_(last), folder_(std::move(folder)) {
  QWidget& form = window;
  const QFont normal = windowFont(kNormalPointSize, false);
  const QFont bold = windowFont(kBoldPointSize, true);
  // The button and the prefix stand in a row of their own above the frames; the window places both.
  header_ = new QWidget(&form);
  // The lowest control of the row is the check box, which ends at 618 + 375 = 993 of the 1038
  // units.
  header_->setFixedSize(layoutToPixelsX(kColumnWidth), layoutToPixelsY(1038));
  Command_Save_Firmware = place(new WrapButton(fromUtf8(wt::kCommandSaveFirmware), header_),
                                "Command_Save_Firmware", layoutRect(0, 0, 1740, 492), normal);
  // The prefix column starts after the button's 1740 units and a gap of 120, and 1860 + 1740 fills
  // the column width of 3600 exactly.
  Label_Firmware_Prefix = place(new QLabel(fromUtf8(wt::kLabelFirmwarePrefix), header_),
                                "Label_Firmware_Prefix", layoutRect(1860, 0, 1740, 255), bold);
  Text_Firmware_Prefix = place(new QLineEdit(QString::fromLatin1(kFirmwarePrefixDefault), header_),
                               "Text_Firmware_Prefix", layoutRect(1860, 255, 1740, 288), normal);
  // An emptied field shows the default as its placeholder, because firmwarePrefix() takes the
  // default for an empty text.
  Text_Firmware_Prefix->setPlaceholderText(QString::fromLatin1(kFirmwarePrefixDefault));
  Text_Firmware_Prefix->setToolTip(fromUtf8(wt::kTipFirmwarePrefix).arg(fromUtf8(kFirmwarePrefixRule)));
  Check_Firmware_Bands = place(new WrapCheckBox(fromUtf8(wt::kCheckFirmwareBands), header_),
                               "Check_Firmware_Bands", layoutRect(0, 618, 3600, 375), normal);
  Check_Firmware_Bands->setToolTip(fromUtf8(wt::kTipFirmwareBands));
  pane_ = new QWidget(&form);
  pane_->setFixedSize(layoutToPixelsX(kColumnWidth), layoutToPixelsY(kPaneHeight));
  Frame_Adc = place(new QGroupBox(fromUtf8(wt::kFrameAdc), pane_), "Frame_Adc",
                    layoutRect(0, 0, kColumnWidth, 5190), bold);
  QWidget* frame = Frame_Adc;
  Check_Adc_Codes = place(new WrapCheckBox(fromUtf8(wt::kCheckAdcCodes), frame), "Check_Adc_Codes",
                          layoutRect(120, 300, 3360, 375), normal);

  // The lambda below captures `top` by reference and moves it down after each field, so the order
  // of the calls is the order on the window. Seven fields start at 750; the last one, at 4530,
  // ends at 4530 + 255 + 288 = 5073, inside the frame's 5190.
  int top = 750;
  // Sets the label through the reference to its member pointer and returns the input with its own
  // pointer type, so one lambda serves both line edits and combo boxes without a cast at the
  // assignment.
  auto field = [&](QWidget* parent, QLabel*& label, const char* caption, const char* labelName, auto* input,
                   const char* inputName, const QString& tip) {
    label = place(new QLabel(fromUtf8(caption), parent), labelName, layoutRect(120, top, 3360, 255), bold);
    const int height = qobject_cast<QComboBox*>(input) ? 330 : 288;
    place(input, inputName, layoutRect(120, top + 255, 3360, height), normal);
    input->setToolTip(tip);
    top += kFieldStep;
    return input;
  };
  Text_Adc_Bits = field(frame, Label_Adc_Bits, wt::kLabelAdcBits, "Label_Adc_Bits",
                        new QLineEdit(QString::number(kAdcBitsDefault), frame), "Text_Adc_Bits",
                        fromUtf8(wt::kTipWhole).arg(kAdcBitsLowest).arg(kAdcBitsHighest));
  Text_Adc_Reference = field(frame, Label_Adc_Reference, wt::kLabelAdcReference, "Label_Adc_Reference",
                             new QLineEdit(frame), "Text_Adc_Reference", fromUtf8(wt::kTipAdcReference));
  // The placeholder tells what an empty field means: the supply is the reference, as in
  // fixedReference().
  Text_Adc_Reference->setPlaceholderText(fromUtf8(wt::kAdcReferenceSupply));
  Text_Adc_Reference_Tolerance = field(
      frame, Label_Adc_Reference_Tolerance, wt::kLabelAdcReferenceTolerance, "Label_Adc_Reference_Tolerance",
      new QLineEdit(regionalText(kAdcReferenceToleranceDefault), frame), "Text_Adc_Reference_Tolerance",
      fromUtf8(wt::kTipTolerance)
          .arg(regionalText(kTolerancePercentBelow), regionalText(kAdcReferenceToleranceDefault)));
  Text_Adc_Error = field(frame, Label_Adc_Error, wt::kLabelAdcError, "Label_Adc_Error",
                         new QLineEdit(regionalText(kAdcErrorDefault), frame), "Text_Adc_Error",
                         fromUtf8(wt::kTipAdcError));
  Text_Adc_Gain_Error =
      field(frame, Label_Adc_Gain_Error, wt::kLabelAdcGainError, "Label_Adc_Gain_Error",
            new QLineEdit(regionalText(kAdcGainErrorDefault), frame), "Text_Adc_Gain_Error",
            fromUtf8(wt::kTipTolerance)
                .arg(regionalText(kTolerancePercentBelow), regionalText(kAdcGainErrorDefault)));
  Combo_Shunt_Series = field(frame, Label_Shunt_Series, wt::kLabelShuntSeries, "Label_Shunt_Series",
                             new QComboBox(frame), "Combo_Shunt_Series", fromUtf8(wt::kTipShuntSeries));
  // The first item added to an empty combo box becomes the current one, so the box starts without
  // a series. enter() leaves the series out when it meets this data.
  Combo_Shunt_Series->addItem(fromUtf8(wt::kShuntSeriesNone), QString::fromLatin1(kSeriesNone));
  for (ESeries series : allSeries()) {
    const QString name = QString::fromStdString(seriesName(series));
    // The series' name is both the caption and the data, so what enter() passes on is the name as
    // seriesName() spells it.
    Combo_Shunt_Series->addItem(name, name);
  }
  Text_Shunt_Value = field(frame, Label_Shunt_Value, wt::kLabelShuntValue, "Label_Shunt_Value",
                           new QLineEdit(frame), "Text_Shunt_Value", fromUtf8(wt::kTipShuntValue));
  Text_Shunt_Value->setPlaceholderText(fromUtf8(wt::kShuntValueChosen));

  // The second frame starts at 5310, 120 units under the first, and takes the rest of the pane:
  // 8175 - 5310 = 2865. A change of the first frame's height has to be made here too.
  const int yieldTop = 5190 + 120;
  Frame_Yield = place(new QGroupBox(fromUtf8(wt::kFrameYield), pane_), "Frame_Yield",
                      layoutRect(0, yieldTop, kColumnWidth, kPaneHeight - yieldTop), bold);
  frame = Frame_Yield;
  // Positions are relative to the parent frame, so the count starts again for the yield's fields.
  // The lambda sees the new value through its reference.
  top = 300;
  Text_Yield_Testers =
      field(frame, Label_Yield_Testers, wt::kLabelYieldTesters, "Label_Yield_Testers", new QLineEdit(frame),
            "Text_Yield_Testers", fromUtf8(wt::kTipWhole).arg(1).arg(kYieldTestersHighest));
  Text_Yield_Testers->setPlaceholderText(fromUtf8(wt::kYieldOff));
  Combo_Yield_Distribution =
      field(frame, Label_Yield_Distribution, wt::kLabelYieldDistribution, "Label_Yield_Distribution",
            new QComboBox(frame), "Combo_Yield_Distribution", fromUtf8(wt::kTipYieldDistribution));
  Combo_Yield_Distribution->addItem(fromUtf8(wt::kDistributionUniform),
                                    QString::fromLatin1(kDistributionUniform));
  Combo_Yield_Distribution->addItem(fromUtf8(wt::kDistributionNormal),
                                    QString::fromLatin1(kDistributionNormal));

  // After two fields `top` is 300 + 2 * 630 = 1560, so the hint runs from 1620 to 2760 in a frame
  // 2865 high.
  Label_Yield_Hint = place(new QLabel(fromUtf8(wt::kYieldHint), frame), "Label_Yield_Hint",
                           layoutRect(120, top + 60, 3360, 1140), normal);
  Label_Yield_Hint->setWordWrap(true);
  Label_Yield_Hint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Label_Yield_Hint->setEnabled(false);  // drawn in the quieter colour of explanations

  connect(tolerance_.modeOption(), &QAbstractButton::toggled, this, &AdcControls::enableFields);
  // The check box's own signal carries the state of the codes, not the tolerance mode, so the
  // lambda drops it and passes the mode remembered from the last call.
  connect(Check_Adc_Codes, &QCheckBox::toggled, this, [this] { enableFields(toleranceMode_); });
  // The reference tolerance applies or not depending on the reference's text, so it is switched
  // while the user types.
  connect(Text_Adc_Reference, &QLineEdit::textChanged, this, [this] { enableFields(toleranceMode_); });
  connect(Command_Save_Firmware, &QPushButton::clicked, this, &AdcControls::Command_Save_Firmware_Click);
  // Connecting a signal does not report the present state, so the first state is set by hand, from
  // the mode as it stands now.
  enableFields(tolerance_.modeSelected());
  setRunning(false);
}

// Surrounding spaces and the case do not matter: an empty text and " Supply " both mean the
// supply. Any other text counts as fixed, even one that is no number; whether it is valid is left
// to resolveSettings().
bool AdcControls::fixedReference() const {
  const QString reference = Text_Adc_Reference->text().trimmed();
  return !reference.isEmpty() && reference.compare(QLatin1String("supply"), Qt::CaseInsensitive) != 0;
}

// A field is enabled while it applies: the ADC's fields and the shunt series with the codes on, the
// reference tolerance with a fixed reference only, the main window's analyser error with the codes off.
void AdcControls::enableFields(bool toleranceMode) {
  // Kept for the two lambdas of the constructor, whose signals do not tell the mode.
  toleranceMode_ = toleranceMode;
  const bool adc = toleranceMode && Check_Adc_Codes->isChecked();
  Check_Adc_Codes->setEnabled(toleranceMode);
  for (QWidget* w : std::initializer_list<QWidget*>{Text_Adc_Bits, Text_Adc_Reference, Text_Adc_Error,
                                                    Text_Adc_Gain_Error, Combo_Shunt_Series})
    w->setEnabled(adc);
  // Two conditions meet here: with the codes on, "supply" keeps the field disabled and "2.5"
  // enables it. enter() asks fixedReference() as well, so a disabled tolerance is not entered.
  Text_Adc_Reference_Tolerance->setEnabled(adc && fixedReference());
  // The shunt's value and the yield need no ADC, so they follow the tolerance mode alone.
  for (QWidget* w :
       std::initializer_list<QWidget*>{Text_Shunt_Value, Text_Yield_Testers, Combo_Yield_Distribution})
    w->setEnabled(toleranceMode);
  tolerance_.setAnalyserErrorUsed(!Check_Adc_Codes->isChecked());
}

std::vector<QWidget*> AdcControls::buttonTabStops() const {
  return {Command_Save_Firmware, Text_Firmware_Prefix, Check_Firmware_Bands};
}

// Runs through both frames from top to bottom. A new field has to be put in at its place on the
// window, or Tab will jump.
std::vector<QWidget*> AdcControls::frameTabStops() const {
  return {Check_Adc_Codes,    Text_Adc_Bits,           Text_Adc_Reference, Text_Adc_Reference_Tolerance,
          Text_Adc_Error,     Text_Adc_Gain_Error,     Combo_Shunt_Series, Text_Shunt_Value,
          Text_Yield_Testers, Combo_Yield_Distribution};
}

// The last member of an input's entry is the value for a missing entry, and it repeats what the
// constructor puts into that control: empty where the field starts empty, "0" for a check box that
// starts unchecked. The two places have to change together. Buttons, frames and labels carry no
// such value.
std::vector<WindowControl> AdcControls::controls() const {
  return {
      {QStringLiteral("Command_Save_Firmware"), Command_Save_Firmware, ControlKind::kButton},
      {QStringLiteral("Frame_Adc"), Frame_Adc, ControlKind::kFrame},
      {QStringLiteral("Check_Adc_Codes"), Check_Adc_Codes, ControlKind::kCheckBox, QStringLiteral("0")},
      {QStringLiteral("Text_Adc_Bits"), Text_Adc_Bits, ControlKind::kTextBox,
       QString::number(kAdcBitsDefault)},
      {QStringLiteral("Text_Adc_Reference"), Text_Adc_Reference, ControlKind::kTextBox, QString()},
      {QStringLiteral("Text_Adc_Reference_Tolerance"), Text_Adc_Reference_Tolerance, ControlKind::kTextBox,
       regionalText(kAdcReferenceToleranceDefault)},
      {QStringLiteral("Text_Adc_Error"), Text_Adc_Error, ControlKind::kTextBox,
       regionalText(kAdcErrorDefault)},
      {QStringLiteral("Text_Adc_Gain_Error"), Text_Adc_Gain_Error, ControlKind::kTextBox,
       regionalText(kAdcGainErrorDefault)},
      {QStringLiteral("Combo_Shunt_Series"), Combo_Shunt_Series, ControlKind::kComboBox,
       QString::fromLatin1(kSeriesNone)},
      {QStringLiteral("Text_Shunt_Value"), Text_Shunt_Value, ControlKind::kTextBox, QString()},
      {QStringLiteral("Frame_Yield"), Frame_Yield, ControlKind::kFrame},
      {QStringLiteral("Text_Yield_Testers"), Text_Yield_Testers, ControlKind::kTextBox, QString()},
      {QStringLiteral("Combo_Yield_Distribution"), Combo_Yield_Distribution, ControlKind::kComboBox,
       QString::fromLatin1(kDistributionUniform)},
      {QStringLiteral("Text_Firmware_Prefix"), Text_Firmware_Prefix, ControlKind::kTextBox,
       QString::fromLatin1(kFirmwarePrefixDefault)},
      {QStringLiteral("Check_Firmware_Bands"), Check_Firmware_Bands, ControlKind::kCheckBox,
       QStringLiteral("0")},
      {QStringLiteral("Label_Adc_Bits"), Label_Adc_Bits, ControlKind::kLabel},
      {QStringLiteral("Label_Adc_Reference"), Label_Adc_Reference, ControlKind::kLabel},
      {QStringLiteral("Label_Adc_Reference_Tolerance"), Label_Adc_Reference_Tolerance, ControlKind::kLabel},
      {QStringLiteral("Label_Adc_Error"), Label_Adc_Error, ControlKind::kLabel},
      {QStringLiteral("Label_Adc_Gain_Error"), Label_Adc_Gain_Error, ControlKind::kLabel},
      {QStringLiteral("Label_Shunt_Series"), Label_Shunt_Series, ControlKind::kLabel},
      {QStringLiteral("Label_Shunt_Value"), Label_Shunt_Value, ControlKind::kLabel},
      {QStringLiteral("Label_Yield_Testers"), Label_Yield_Testers, ControlKind::kLabel},
      {QStringLiteral("Label_Yield_Distribution"), Label_Yield_Distribution, ControlKind::kLabel},
      {QStringLiteral("Label_Yield_Hint"), Label_Yield_Hint, ControlKind::kLabel},
      {QStringLiteral("Label_Firmware_Prefix"), Label_Firmware_Prefix, ControlKind::kLabel},
  };
}

// Copies texts as typed, without trimming or parsing. Outside the tolerance mode `settings` is
// left untouched, so the caller has to set its mode before the call.
void AdcControls::enter(EnteredSettings& settings) const {
  if (settings.mode != Mode::kTolerance) return;
  if (Check_Adc_Codes->isChecked()) {
    // With the codes off none of the ADC's members is written, so a text left in a disabled field
    // cannot cause a problem.
    EnteredAdc& adc = settings.adc;
    adc.bits = Text_Adc_Bits->text().toStdString();
    adc.reference = Text_Adc_Reference->text().toStdString();
    // With the supply as reference its tolerance is the supply's: the field does not apply.
    if (fixedReference()) adc.referenceTolerance = Text_Adc_Reference_Tolerance->text().toStdString();
    adc.error = Text_Adc_Error->text().toStdString();
    adc.gainError = Text_Adc_Gain_Error->text().toStdString();
    // The data is read instead of the caption, so the comparison with "none" does not depend on
    // the caption's wording.
    const QString series = Combo_Shunt_Series->currentData().toString();
    if (series != QLatin1String(kSeriesNone)) adc.shuntSeries = series.toStdString();
    // The check box stands in the header's row, outside the ADC's frame, yet a run takes it only
    // together with the codes.
    adc.firmwareBands = firmwareBands();
  }
  settings.tolerance.fixedShunt = Text_Shunt_Value->text().toStdString();  // empty: chosen
  settings.yield.testers = Text_Yield_Testers->text().toStdString();       // empty: no yield
  settings.yield.distribution = Combo_Yield_Distribution->currentData().toString().toStdString();
}

// The names are read from the labels, so a message names a field just as the window shows it, and
// a changed caption needs no change here.
void AdcControls::nameFields(FieldNames& names) const {
  names.style = FieldNames::Style::kWindow;
  names.adcBits = Label_Adc_Bits->text().toStdString();
  names.adcReference = Label_Adc_Reference->text().toStdString();
  names.adcReferenceTolerance = Label_Adc_Reference_Tolerance->text().toStdString();
  names.adcError = Label_Adc_Error->text().toStdString();
  names.adcGainError = Label_Adc_Gain_Error->text().toStdString();
  names.shuntSeries = Label_Shunt_Series->text().toStdString();
  names.fixedShunt = Label_Shunt_Value->text().toStdString();
  names.yieldTesters = Label_Yield_Testers->text().toStdString();
  names.yieldDistribution = Label_Yield_Distribution->text().toStdString();
}

// Turns the resolver's field into the widget to focus. Nothing is returned for a field that is not
// among these line edits, so the caller can tell that the problem belongs elsewhere. A new line
// edit needs its case here, or its problems would go unnoticed by fieldProblem().
std::optional<FieldProblem> AdcControls::problemOf(const SettingsProblem& problem) const {
  QLineEdit* field = nullptr;
  switch (problem.field) {
    case SettingsField::kAdcBits:
      field = Text_Adc_Bits;
      break;
    case SettingsField::kAdcReference:
      field = Text_Adc_Reference;
      break;
    case SettingsField::kAdcReferenceTolerance:
      field = Text_Adc_Reference_Tolerance;
      break;
    case SettingsField::kAdcError:
      field = Text_Adc_Error;
      break;
    case SettingsField::kAdcGainError:
      field = Text_Adc_Gain_Error;
      break;
    case SettingsField::kFixedShunt:
      field = Text_Shunt_Value;
      break;
    case SettingsField::kYieldTesters:
      field = Text_Yield_Testers;
      break;
    default:  // the choices hold valid values only; the others are the tolerance frame's
      return std::nullopt;
  }
  return FieldProblem{field, QString::fromStdString(problem.message)};
}

std::optional<FieldProblem> AdcControls::fieldProblem() const {
  // These fields alone, beside the tolerance frame's defaults.
  EnteredSettings entered;
  // enter() returns at once in another mode, so the mode is set first, whatever the window shows.
  entered.mode = Mode::kTolerance;
  enter(entered);
  FieldNames names;
  nameFields(names);
  const Resolution resolution = resolveSettings(entered, names);
  // The same resolver judges the fields here and together with the tolerance fields, so no range
  // is repeated in this class.
  if (const SettingsProblem* problem = std::get_if<SettingsProblem>(&resolution)) return problemOf(*problem);
  return std::nullopt;
}

bool AdcControls::checkFields(QWidget* messageParent) {
  return reportFieldProblem(fieldProblem(), messageParent);
}

// To be called again whenever the kept records change, since the button's state is worked out from
// them only here.
void AdcControls::setRunning(bool running) {
  // Disabling a frame disables its children without changing their own flags, so the fields that
  // enableFields() had switched off stay off when the frame is enabled again.
  Frame_Adc->setEnabled(!running);
  Frame_Yield->setEnabled(!running);
  // The header needs a run whose records hold the ADC's codes (or one that kept none, to say why).
  const std::optional<RunRecords>& last = last_.records();
  // Records that overflowed count as well, so that the click can reach saidOverflow(). Without a
  // last run the button stays disabled.
  bool codes = last && last->overflowed();
  if (last)
    for (const RowRecord& record : last->records())
      if (record.adc) {
        // One record with codes is enough; whether the selected row has them is checked at the
        // click.
        codes = true;
        break;
      }
  Command_Save_Firmware->setEnabled(!running && codes);
  Text_Firmware_Prefix->setEnabled(!running);
  Check_Firmware_Bands->setEnabled(!running);
}

bool AdcControls::firmwareBands() const {
  return Check_Firmware_Bands->isChecked();
}

// The type of the result tells the outcome: std::string is a prefix to use, QString a message to
// show. For example, a field of spaces only is empty after trimming and gives the default.
std::variant<std::string, QString> AdcControls::firmwarePrefix() const {
  const QString text = Text_Firmware_Prefix->text().trimmed();
  if (text.isEmpty()) return std::string(kFirmwarePrefixDefault);
  // The three values go in with one call of arg(), which fills the places in a single pass, so a
  // typed text such as "%1" is not taken for a place.
  if (!isFirmwarePrefix(text.toStdString()))
    return fromUtf8(wt::kFirmwarePrefixBad)
        .arg(Label_Firmware_Prefix->text(), text, fromUtf8(kFirmwarePrefixRule));
  return text.toStdString();
}

// The checks run from the run to the row to the prefix, and the first that fails ends the click,
// so nothing is saved unless all have passed.
void AdcControls::Command_Save_Firmware_Click() {
  const std::optional<RunRecords>& last = last_.records();
  if (!last || last_.saidOverflow(&window_)) return;
  const RowRecord* record = last_.selected();
  // Both steps may give nothing: no record may belong to the selected line, and firmwareRow() may
  // find no row in the record. Both end in the same message. Past that check `record` is not null,
  // since a row comes only from a record.
  std::optional<FirmwareHeaderRow> row = record ? firmwareRow(*record, last->settings()) : std::nullopt;
  if (!row) {
    showMessage(&window_, fromUtf8(wt::kFirmwareNoRow));
    return;
  }
  // An unsuitable row gets no header: the firmware would misread the pair that overlaps.
  if (const std::optional<std::string> refusal = firmwareRefusal(*record->adc)) {
    showMessage(&window_, QString::fromStdString(*refusal));
    return;
  }
  const std::variant<std::string, QString> prefix = firmwarePrefix();
  if (const QString* message = std::get_if<QString>(&prefix)) {
    // The problem is tied to the prefix field, so it is reported in the same way as those of
    // checkFields().
    reportFieldProblem(FieldProblem{Text_Firmware_Prefix, *message}, &window_);
    return;
  }
  row->prefix = std::get<std::string>(prefix);
  // The bands follow the check box as it stands at the click, not as it stood when the run was
  // made, so one run can give a header with them and one without.
  row->adc.firmwareBands = firmwareBands();
  // The folder is asked for at this moment, so a folder changed since the window was built is
  // respected.
  saveFirmwareHeader({&window_, folder_(), "Command_Save_Firmware_Click", {}}, *row);
}

}  // namespace tarvelin
