// The tolerance mode's controls: layout, mode selection, field correction, the threshold table and the chart.
#include "app/tolerance_controls.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <variant>

#include "app/last_run.h"
#include "app/level_chart_window.h"
#include "app/record_actions.h"
#include "app/settings_fields.h"
#include "app/window_controls.h"
#include "app/window_texts.h"
#include "chart/tolerance_chart.h"
#include "dialogs/message_box.h"
#include "export/threshold_table.h"
#include "report/design_report.h"
#include "session/output_rows.h"
#include "session/session_texts.h"

namespace tarvelin {

namespace {

namespace wt = window_texts;

// Gap between the buttons above the frame, in layout units. It matches the step between the
// rectangles given to them: 1860 - 1740 = 120.
constexpr int kButtonGap = 120;

// `tip` needs the places %1 for the lowest value and %2 for the highest; both are written in the
// regional number format, as the user types them.
QString rangeTip(const char* tip, double lowest, double highest) {
  return fromUtf8(tip).arg(regionalText(lowest), regionalText(highest));
}

// The limit fills %1 and the default %2, so a changed text of the tip has to keep that order.
QString toleranceTip(double defaultValue) {
  return fromUtf8(wt::kTipTolerance).arg(regionalText(kTolerancePercentBelow), regionalText(defaultValue));
}

}  // namespace

// Builds the widgets and leaves them in the state of an unselected mode: fields disabled, option
// unchecked. The window, the list and the two line edits are held by reference and must outlive
// this object. `folder` is called at each click that needs it, so a folder changed later is picked
// up.
ToleranceControls::ToleranceControls(QWidget& window, QListView& list, const LastRun& last,
                                     QLineEdit& voltage, QLineEdit& accuracy, std::function<QString()> folder)
    : QObject(&window),
      window_(window),
      list_(list),
      last_(last),
      voltage_(voltage),
      accuracy_(accuracy),
      folder_(std::move(folder)) {
  // The button row and the frame are children of the window, and the fields are children of the
  // frame, so Qt deletes them with the window.
  QWidget& form = window;
  const QFont normal = windowFont(kNormalPointSize, false);
  const QFont bold = windowFont(kBoldPointSize, true);
  // The buttons stand in a row of their own above the frame; the window places both (app/window_layout.h).
  header_ = new QWidget(&form);
  // The layout decides where the buttons stand; from the rectangles below just the sizes count.
  auto* buttons = new QHBoxLayout(header_);
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->setSpacing(layoutToPixelsX(kButtonGap));
  Command_Save_Thresholds = place(new WrapButton(fromUtf8(wt::kCommandSaveThresholds), header_),
                                  "Command_Save_Thresholds", layoutRect(0, 0, 1740, 492), normal);
  Command_Level_Chart = place(new WrapButton(fromUtf8(wt::kCommandChart), header_), "Command_Level_Chart",
                              layoutRect(1860, 0, 1740, 492), normal);
  Command_Report = place(new WrapButton(fromUtf8(wt::kCommandReport), header_), "Command_Report",
                         layoutRect(3720, 0, 1740, 492), normal);
  for (QPushButton* button : {Command_Save_Thresholds, Command_Level_Chart, Command_Report}) {
    // Freezes the size the button was placed with; otherwise the layout would stretch or shrink it
    // by its size hint.
    button->setFixedSize(button->size());
    buttons->addWidget(button);
  }
  // Takes up the spare width, so the buttons stay together at the left when the row is wider than
  // they are.
  buttons->addStretch();
  // The height 8175 is used again for the hint at the bottom of the frame; change both together.
  Frame_Tolerances = place(new QGroupBox(fromUtf8(wt::kFrameTolerances), &form), "Frame_Tolerances",
                           layoutRect(0, 0, kColumnWidth, 8175), bold);
  Frame_Tolerances->setFixedSize(Frame_Tolerances->size());
  QWidget* frame = Frame_Tolerances;
  Option_Calculate_Tolerances = place(new WrapRadioButton(fromUtf8(wt::kOptionCalculateTolerances), frame),
                                      "Option_Calculate_Tolerances", layoutRect(120, 300, 3360, 612), normal);

  // One row of the frame: a caption with a field under it. `label` and `text` are references to
  // the class's pointer members, so assigning through a const Field in the loop below sets the
  // members themselves.
  struct Field {
    QLabel*& label;
    QLineEdit*& text;
    const char* caption;
    const char* labelName;
    const char* textName;
    QString initial;
    QString tip;
  };
  // The order here is the order on screen, from top to bottom; frameTabStops() follows the same
  // order and has to be changed with it.
  const Field fields[] = {
      {Label_Resistor_Tolerance, Text_Resistor_Tolerance, wt::kLabelResistorTolerance,
       "Label_Resistor_Tolerance", "Text_Resistor_Tolerance", regionalText(kResistorToleranceDefault),
       toleranceTip(kResistorToleranceDefault)},
      {Label_Precise_Tolerance, Text_Precise_Tolerance, wt::kLabelPreciseTolerance, "Label_Precise_Tolerance",
       "Text_Precise_Tolerance", QString(), fromUtf8(wt::kTipPreciseTolerance)},
      {Label_Shunt_Tolerance, Text_Shunt_Tolerance, wt::kLabelShuntTolerance, "Label_Shunt_Tolerance",
       "Text_Shunt_Tolerance", regionalText(kShuntToleranceDefault), toleranceTip(kShuntToleranceDefault)},
      {Label_Supply_Tolerance, Text_Supply_Tolerance, wt::kLabelSupplyTolerance, "Label_Supply_Tolerance",
       "Text_Supply_Tolerance", regionalText(kSupplyToleranceDefault), toleranceTip(kSupplyToleranceDefault)},
      {Label_Analyser_Error, Text_Analyser_Error, wt::kLabelAnalyserError, "Label_Analyser_Error",
       "Text_Analyser_Error", QString(), fromUtf8(wt::kTipAnalyserError)},
  };
  // The option ends at 300 + 612 = 912, so the first row starts 168 units below it. `top` runs on
  // through both loops: five rows of 660 bring it to 4380, four more to 7020.
  int top = 1080;
  for (const Field& field : fields) {
    field.label = place(new QLabel(fromUtf8(field.caption), frame), field.labelName,
                        layoutRect(120, top, 3360, 255), bold);
    // The field ends at top + 240 + 288 = top + 528, which leaves 132 units before the next
    // caption.
    field.text = place(new QLineEdit(field.initial, frame), field.textName,
                       layoutRect(120, top + 240, 3360, 288), normal);
    field.text->setToolTip(field.tip);
    // The option starts unchecked and `toggled` is emitted on a change, not for the initial state,
    // so the fields have to be disabled here.
    field.text->setEnabled(false);
    top += 660;
  }
  // Shown while the field is empty, which is a valid entry here: entered() passes the empty text
  // on as it is.
  Text_Analyser_Error->setPlaceholderText(fromUtf8(wt::kAnalyserErrorAuto));
  Text_Precise_Tolerance->setPlaceholderText(fromUtf8(wt::kPreciseToleranceNone));
  // The tester's path: a range (a label, then "от" and "до" with a field each) or one field a row.
  struct PathField {
    // A range has `to`, `fromLabel` and `toLabel` set, a single value has them null. The loop
    // tests `to` alone before using all three, so a row must set them together. `from` is a
    // reference because both kinds of row have that field.
    QLabel*& label;
    const char* caption;
    const char* labelName;
    QLabel** fromLabel;
    QLineEdit*& from;
    const char* fromName;
    QLabel** toLabel;
    QLineEdit** to;
    const char* toName;
    double initial;
    QString tip;
  };
  // Both ends of a range start with the same value, so an untouched range is a single point.
  // pathControls() gives the same defaults for these fields.
  const PathField pathFields[] = {
      {Label_Path_Resistance, wt::kLabelPathResistance, "Label_Path_Resistance", &Label_Path_Resistance_From,
       Text_Path_Resistance_Min, "Text_Path_Resistance_Min", &Label_Path_Resistance_To,
       &Text_Path_Resistance_Max, "Text_Path_Resistance_Max", kPathResistanceDefault,
       rangeTip(wt::kTipPathResistance, kPathResistanceLowest, kPathResistanceHighest)},
      {Label_Tempco, wt::kLabelTempco, "Label_Tempco", nullptr, Text_Tempco, "Text_Tempco", nullptr, nullptr,
       nullptr, kTempcoDefault, rangeTip(wt::kTipTempco, kTempcoLowest, kTempcoHighest)},
      {Label_Shunt_Tempco, wt::kLabelShuntTempco, "Label_Shunt_Tempco", nullptr, Text_Shunt_Tempco,
       "Text_Shunt_Tempco", nullptr, nullptr, nullptr, kTempcoDefault,
       rangeTip(wt::kTipTempco, kTempcoLowest, kTempcoHighest)},
      {Label_Temperature, wt::kLabelTemperature, "Label_Temperature", &Label_Temperature_From,
       Text_Temperature_Min, "Text_Temperature_Min", &Label_Temperature_To, &Text_Temperature_Max,
       "Text_Temperature_Max", kTemperatureReference,
       rangeTip(wt::kTipTemperature, kTemperatureLowest, kTemperatureHighest)},
  };
  for (const PathField& field : pathFields) {
    field.label = place(new QLabel(fromUtf8(field.caption), frame), field.labelName,
                        layoutRect(120, top, 3360, 255), bold);
    field.label->setToolTip(field.tip);
    if (field.to) {
      // The small labels get their object names from the row's label: Label_Temperature gives
      // Label_Temperature_From and Label_Temperature_To.
      const std::string fromLabel = std::string(field.labelName) + "_From";
      const std::string toLabel = std::string(field.labelName) + "_To";
      *field.fromLabel = place(new QLabel(fromUtf8(wt::kLabelFrom), frame), fromLabel.c_str(),
                               layoutRect(120, top + 240, 240, 288), normal);
      // The two halves fill the width of a single field: 360 + 1380 = 1740, a gap of 120 to the
      // second label at 1860, then 2100 + 1380 = 3480, the same right edge as 120 + 3360.
      field.from = place(new QLineEdit(regionalText(field.initial), frame), field.fromName,
                         layoutRect(360, top + 240, 1380, 288), normal);
      *field.toLabel = place(new QLabel(fromUtf8(wt::kLabelTo), frame), toLabel.c_str(),
                             layoutRect(1860, top + 240, 240, 288), normal);
      *field.to = place(new QLineEdit(regionalText(field.initial), frame), field.toName,
                        layoutRect(2100, top + 240, 1380, 288), normal);
      (*field.to)->setToolTip(field.tip);
      (*field.to)->setEnabled(false);
    } else {
      // A single value takes the whole width and has no label of its own beside the caption.
      field.from = place(new QLineEdit(regionalText(field.initial), frame), field.fromName,
                         layoutRect(120, top + 240, 3360, 288), normal);
    }
    field.from->setToolTip(field.tip);
    field.from->setEnabled(false);
    top += 660;
  }
  // The hint takes what the rows leave: with `top` at 7020 it starts at 7080 and is 8175 - 120 -
  // 7020 - 60 = 975 high, ending 120 units above the frame's bottom. Another row would need 660 of
  // these units, so the frame would have to grow with it.
  Label_Tolerance_Hint = place(new QLabel(fromUtf8(wt::kToleranceHint), frame), "Label_Tolerance_Hint",
                               layoutRect(120, top + 60, 3360, 8175 - 120 - top - 60), normal);
  Label_Tolerance_Hint->setWordWrap(true);
  Label_Tolerance_Hint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Label_Tolerance_Hint->setEnabled(false);  // drawn in the quieter colour of explanations

  // Runs when the option is switched on and when it is switched off. modeChosen goes out first, so
  // a directly connected handler that calls setAnalyserErrorUsed() has changed the flag before it
  // is read at the end of this handler.
  connect(Option_Calculate_Tolerances, &QRadioButton::toggled, this, [this](bool on) {
    if (on) emit modeChosen();
    for (QLineEdit* field : {Text_Resistor_Tolerance, Text_Precise_Tolerance, Text_Shunt_Tolerance,
                             Text_Supply_Tolerance, Text_Path_Resistance_Min, Text_Path_Resistance_Max,
                             Text_Tempco, Text_Shunt_Tempco, Text_Temperature_Min, Text_Temperature_Max})
      field->setEnabled(on);
    // This field needs both the mode and a use for the error; the others depend on the mode alone.
    Text_Analyser_Error->setEnabled(on && analyserErrorUsed_);
  });
  connect(Command_Save_Thresholds, &QPushButton::clicked, this,
          &ToleranceControls::Command_Save_Thresholds_Click);
  connect(Command_Level_Chart, &QPushButton::clicked, this, &ToleranceControls::Command_Level_Chart_Click);
  connect(Command_Report, &QPushButton::clicked, this, &ToleranceControls::Command_Report_Click);
  // Gives the buttons their first state, from whether the last run has rows.
  updateButtons();
}

ToleranceControls::~ToleranceControls() = default;

// Null until the chart button has been clicked for the first time.
LevelChartWindow* ToleranceControls::chartWindow() const {
  return chartWindow_;
}

// The names are the object names given in the constructor, and the last value of the option and
// the text boxes repeats what the constructor puts into them, so both places have to agree. The
// fields of the tester's path are listed by pathControls() instead.
std::vector<WindowControl> ToleranceControls::controls() const {
  return {
      {QStringLiteral("Command_Save_Thresholds"), Command_Save_Thresholds, ControlKind::kButton},
      {QStringLiteral("Command_Level_Chart"), Command_Level_Chart, ControlKind::kButton},
      {QStringLiteral("Command_Report"), Command_Report, ControlKind::kButton},
      {QStringLiteral("Frame_Tolerances"), Frame_Tolerances, ControlKind::kFrame},
      {QStringLiteral("Option_Calculate_Tolerances"), Option_Calculate_Tolerances, ControlKind::kOptionButton,
       QStringLiteral("False")},
      {QStringLiteral("Text_Resistor_Tolerance"), Text_Resistor_Tolerance, ControlKind::kTextBox,
       regionalText(kResistorToleranceDefault)},
      {QStringLiteral("Text_Shunt_Tolerance"), Text_Shunt_Tolerance, ControlKind::kTextBox,
       regionalText(kShuntToleranceDefault)},
      {QStringLiteral("Text_Supply_Tolerance"), Text_Supply_Tolerance, ControlKind::kTextBox,
       regionalText(kSupplyToleranceDefault)},
      {QStringLiteral("Text_Analyser_Error"), Text_Analyser_Error, ControlKind::kTextBox, QString()},
      {QStringLiteral("Text_Precise_Tolerance"), Text_Precise_Tolerance, ControlKind::kTextBox, QString()},
      {QStringLiteral("Label_Resistor_Tolerance"), Label_Resistor_Tolerance, ControlKind::kLabel},
      {QStringLiteral("Label_Shunt_Tolerance"), Label_Shunt_Tolerance, ControlKind::kLabel},
      {QStringLiteral("Label_Supply_Tolerance"), Label_Supply_Tolerance, ControlKind::kLabel},
      {QStringLiteral("Label_Analyser_Error"), Label_Analyser_Error, ControlKind::kLabel},
      {QStringLiteral("Label_Precise_Tolerance"), Label_Precise_Tolerance, ControlKind::kLabel},
      {QStringLiteral("Label_Tolerance_Hint"), Label_Tolerance_Hint, ControlKind::kLabel},
  };
}

// Lists the path's text fields but not their labels. Both ends of a range carry the same default,
// as in the constructor.
std::vector<WindowControl> ToleranceControls::pathControls() const {
  return {
      {QStringLiteral("Text_Path_Resistance_Min"), Text_Path_Resistance_Min, ControlKind::kTextBox,
       regionalText(kPathResistanceDefault)},
      {QStringLiteral("Text_Path_Resistance_Max"), Text_Path_Resistance_Max, ControlKind::kTextBox,
       regionalText(kPathResistanceDefault)},
      {QStringLiteral("Text_Tempco"), Text_Tempco, ControlKind::kTextBox, regionalText(kTempcoDefault)},
      {QStringLiteral("Text_Shunt_Tempco"), Text_Shunt_Tempco, ControlKind::kTextBox,
       regionalText(kTempcoDefault)},
      {QStringLiteral("Text_Temperature_Min"), Text_Temperature_Min, ControlKind::kTextBox,
       regionalText(kTemperatureReference)},
      {QStringLiteral("Text_Temperature_Max"), Text_Temperature_Max, ControlKind::kTextBox,
       regionalText(kTemperatureReference)},
  };
}

// The option itself holds the mode; it stays checked while a run has the frame disabled.
bool ToleranceControls::modeSelected() const {
  return Option_Calculate_Tolerances->isChecked();
}

// From left to right, as the buttons are added to their row.
std::vector<QWidget*> ToleranceControls::buttonTabStops() const {
  return {Command_Save_Thresholds, Command_Level_Chart, Command_Report};
}

// From top to bottom as laid out, the lower end of a range before the upper. Disabled fields can
// stay in the list, since Qt passes over them when Tab is pressed.
std::vector<QWidget*> ToleranceControls::frameTabStops() const {
  return {Option_Calculate_Tolerances, Text_Resistor_Tolerance,  Text_Precise_Tolerance,
          Text_Shunt_Tolerance,        Text_Supply_Tolerance,    Text_Analyser_Error,
          Text_Path_Resistance_Min,    Text_Path_Resistance_Max, Text_Tempco,
          Text_Shunt_Tempco,           Text_Temperature_Min,     Text_Temperature_Max};
}

// The flag is stored in any mode, because the option's handler and entered() read it later. While
// another mode is selected the error field stays disabled and the accuracy field is not touched.
void ToleranceControls::setAnalyserErrorUsed(bool used) {
  analyserErrorUsed_ = used;
  Text_Analyser_Error->setEnabled(used && modeSelected());
  if (modeSelected()) accuracy_.setEnabled(used);  // the other modes set it themselves
}

// Hands over the texts as typed, without reading them as numbers; resolveTolerance() does the
// checking in fieldProblem(). When the analyser error is not used, its member keeps its initial
// value, so a text left in the disabled field does not reach the run.
EnteredTolerance ToleranceControls::entered() const {
  EnteredTolerance entered;
  entered.resistorTolerance = Text_Resistor_Tolerance->text().toStdString();
  entered.shuntTolerance = Text_Shunt_Tolerance->text().toStdString();
  entered.supplyTolerance = Text_Supply_Tolerance->text().toStdString();
  entered.preciseTolerance = Text_Precise_Tolerance->text().toStdString();  // empty: no precise class
  if (analyserErrorUsed_)
    entered.analyserError = Text_Analyser_Error->text().toStdString();  // empty: one step
  entered.pathMin = Text_Path_Resistance_Min->text().toStdString();
  entered.pathMax = Text_Path_Resistance_Max->text().toStdString();
  entered.tempco = Text_Tempco->text().toStdString();
  entered.shuntTempco = Text_Shunt_Tempco->text().toStdString();
  entered.temperatureMin = Text_Temperature_Min->text().toStdString();
  entered.temperatureMax = Text_Temperature_Max->text().toStdString();
  return entered;
}

// Messages name a field by the caption the user sees, read from the labels, so a changed caption
// changes the messages with it.
FieldNames ToleranceControls::fieldNames() const {
  FieldNames names;
  names.style = FieldNames::Style::kWindow;
  names.resistorTolerance = Label_Resistor_Tolerance->text().toStdString();
  names.shuntTolerance = Label_Shunt_Tolerance->text().toStdString();
  names.supplyTolerance = Label_Supply_Tolerance->text().toStdString();
  names.analyserError = Label_Analyser_Error->text().toStdString();
  names.preciseTolerance = Label_Precise_Tolerance->text().toStdString();
  // Both fields of a range share one caption, so "from" or "to" is joined to it; otherwise a
  // message could not tell which end is meant.
  auto end = [](const QLabel* label, const char* which) {
    return fromUtf8(wt::kFieldEnd).arg(label->text(), fromUtf8(which)).toStdString();
  };
  names.pathMin = end(Label_Path_Resistance, wt::kLabelFrom);
  names.pathMax = end(Label_Path_Resistance, wt::kLabelTo);
  names.tempco = Label_Tempco->text().toStdString();
  names.shuntTempco = Label_Shunt_Tempco->text().toStdString();
  names.temperatureMin = end(Label_Temperature, wt::kLabelFrom);
  names.temperatureMax = end(Label_Temperature, wt::kLabelTo);
  return names;
}

// Returns the first problem with the field it belongs to, or nothing when the entries resolve. It
// shows no message and does not ask whether the mode is selected. The voltage comes first because
// the tolerances are resolved against it.
std::optional<FieldProblem> ToleranceControls::fieldProblem() const {
  // A voltage that is no number is the run's to report; the error is then held to 0 and above only. A
  // number is held above 0, as the checker's --voltage.
  const std::optional<double> voltage = regionalValue(voltage_.text());
  // Written as a negated comparison so that a NaN, for which every comparison is false, would be
  // refused as well.
  if (voltage && !(*voltage > kSupplyVoltageAbove)) {
    QString label = fromUtf8(wt::kLabelVoltageNeeded);
    // The three texts are put in by one call of arg(), so a "%1" typed into the field is shown as
    // it stands and not taken for a place to fill.
    return FieldProblem{&voltage_,
                        fromUtf8(session_texts::kNumberOutOfRange)
                            .arg(label, voltage_.text().trimmed(), fromUtf8(session_texts::kRangeAboveZero))};
  }
  // The regional separator goes along because the fields are filled and typed in the regional
  // number format.
  const ToleranceResolution resolved =
      resolveTolerance(entered(), voltage, 0, fieldNames(), regionalDecimalSeparator().toStdString());
  // Null when the result holds the resolved tolerances instead of a problem.
  const SettingsProblem* problem = std::get_if<SettingsProblem>(&resolved);
  if (!problem) return std::nullopt;
  QLineEdit* field = nullptr;
  // Turns the problem's field into the line edit, so that the caller can point the user to it.
  switch (problem->field) {
    case SettingsField::kPreciseTolerance:
      field = Text_Precise_Tolerance;
      break;
    case SettingsField::kPathMin:
      field = Text_Path_Resistance_Min;
      break;
    case SettingsField::kPathMax:
      field = Text_Path_Resistance_Max;
      break;
    case SettingsField::kTempco:
      field = Text_Tempco;
      break;
    case SettingsField::kShuntTempco:
      field = Text_Shunt_Tempco;
      break;
    case SettingsField::kTemperatureMin:
      field = Text_Temperature_Min;
      break;
    case SettingsField::kTemperatureMax:
      field = Text_Temperature_Max;
      break;
    default: {
      // The enum value is the index here, so SettingsField must begin with the resistor, shunt,
      // supply and analyser error fields in this order, which is not the order on screen. Any
      // other value that can arrive needs a case of its own above.
      QLineEdit* const fields[] = {Text_Resistor_Tolerance, Text_Shunt_Tolerance, Text_Supply_Tolerance,
                                   Text_Analyser_Error};
      field = fields[static_cast<int>(problem->field)];
    }
  }
  return FieldProblem{field, QString::fromStdString(problem->message)};
}

// Finding the problem and reporting it are kept apart: fieldProblem() gives the field and the
// text, and the message opens over `messageParent`.
bool ToleranceControls::checkFields(QWidget* messageParent) {
  return reportFieldProblem(fieldProblem(), messageParent);
}

// Leaves `settings` untouched when another mode is selected, so it can be called whatever the
// mode. The texts go in unchecked; checkFields() is the check.
void ToleranceControls::enterMode(EnteredSettings& settings) const {
  if (!Option_Calculate_Tolerances->isChecked()) return;
  settings.mode = Mode::kTolerance;
  settings.tolerance = entered();
}

// Disabling the frame blocks the fields inside it without changing their own enabled state, so
// runEnded() brings back the same mix of enabled and disabled fields by enabling the frame alone.
void ToleranceControls::runStarting() {
  running_ = true;
  Frame_Tolerances->setEnabled(false);
  updateButtons();
}

// `running_` is cleared before updateButtons() reads it. The charted row is forgotten because the
// new run may have a row of the same number: with row 3 charted before and row 3 selected now,
// showSelectedRow() would otherwise keep the old chart. A hidden chart is not redrawn here; the
// chart button does that when it is clicked.
void ToleranceControls::runEnded() {
  running_ = false;
  Frame_Tolerances->setEnabled(true);
  updateButtons();
  chartRow_ = 0;
  if (chartWindow_ && chartWindow_->isVisible()) showSelectedRow();
}

// The three buttons work on the rows of the last run, so they are off during a run and when there
// are no rows. Call this after each change of `running_` or of the last run.
void ToleranceControls::updateButtons() {
  const bool rows = !running_ && last_.any();
  Command_Save_Thresholds->setEnabled(rows);
  Command_Level_Chart->setEnabled(rows);
  Command_Report->setEnabled(rows);
}

void ToleranceControls::Command_Save_Thresholds_Click() {
  // The records are tested first, so without them the overflow is not asked about and the click
  // does nothing.
  if (!last_.records() || last_.saidOverflow(&window_)) return;
  saveThresholdTable({&window_, folder_(), "Command_Save_Thresholds_Click", {}},
                     thresholdRows(*last_.records()));
}

// Has no test for missing records: showSelectedRow() then finds no row and puts a text in place of
// the chart. The window is made once and reused by later clicks.
void ToleranceControls::Command_Level_Chart_Click() {
  if (last_.saidOverflow(&window_)) return;
  if (!chartWindow_) chartWindow_ = new LevelChartWindow(&window_);
  chartWindow_->saveFolder = folder_();
  // The list's selection model is looked up each time: a new model of the list brings a new one.
  connect(list_.selectionModel(), &QItemSelectionModel::currentChanged, this,
          &ToleranceControls::showSelectedRow, Qt::UniqueConnection);
  // Forces a redraw even when the selected row is the one charted last. The chart is filled before
  // the window is shown, so it does not appear with old contents.
  chartRow_ = 0;
  showSelectedRow();
  chartWindow_->show();
  // For a window that is already open behind others, show() alone would not bring it forward.
  chartWindow_->raise();
  chartWindow_->activateWindow();
}

// Draws the selected row, or a text when there is none to draw. It is called by the chart button,
// at the end of a run and on a change of the list's current line; `chartRow_` holds the number of
// the row drawn, 0 for none.
void ToleranceControls::showSelectedRow() {
  if (!chartWindow_) return;
  const RowRecord* record = last_.selected();
  // The input is empty in two cases, handled alike below: no row is selected, or chartInput()
  // gives nothing for the record.
  std::optional<ChartInput> input = record ? chartInput(*record, last_.records()->settings()) : std::nullopt;
  if (!input) {
    // Without this reset, going from row 5 to a line without a chart and back to row 5 would leave
    // the text standing, since row 5 would count as already drawn.
    chartRow_ = 0;
    chartWindow_->showChart({}, fromUtf8(wt::kChartNoRow));
    return;
  }
  // Moving between lines that belong to the same row does not draw its chart again.
  if (input->row == chartRow_) return;
  chartRow_ = input->row;
  // Qt keeps override cursors on a stack, so this call needs its restoreOverrideCursor() below; a
  // return added between them would leave the wait cursor on.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  chartWindow_->showChart(inputChart(*input));
  QApplication::restoreOverrideCursor();
}

}  // namespace tarvelin

namespace tarvelin {

// Picks one row for the report. A current line in the list decides, even if its row has no result:
// the user then gets a message, not a report on some other row. With no current line the first row
// that has a result is taken, so if row 1 has none and row 2 has one, the report is on row 2.
void ToleranceControls::Command_Report_Click() {
  if (!last_.records() || last_.saidOverflow(&window_)) return;
  const RunSettings& settings = last_.records()->settings();
  auto usable = [&](const RowRecord& record) { return hasRowResult(record, settings); };
  const RowRecord* record = nullptr;
  if (list_.currentIndex().isValid()) {
    // May be null although a line is current; the test below covers that together with a row
    // without a result.
    record = last_.selected();
  } else {
    for (const RowRecord& r : last_.records()->records())
      if (usable(r)) {
        record = &r;
        break;
      }
  }
  if (!record || !usable(*record)) {
    showMessage(&window_, fromUtf8(wt::kReportNoRow));
    return;
  }
  saveDesignReport(
      {&window_, folder_(), "Command_Report_Click", {}}, [&] { return *record; }, settings, last_.file());
}

}  // namespace tarvelin
