// The tolerance mode's controls of Form_Main: its option, the frame with the tolerance fields, and the
// buttons of the threshold table and the level chart, with their states and the records of the last tolerance
// run.
#pragma once

#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "app/tolerance_run.h"
#include "run/run_engine.h"
#include "run/run_settings.h"
#include "session/settings.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QWidget;

namespace tarvelin {

class Form_Main;
class LevelChartWindow;
struct WindowControl;

class ToleranceControls : public QObject {
  Q_OBJECT

 public:
  // Creates the controls on `form`, right of its own controls; the form has widened itself for them.
  explicit ToleranceControls(Form_Main& form);
  ~ToleranceControls() override;

  // Where the controls begin, in layout units, and the width they need.
  static constexpr int kColumnLeft = 9255;
  static constexpr int kColumnWidth = 3600;

  QPushButton* Command_Save_Thresholds;
  QPushButton* Command_Level_Chart;
  QGroupBox* Frame_Tolerances;
  QRadioButton* Option_Calculate_Tolerances;
  QLabel* Label_Resistor_Tolerance;
  QLineEdit* Text_Resistor_Tolerance;
  QLabel* Label_Shunt_Tolerance;
  QLineEdit* Text_Shunt_Tolerance;
  QLabel* Label_Supply_Tolerance;
  QLineEdit* Text_Supply_Tolerance;
  QLabel* Label_Analyser_Error;
  QLineEdit* Text_Analyser_Error;
  QLabel* Label_Tolerance_Hint;

  // The controls in their order after the form's own, with the values that entries missing from settings
  // files of earlier versions stand for.
  std::vector<WindowControl> controls() const;

  // Selecting the tolerance mode: the shunt is used, its accuracy is not (the analysis finds the shunt), the
  // analyser accuracy, the voltage, the good-results filter and the tolerance fields are enabled.
  void Option_Calculate_Tolerances_Click();
  void Command_Save_Thresholds_Click();
  void Command_Level_Chart_Click();

  // The fields keep what the user typed; a value is taken with a decimal comma or point. A field that holds
  // no number or a number outside its range (tolerances 0 to 99.9 %, the analyser error from 0 up to but not
  // including the supply voltage, or empty for one step of the analyser accuracy) is never replaced: the
  // user is told which field and what range, and nothing starts.
  struct FieldProblem {
    QLineEdit* field;
    QString message;
  };
  std::optional<FieldProblem> fieldProblem() const;
  // True when every field holds a valid value; otherwise shows the first problem's message, puts the focus
  // into that field with its text as typed, and returns false.
  bool checkFields(QWidget* messageParent);
  // The tolerances the fields hold, whatever mode is selected, resolved with the window's supply voltage and
  // analyser accuracy (their defaults when they hold no number); nothing when a field holds no valid value.
  std::optional<ToleranceSettings> fieldTolerances() const;
  // Completes the run's settings when the tolerance mode is selected; false when a field holds no valid
  // value.
  bool completeSettings(RunSettings& settings) const;
  // A run starts; its lines begin at `firstLine` of the result list.
  void runStarting(int firstLine);
  // The observer of the starting run's rows: a recorder in the tolerance mode, none in the others.
  RecordSink* recorderFor(const RunSettings& settings);
  // The run ended (finished, cancelled or at a bad cell) and the window is idle again.
  void runEnded();
  // A series search with the tolerances of `settings` put its lines into the list from `firstLine`: its
  // rows, best first, take the place of the last run's for the threshold table and the chart.
  void searchShown(const RunSettings& settings, int firstLine, const std::vector<SuggestedRow>& rows);
  // The run failed: nothing of it is kept.
  void runFailed();

  const std::optional<ToleranceRun>& lastRun() const { return lastRun_; }
  LevelChartWindow* chartWindow() const;

 private:
  void becomeIdle();
  void updateButtons();
  // The fields as entered, and how the window names them.
  EnteredTolerance entered() const;
  FieldNames fieldNames() const;
  void showSelectedRow();
  LineAt lineAt() const;

  Form_Main& form_;
  std::optional<ToleranceRun> lastRun_;
  std::optional<ToleranceRun> pending_;  // the run in progress
  int runFirstLine_ = 0;
  bool running_ = false;
  QPointer<LevelChartWindow> chartWindow_;
  int chartRow_ = 0;  // the row the chart window shows
};

}  // namespace tarvelin
