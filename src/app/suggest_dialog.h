// The "Подобрать ряд…" dialog: the series search on a worker thread, its progress, its rows for the result
// list and the table to check them with. The window opens it and takes its rows (app/form_main.cpp).
#pragma once

#include <QDialog>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "analysis/tolerance.h"
#include "session/suggest_run.h"
#include "suggest/series_search.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace tarvelin {

class SuggestDialog : public QDialog {
  Q_OBJECT

 public:
  // The lines of a finished search for the result list, and its rows, best first.
  using ShowResults = std::function<void(const SuggestOutcome& shown)>;

  // `tolerance` comes from the main window's fields and is shown, not edited; `appendLines` takes the lines
  // and rows of every finished search.
  SuggestDialog(const ToleranceSettings& tolerance, ShowResults appendLines, QWidget* parent);
  // A running search is cancelled and waited for.
  ~SuggestDialog() override;

  QSpinBox* Spin_Conductors;
  QCheckBox* Check_Largest;
  QComboBox* Combo_Series;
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
  QPushButton* Command_Close;
  // Where the save dialog opens: the folder of the last table checked.
  QString saveFolder;

  bool running() const { return worker_.joinable(); }
  // The rows of the last finished search, best first.
  const std::vector<SuggestedRow>& rows() const { return rows_; }

  // Handlers; Command_Save_Click asks for the file, saveTable writes it.
  void Command_Start_Click();
  void Command_Cancel_Click();
  void Command_Save_Click();
  bool saveTable(const QString& path);

 signals:
  // A search has ended (finished, cancelled or failed) and the controls are idle again.
  void searchEnded();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  struct Outcome;
  void finish(const Outcome& outcome);
  void setRunning(bool running);
  void showProgress(int conductors, const SearchProgress& progress);
  void stopWorker();

  ToleranceSettings tolerance_;
  ShowResults appendLines_;
  std::string separator_;
  std::thread worker_;
  std::atomic<bool> cancel_{false};
  std::vector<SuggestedRow> rows_;
};

}  // namespace tarvelin
