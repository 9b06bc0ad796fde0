// The series search dialog and its button on the main window.
#include "app/suggest_dialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/settings_fields.h"
#include "app/window_controls.h"
#include "app/window_texts.h"
#include "common/failure.h"
#include "common/number_text.h"
#include "common/texts.h"
#include "dialogs/message_box.h"
#include "dialogs/save_dialog.h"
#include "export/row_table.h"
#include "run/run_engine.h"
#include "session/suggest_run.h"
#include "suggest/e_series.h"
#include "suggest/suggestion_lines.h"

namespace tarvelin {
namespace {

namespace wt = window_texts;

}  // namespace

struct SuggestDialog::Outcome {
  bool cancelled = false;
  std::string failure;  // the failure's description when the search failed
  std::vector<std::string> lines;
  std::vector<SuggestedRow> rows;
  std::vector<int> rowLines;  // where each row's lines begin in `lines`
};

SuggestDialog::SuggestDialog(const ToleranceSettings& tolerance, ShowResults appendLines, QWidget* parent)
    : QDialog(parent),
      tolerance_(tolerance),
      appendLines_(std::move(appendLines)),
      separator_(regionalDecimalSeparator().toStdString()) {
  setObjectName(QStringLiteral("SuggestDialog"));
  setWindowTitle(fromUtf8(wt::kSuggestTitle));

  Spin_Conductors = new QSpinBox(this);
  Spin_Conductors->setRange(kMinSuggestConductors, kMaxSuggestConductors);
  Spin_Conductors->setValue(6);
  Check_Largest = new QCheckBox(fromUtf8(wt::kSuggestLargest), this);
  Combo_Series = new QComboBox(this);
  for (ESeries series : allSeries()) Combo_Series->addItem(QString::fromStdString(seriesName(series)));
  Combo_Series->setCurrentIndex(2);  // E24
  Text_Low = new QLineEdit(regionalText(100), this);
  Text_High = new QLineEdit(regionalText(100000), this);
  Spin_Count = new QSpinBox(this);
  Spin_Count->setRange(1, 1000);
  Spin_Count->setValue(10);
  Text_Seconds = new QLineEdit(regionalText(10), this);
  auto percent = [](double fraction) { return regionalText(fraction * 100); };
  Label_Tolerances =
      new QLabel(fromUtf8(wt::kSuggestTolerances)
                     .arg(percent(tolerance.resistorTolerance), percent(tolerance.shuntTolerance),
                          percent(tolerance.supplyTolerance), regionalText(tolerance.analyserError),
                          regionalText(tolerance.supplyVoltage)),
                 this);
  Label_Tolerances->setWordWrap(true);
  Progress_Search = new QProgressBar(this);
  Progress_Search->setRange(0, 1000);
  Progress_Search->setValue(0);
  Label_Status = new QLabel(this);
  Label_Status->setWordWrap(true);
  Command_Start = new QPushButton(fromUtf8(wt::kSuggestStart), this);
  Command_Cancel = new QPushButton(fromUtf8(wt::kCommandCancel), this);
  Command_Save = new QPushButton(fromUtf8(wt::kSuggestSave), this);
  Command_Close = new QPushButton(fromUtf8(wt::kSuggestClose), this);
  Command_Start->setDefault(true);

  auto* form = new QFormLayout;
  form->addRow(fromUtf8(wt::kSuggestConductors), Spin_Conductors);
  form->addRow(QString(), Check_Largest);
  form->addRow(fromUtf8(wt::kSuggestSeries), Combo_Series);
  form->addRow(fromUtf8(wt::kSuggestLow), Text_Low);
  form->addRow(fromUtf8(wt::kSuggestHigh), Text_High);
  form->addRow(fromUtf8(wt::kSuggestCount), Spin_Count);
  form->addRow(fromUtf8(wt::kSuggestSeconds), Text_Seconds);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {Command_Start, Command_Cancel, Command_Save, Command_Close}) buttons->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(Label_Tolerances);
  layout->addWidget(Progress_Search);
  layout->addWidget(Label_Status);
  layout->addLayout(buttons);

  connect(Command_Start, &QPushButton::clicked, this, &SuggestDialog::Command_Start_Click);
  connect(Command_Cancel, &QPushButton::clicked, this, &SuggestDialog::Command_Cancel_Click);
  connect(Command_Save, &QPushButton::clicked, this, &SuggestDialog::Command_Save_Click);
  connect(Command_Close, &QPushButton::clicked, this, &SuggestDialog::close);
  setRunning(false);
}

SuggestDialog::~SuggestDialog() {
  stopWorker();
}

void SuggestDialog::stopWorker() {
  if (!worker_.joinable()) return;
  cancel_ = true;
  worker_.join();
}

void SuggestDialog::setRunning(bool running) {
  for (QWidget* w :
       std::initializer_list<QWidget*>{Spin_Conductors, Check_Largest, Combo_Series, Text_Low, Text_High,
                                       Spin_Count, Text_Seconds, Command_Start, Command_Close})
    w->setEnabled(!running);
  Command_Cancel->setEnabled(running);
  Command_Cancel->setText(fromUtf8(wt::kCommandCancel));
  Command_Save->setEnabled(!running && !rows_.empty());
}

