// Form_Main: the program's working window with the run controls, the result list and the settings frame.
#pragma once

#include <QPointer>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/window_controls.h"
#include "app/window_settings.h"
#include "run/run_engine.h"
#include "session/settings.h"
#include "session/suggest_run.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTimer;
class Class_Module_CommonDialog;

namespace tarvelin {

class AdcControls;
class ClickLabel;
class LastRun;
class ResultLinesModel;
class SidePanes;
class SuggestDialog;
class ToleranceControls;

class Form_Main : public QWidget {
  Q_OBJECT

 public:
  // Runs the check of one table file, delivering its records to `outputs`; the window's is runCheckFile,
  // tests put their own in its place.
  using RunEngine = std::function<RunOutcome(const std::string& path, const RunSettings& settings,
                                             ResultList& results, ProgressSink& progress,
                                             const std::atomic<bool>& cancel, const RecordOutputs& outputs)>;

  // Loads the window: dialog folder, settings path and restore, help text, caption and default mode. The
  // help text and the settings file are looked up from `programFolder` (the executable's folder; see
  // app/program_files.h for an installed program).
  explicit Form_Main(const QString& programFolder);
  ~Form_Main() override;

  // The lines of List_Results.
  ResultLinesModel& resultLines() const { return *resultLines_; }
  // The tolerance mode's option, fields and buttons.
  ToleranceControls* tolerance() const { return tolerance_; }
  // The measuring chain's fields and the firmware header's button, beside the tolerance fields.
  AdcControls* adc() const { return adc_; }

  // Every control with its name and kind, in the window's control order.
  const std::vector<WindowControl>& controlsInOrder() const { return controls_; }

  // The shared dialog object, created on first use.
  Class_Module_CommonDialog& commonDialog();
  // The settings file saved at close, and the one restored at start-up (the same file but for an installed
  // program's first start in a user's folder).
  const QString& settingsPath() const { return settingsPath_; }
  const QString& settingsSource() const { return settingsSource_; }
  const QString& helpText() const { return helpText_; }
  bool runInProgress() const;
  const std::atomic<bool>& cancelFlag() const { return cancel_; }

  void setRunEngine(RunEngine engine) { engine_ = std::move(engine); }
  // Restores (kRestore) or saves (kSave) the window's settings file (app/window_settings.h).
  void vSettings(int direction);
  // Checks the table `path` (named at the program's start) once the window can, as a drop would.
  void checkTableAtStart(const QString& path);
  // Whether the table reader can start; the built-in reader always can.
  std::function<bool()> applicationProbe = [] { return true; };

  // Handlers.
  void Command_Check_Click();
  // The check run of Command_Check_Click from the point where the open dialog returned `path`.
  void checkTable(const QString& path);
  // The same run of `rows` as a table of those rows would be checked (the series search's rows); nothing
  // while a run lasts.
  void checkRows(const std::vector<std::vector<double>>& rows);
  void Command_Cancel_Click();
  void Command_Copy_Click();
  // The list as a .txt file (UTF-8, LF line ends), and on paper through the print dialog.
  void Command_Save_Results_Click();
  void Command_Print_Results_Click();
  void Command_Help_Click();
  void Label_URL_Click();
  void Timer_Unload_Timer();
  void Option_Check_Matrix_Click();
  void Option_Calculate_Accuracy_Voltage_Click();
  // Selecting the tolerance mode: the shunt is used, its accuracy is not (the analysis finds the shunt), the
  // analyser accuracy, the voltage and the good-results filter are enabled.
  void Option_Calculate_Tolerances_Click();
  // Opens the series search with the tolerances of the fields; its rows go into the result list.
  void Command_Suggest_Click();
  void Text_Accuracy_Needed_LostFocus();
  void Text_Shunt_Accuracy_Needed_LostFocus();
  void Text_Voltage_Needed_LostFocus();

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The steps of construction, in order.
  void createControls();
  void createToleranceControls();
  void createSuggestCommand();
  void createListCommands();
  // The layout: the buttons in a row, the list growing with the window, the settings frame under it, the
  // side panes right of them, the status at the bottom; the first size fits the screen.
  void arrangeControls();
  void fitBelowRestoredPosition();
  void connectControls();
  void listControls();
  void addHabits();
  void useBuiltInEngine();

