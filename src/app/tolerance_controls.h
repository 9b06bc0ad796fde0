// The tolerance mode's controls of Form_Main: its option, the frame with the tolerance fields, and the
// buttons of the threshold table, the level chart and the report, with their states.
#pragma once

#include <QGroupBox>
#include <QLineEdit>
#include <QListView>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/field_problem.h"
#include "run/run_engine.h"
#include "run/run_settings.h"
#include "session/settings.h"

class QGroupBox;
class QLabel;
class QListView;
class QPushButton;
class QRadioButton;
class QWidget;

namespace tarvelin {

class LastRun;
class LevelChartWindow;
struct WindowControl;

class ToleranceControls : public QObject {
  Q_OBJECT

 public:
  // Creates the controls on `window`, in the row of buttons and the frame the window lays out. The buttons
  // act on the records of `last`, the chart showing the row of the line selected in `list`; the tolerances
  // are resolved with the supply voltage of `voltage` and the analyser accuracy of `accuracy`; the save
  // dialogs open in `folder()`.
  ToleranceControls(QWidget& window, QListView& list, const LastRun& last, QLineEdit& voltage,
                    QLineEdit& accuracy, std::function<QString()> folder);
  ~ToleranceControls() override;

  // The width of the column, in layout units.
  static constexpr int kColumnWidth = 3600;

  // The row of the buttons, and the frame of the fields under it; the window lays them out.
  QWidget* header() const { return header_; }
  QWidget* frame() const { return Frame_Tolerances; }

  // The mode option, for the group of the window's mode options; whether it is selected.
  QRadioButton* modeOption() const { return Option_Calculate_Tolerances; }
  bool modeSelected() const;
  // The Tab stops among the window's buttons, and those of the frame, each in their order.
  std::vector<QWidget*> buttonTabStops() const;
  std::vector<QWidget*> frameTabStops() const;

  // The controls in their order after the form's own, with the values that entries missing from settings
  // files of earlier versions stand for.
  std::vector<WindowControl> controls() const;
  // The fields of the tester's path, which the settings file keeps after every earlier entry.
  std::vector<WindowControl> pathControls() const;

  void Command_Save_Thresholds_Click();
  void Command_Level_Chart_Click();
  // The design report of the selected row (of the first row with a result when no line is selected).
  void Command_Report_Click();

  // The fields of the tester's path (the resistance in series with each conductor from…to, the tempcos, the
  // working temperatures from…to) take the checker's ranges (run/run_settings.h), the lower end not above the
  // upper; an empty upper end is the lower one.
  // The fields keep what the user typed; a value is taken with a decimal comma or point. A field that holds
  // no number or a number outside its range (tolerances from 0 up to but not including 100 %, the analyser
  // error from 0 up to but not including the supply voltage, or empty for one step of the analyser
  // accuracy) is never replaced: the user is told which field and what range, and nothing starts. So is
  // the main window's supply voltage when it is 0: the volts model has no readings then. The
  // analyser error is not read while it does not apply (setAnalyserErrorUsed).
  std::optional<FieldProblem> fieldProblem() const;
  // True when every field holds a valid value; otherwise shows the first problem's message, puts the focus
  // into that field with its text as typed, and returns false.
  bool checkFields(QWidget* messageParent);
  // The analyser error applies to the volts model only: with the ADC's codes its error is the ADC's, and
  // the field is disabled (its text kept) and not entered; in this mode so is the analyser accuracy, which
  // only stands for an empty error.
  void setAnalyserErrorUsed(bool used);
  // The fields as entered, and how the window names them in its messages.
  EnteredTolerance entered() const;
  FieldNames fieldNames() const;
  // Completes the settings of a run as entered when the tolerance mode is selected: its mode and the fields.
  void enterMode(EnteredSettings& settings) const;
  // A run starts: the frame and the buttons are disabled while it lasts.
  void runStarting();
  // The run ended (finished, cancelled, at a bad cell or failed) or a search's rows were shown: the window is
  // idle again, and the buttons follow the last run's records.
  void runEnded();

  LevelChartWindow* chartWindow() const;

 signals:
  // The tolerance mode was selected (by the user or by a restore); its fields are enabled after it.
  void modeChosen();

 private:
  void updateButtons();
  void showSelectedRow();

  QWidget* header_;
  QPushButton* Command_Save_Thresholds;
  QPushButton* Command_Level_Chart;
  QPushButton* Command_Report;
  QGroupBox* Frame_Tolerances;
  QRadioButton* Option_Calculate_Tolerances;
  QLabel* Label_Resistor_Tolerance;
  QLineEdit* Text_Resistor_Tolerance;
  QLabel* Label_Precise_Tolerance;
  QLineEdit* Text_Precise_Tolerance;
  QLabel* Label_Shunt_Tolerance;
  QLineEdit* Text_Shunt_Tolerance;
  QLabel* Label_Supply_Tolerance;
  QLineEdit* Text_Supply_Tolerance;
  QLabel* Label_Analyser_Error;
  QLineEdit* Text_Analyser_Error;
  QLabel* Label_Tolerance_Hint;
  QLabel* Label_Path_Resistance;
  QLabel* Label_Path_Resistance_From;
  QLineEdit* Text_Path_Resistance_Min;
  QLabel* Label_Path_Resistance_To;
  QLineEdit* Text_Path_Resistance_Max;
  QLabel* Label_Tempco;
  QLineEdit* Text_Tempco;
  QLabel* Label_Shunt_Tempco;
  QLineEdit* Text_Shunt_Tempco;
  QLabel* Label_Temperature;
  QLabel* Label_Temperature_From;
  QLineEdit* Text_Temperature_Min;
  QLabel* Label_Temperature_To;
  QLineEdit* Text_Temperature_Max;

  QWidget& window_;
  QListView& list_;
  const LastRun& last_;
  QLineEdit& voltage_;
  QLineEdit& accuracy_;
  std::function<QString()> folder_;
  bool running_ = false;
  bool analyserErrorUsed_ = true;
  QPointer<LevelChartWindow> chartWindow_;
  int chartRow_ = 0;  // the row the chart window shows
};

}  // namespace tarvelin