void SuggestDialog::Command_Start_Click() {
  if (running()) return;
  auto positive = [this](QLineEdit* field, const char* caption) -> std::optional<double> {
    std::optional<double> value = regionalValue(field->text());
    if (!value || !(*value > 0)) {
      QString name = fromUtf8(caption);
      name.chop(1);  // the colon
      showMessage(this, fromUtf8(wt::kSuggestBadNumber).arg(name), fromUtf8(wt::kSuggestTitle));
      field->setFocus();
      return std::nullopt;
    }
    return value;
  };
  std::optional<double> low = positive(Text_Low, wt::kSuggestLow);
  if (!low) return;
  std::optional<double> high = positive(Text_High, wt::kSuggestHigh);
  if (!high) return;
  std::optional<double> seconds = positive(Text_Seconds, wt::kSuggestSeconds);
  if (!seconds) return;
  const ESeries series = allSeries()[static_cast<size_t>(Combo_Series->currentIndex())];
  const std::string problem = searchProblem(series, *low, *high, Spin_Conductors->value(), separator_);
  if (!problem.empty()) {
    QString text = QString::fromStdString(problem) + QLatin1Char('.');
    text[0] = text[0].toUpper();
    showMessage(this, text, fromUtf8(wt::kSuggestTitle));
    return;
  }

  SuggestRequest request;
  request.series = series;
  request.low = *low;
  request.high = *high;
  request.conductors = Spin_Conductors->value();
  request.count = Spin_Count->value();
  request.seconds = *seconds;
  request.largest = Check_Largest->isChecked();
  request.tolerance = tolerance_;
  request.decimalSeparator = separator_;

  cancel_ = false;
  rows_.clear();
  Progress_Search->setValue(0);
  Label_Status->clear();
  setRunning(true);
  Command_Cancel->setFocus();
  worker_ = std::thread([this, request] {
    SuggestOutcome found = runSuggestion(request, cancel_, [this](int n, const SearchProgress& p) {
      QMetaObject::invokeMethod(
          this, [this, n, p] { showProgress(n, p); }, Qt::QueuedConnection);
    });
    Outcome outcome;
    outcome.cancelled = found.cancelled;
    if (found.failure)
      outcome.failure =
          found.failure->kind == FailureKind::kMemory || found.failure->kind == FailureKind::kOverflow
              ? wt::kSuggestMemoryFailure
              : found.failure->description;
    outcome.lines = std::move(found.lines);
    outcome.rows = std::move(found.rows);
    outcome.rowLines = std::move(found.rowLines);
    QMetaObject::invokeMethod(
        this, [this, outcome] { finish(outcome); }, Qt::QueuedConnection);
  });
}

void SuggestDialog::showProgress(int conductors, const SearchProgress& progress) {
  if (!running()) return;
  const double budget = progress.budgetSeconds > 0 ? progress.budgetSeconds : 1;
  Progress_Search->setValue(static_cast<int>(std::min(1.0, progress.elapsedSeconds / budget) * 1000));
  Label_Status->setText(QString::fromStdString(suggestProgressCaption(conductors, progress, separator_)));
}

void SuggestDialog::finish(const Outcome& outcome) {
  if (worker_.joinable()) worker_.join();
  // A cancelled search keeps the rows it found: they are shown (the header says the search was stopped
  // early) and can be saved like those of a finished one.
  rows_ = outcome.rows;
  Progress_Search->setValue(outcome.cancelled || !outcome.failure.empty() ? 0 : 1000);
  if (outcome.cancelled)
    Label_Status->setText(fromUtf8(texts::kStatusCancelled));
  else if (!outcome.failure.empty())
    Label_Status->setText(QString::fromStdString(outcome.failure));
  else
    Label_Status->setText(fromUtf8(texts::kStatusFinished));
  if (!outcome.lines.empty() && appendLines_) {
    SuggestOutcome shown;
    shown.lines = outcome.lines;
    shown.rows = rows_;
    shown.rowLines = outcome.rowLines;
    appendLines_(shown);
  }
  setRunning(false);
  emit searchEnded();
}

void SuggestDialog::Command_Cancel_Click() {
  cancel_ = true;
  Command_Cancel->setText(fromUtf8(wt::kCommandCancelling));
}

void SuggestDialog::Command_Save_Click() {
  std::optional<QString> path =
      askSavePath(this, fromUtf8(wt::kSuggestSaveTitle),
                  {fromUtf8(wt::kFilterCsv), fromUtf8(wt::kFilterXlsx)}, saveFolder);
  if (path) saveTable(*path);
}

bool SuggestDialog::saveTable(const QString& path) {
  std::vector<std::vector<double>> table;
  for (const SuggestedRow& row : rows_) table.push_back(row.values);
  try {
    writeRowTable(path.toStdString(), table);
    return true;
  } catch (const FailureError& error) {
    showMessage(this, QString::fromStdString(error.failure().description), fromUtf8(wt::kSuggestTitle));
    return false;
  }
}

void SuggestDialog::closeEvent(QCloseEvent* event) {
  // A running search is cancelled first; it ends at its next poll.
  if (running()) {
    Command_Cancel_Click();
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void SuggestDialog::reject() {
  if (running()) {
    Command_Cancel_Click();
    return;
  }
  QDialog::reject();
}

}  // namespace tarvelin