  SettingsScope settingsScope();
  void Form_Load();
  void Form_Activate();
  void Form_Unload();
  bool toleranceFieldsReady();
  // How the messages of the settings name the tolerance and the chain's fields.
  FieldNames fieldNames() const;
  void setRunningControls();
  void endOfRun();
  void failurePath(const Failure& failure);
  // New results start: the list is cleared when "Стирать предыдущие результаты" is ticked, else a line of
  // underscores follows the lines it holds. Views learn of it at the next publish().
  void startResults();
  // A check run with the window's settings of the rows of table `file` (empty for rows of no file): `run`
  // runs the rows into the list and their records into the outputs the run keeps.
  void runRows(const QString& file,
               const std::function<RunOutcome(const RunSettings&, ResultList&, ProgressSink&,
                                              const RecordOutputs&)>& run);
  // A finished series search put its lines into the list: its rows take the place of the last run's.
  void showSearch(const SuggestOutcome& shown);
  // True (and said) while the series search runs: its rows and a check run's lines go into the same list.
  bool searchRunning();

  // Controls, in the window's control order; each is named after its pointer (objectName).
  QTimer* Timer_Unload;
  QPushButton* Command_Copy;
  QGroupBox* Frame_Settings;
  QCheckBox* Check_Good_Results_Only;
  QLineEdit* Text_Shunt_Accuracy_Needed;
  QLineEdit* Text_Voltage_Needed;
  QLineEdit* Text_Accuracy_Needed;
  QRadioButton* Option_Calculate_Accuracy_Voltage;
  QRadioButton* Option_Check_Matrix;
  QCheckBox* Check_Clear_Listbox_Results;
  QCheckBox* Check_Use_R_Measurement;
  QLabel* Label_Shunt_Accuracy_Needed;
  QLabel* Label_Voltage_D_Needed;
  QLabel* Label_Accuracy_U_Needed;
  QPushButton* Command_Cancel;
  QListView* List_Results;
  QWidget* Picture_Print;
  QPushButton* Command_Help;
  QPushButton* Command_Check;
  QLabel* Label_Process;
  QLabel* Label_Rows;
  QLabel* Label_Label_Process;
  QLabel* Label_Label_Rows;
  QLabel* Label_Results;
  ClickLabel* Label_URL;
  // The share of a run done, under the progress caption; shown while a run lasts.
  QProgressBar* Progress_Run;

  QPushButton* Command_Suggest;        // "Подобрать ряд…", beside the run buttons
  QPushButton* Command_Save_Results;   // "Сохранить результаты…"
  QPushButton* Command_Print_Results;  // "Печать результатов…"
  SidePanes* panes_ = nullptr;
  QPointer<SuggestDialog> suggestDialog_;
  // Window widths (pixels) from which the side panes stand side by side.
  int sideBySideWidth_ = 0;

  QString programFolder_;
  QString settingsPath_;
  QString settingsSource_;
  QString helpText_;
  std::unique_ptr<Class_Module_CommonDialog> dialog_;
  ResultLinesModel* resultLines_;
  std::vector<WindowControl> controls_;
  UnrestoredEntries unrestoredSettings_;  // entries the restore could not apply, kept in the file
  RunEngine engine_;
  // The records of the last run or the search shown, which the tolerance and ADC controls act on.
  std::unique_ptr<LastRun> lastRun_;
  ToleranceControls* tolerance_ = nullptr;
  AdcControls* adc_ = nullptr;
  QObject* habits_ = nullptr;  // watches the controls' events; goes before they do
  std::atomic<bool> cancel_{false};
  bool firstStart_ = false;  // no settings file anywhere at start-up: the help opens by itself
  bool firstStartHelpShown_ = false;
  bool activatedOnce_ = false;
  bool otherWindowWasActive_ = false;
};

}  // namespace tarvelin
