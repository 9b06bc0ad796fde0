// The "Подобрать ряд…" dialog: the series search on a worker thread, its progress, its rows for the result
// list and the table to check them with, and what a found row can be turned into: its level chart, its
// threshold table, its firmware header, a check run in the main window. It keeps its own entries in the
// window's settings file. The window opens it beside itself (not modal), keeps it for the session so that
// the rows of the last search are there when it is opened again, and takes its rows (app/form_main.cpp).
#pragma once

#include <QDialog>
#include <QPointer>
#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "analysis/tolerance.h"
#include "session/suggest_run.h"
#include "suggest/series_search.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;
class QProgressBar;
class QPushButton;
class QSpinBox;

class Class_Module_CommonDialog;

namespace tarvelin {

class LevelChartWindow;
struct RecordAction;

// What the dialog takes from the main window.
struct SuggestContext {
  // The main window's settings as a tolerance run takes them: the search's tolerances, and the settings the
  // rows' records, charts, tables and headers are made with.
  RunSettings settings;
  // The settings file the dialog's entries are restored from and saved to (the main window's).
  QString settingsReadPath;
  QString settingsWritePath;
  // The program's open dialog, for the stock list; the save dialogs open in its folder.
  Class_Module_CommonDialog* openDialog = nullptr;
  // Checks rows in the main window as the rows of a table would be (after the dialog has closed).
  std::function<void(const std::vector<std::vector<double>>& rows)> checkRows;
  // The main window's prefix of the header's names (empty: "tarvelin"), or the message naming its field.
  std::function<std::variant<std::string, QString>()> firmwarePrefix;
  // Whether the main window's headers hold the states' bands and the checked decoder.
  std::function<bool()> firmwareBands;
  // True while the main window runs a check: a search, whose rows go into the same list, waits for it.
  std::function<bool()> mainBusy;
};

class SuggestDialog : public QDialog {
  Q_OBJECT

 public:
  // The lines of a finished search for the result list, and its rows, best first.
  using ShowResults = std::function<void(const SuggestOutcome& shown)>;

  // The tolerances of `context` come from the main window's fields and are shown, not edited; `appendLines`
  // takes the lines and rows of every finished search. The dialog's own entries are restored now.
  SuggestDialog(SuggestContext context, ShowResults appendLines, QWidget* parent);
  // A running search is cancelled and waited for.
  ~SuggestDialog() override;

  QSpinBox* Spin_Conductors;
  QCheckBox* Check_Largest;
  // E6 … E192, then, once a stock file was chosen, that file's item (kStockItem).
  QComboBox* Combo_Series;
  QPushButton* Command_Stock;  // "Номиналы из файла…"
  QLineEdit* Text_Low;
  QLineEdit* Text_High;
  QSpinBox* Spin_Count;
  QLineEdit* Text_Seconds;
  QLabel* Label_Tolerances;
  QProgressBar* Progress_Search;
  QLabel* Label_Status;
  QPushButton* Command_Start;
  QPushButton* Command_Cancel;
  QPushButton* Command_Save;
  QPushButton* Command_Check_All;  // checks every row found in the main window
  QPushButton* Command_Close;
  // The rows of the last search, one a line with their figures in columns (kColumn*), best first until the
  // user sorts by a column; the buttons below act on the selected row, whatever the order.
  QTableWidget* List_Rows;
  QPushButton* Command_Row_Chart;
  QPushButton* Command_Row_Thresholds;
  QPushButton* Command_Row_Firmware;
  QPushButton* Command_Row_Report;
  QPushButton* Command_Row_Check;
  // Where the save dialog opens: the folder of the last table checked.
  QString saveFolder;

  // The columns of List_Rows.
  enum Column { kColumnRank, kColumnValues, kColumnTolerance, kColumnMargin, kColumnShunt, kColumnVerdict };

  // The main window's settings of the next search (the dialog opened again); the rows shown keep those they
  // were found with. Nothing while a search runs.
  void setContext(SuggestContext context);
  // The main window's settings the rows shown were found with.
  const RunSettings& rowsSettings() const { return rowsSettings_; }
  // The rank (from 0) of the row selected in List_Rows; -1 when none is.
  int selectedRank() const;

  // The stock file the search takes its values from when its item is selected; empty when none was chosen.
  const QString& stockPath() const { return stockPath_; }
  // Chooses `path` as the stock list and selects its item.
  void setStockPath(const QString& path);
  // The dialog's entries in the settings file, in its own section.
  void restoreSettings();
  void saveSettings() const;
  LevelChartWindow* chartWindow() const;

  bool running() const { return worker_.joinable(); }
  // The rows of the last finished search, best first.
  const std::vector<SuggestedRow>& rows() const { return rows_; }

  // Handlers; Command_Save_Click asks for the file, saveTable writes it.
  void Command_Start_Click();
  void Command_Cancel_Click();
  void Command_Save_Click();
  bool saveTable(const QString& path);
  void Command_Stock_Click();
  void Command_Row_Chart_Click();
  void Command_Row_Thresholds_Click();
  void Command_Row_Firmware_Click();
  void Command_Row_Report_Click();
  void Command_Row_Check_Click();
  void Command_Check_All_Click();

 signals:
  // A search has ended (finished, cancelled or failed) and the controls are idle again.
  void searchEnded();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void reject() override;
  void done(int result) override;

 private:
  struct Outcome;
  void finish(const Outcome& outcome);
  void setRunning(bool running);
  void showProgress(int conductors, const SearchProgress& progress);
  void stopWorker();
  void showRows(const Outcome& outcome);
  void updateRowButtons();
  // The record of the selected row; none when no row is selected.
  const RowRecord* selectedRecord() const;
  // How the row buttons save and speak, `procedure` naming the button's.
  RecordAction rowAction(const char* procedure);
  bool stockSelected() const;
  // Closes the dialog and has the main window check `rows` as the rows of a table.
  void checkInMain(std::vector<std::vector<double>> rows);
  // The selected row analysed by the run with the main window's ADC, numbered by its rank; none (said)
  // when the analysis failed.
  std::optional<RowRecord> analysedRecord(const RowRecord& selected);
  // Whether the main window's ADC is on: the search then ranks and shows the rows in its codes, and they
  // get a firmware header.
  bool adcOn() const;
  // Whether the rows shown were found in the ADC's codes.
  bool rowsAdcOn() const { return rowsSettings_.adc.has_value(); }
  void showTolerances();
  void fillTable();

  SuggestContext context_;
  ToleranceSettings tolerance_;
  ShowResults appendLines_;
  std::string separator_;
  std::thread worker_;
  std::atomic<bool> cancel_{false};
  std::vector<SuggestedRow> rows_;
  RunSettings rowsSettings_;           // the main window's settings rows_ were found with
  std::optional<RunRecords> records_;  // of rows_, for the chart, the table and the header
  std::map<int, RowRecord> analysed_;  // analysedRecord's records of rows_, by rank
  std::vector<QString> rowLines_;      // the lines of each of rows_, as the result list has them
  QString stockPath_;
  QPointer<LevelChartWindow> chartWindow_;
  bool placed_ = false;  // moved beside the main window when first shown
};

}  // namespace tarvelin
