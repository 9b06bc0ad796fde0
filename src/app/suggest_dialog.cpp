// The series search dialog and its button on the main window.
#include "app/suggest_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <limits>

#include "analysis/defaults.h"
#include "analysis/tolerance.h"
#include "app/level_chart_window.h"
#include "app/record_actions.h"
#include "app/settings_fields.h"
#include "app/window_controls.h"
#include "app/window_settings.h"
#include "app/window_texts.h"
#include "chart/tolerance_chart.h"
#include "check/connection_values.h"
#include "check/parallel.h"
#include "check/progress.h"
#include "common/failure.h"
#include "common/number_text.h"
#include "common/texts.h"
#include "dialogs/common_dialog.h"
#include "dialogs/message_box.h"
#include "dialogs/save_dialog.h"
#include "export/firmware_header.h"
#include "export/row_table.h"
#include "export/threshold_table.h"
#include "report/design_report.h"
#include "run/line_list.h"
#include "run/record_lines.h"
#include "run/run_engine.h"
#include "session/rows_workbook.h"
#include "session/suggest_run.h"
#include "settings/module_ini_functions.h"
#include "suggest/e_series.h"
#include "suggest/suggestion_lines.h"

namespace tarvelin {
namespace {

namespace wt = window_texts;

// The dialog's section of the settings file and its entries, in their order.
constexpr const char* kSection = "SuggestDialog";
constexpr const char* kEntryConductors = "SuggestDialog_Conductors";
constexpr const char* kEntryLargest = "SuggestDialog_Largest";
constexpr const char* kEntrySeries = "SuggestDialog_Series";  // "E24", … or kStockEntry
constexpr const char* kEntryStockFile = "SuggestDialog_Stock_File";
constexpr const char* kEntryLow = "SuggestDialog_Low";
constexpr const char* kEntryHigh = "SuggestDialog_High";
constexpr const char* kEntryCount = "SuggestDialog_Count";
constexpr const char* kEntrySeconds = "SuggestDialog_Seconds";
// Value of kEntrySeries when the stock item is selected. restoreSettings tries parseSeries on the
// entry first, so this word must stay one that is no series name.
constexpr const char* kStockEntry = "Stock";

// Reads one entry of the dialog's section. A FailureError gives the empty text, which the callers
// take as no entry: wholeEntry refuses it and the text fields skip it, so the constructor's value
// stays.
std::string readEntry(const QString& path, const char* key) {
  try {
    return sRead_Ini(path.toStdString(), kSection, key);
  } catch (const FailureError&) {
    return {};  // the dialog's entries are a convenience: an unreadable one keeps the default
  }
}

// Shows `series` in the series chooser, whose items are allSeries() in order.
void selectSeries(QComboBox* chooser, ESeries series) {
  // A series' position in allSeries() is its item number, so the chooser must be filled in that
  // order before this is called, and other items may only follow the series.
  const auto& all = allSeries();
  chooser->setCurrentIndex(static_cast<int>(std::find(all.begin(), all.end(), series) - all.begin()));
}

// The first size: the fields, the status and a few rows of the table.
constexpr int kFirstWidth = 640;
constexpr int kFirstHeight = 560;

// The fields without a highest value of their own.
constexpr double kNoHighest = std::numeric_limits<double>::max();
// The search time is held as the other positive fields are, below as the checker's --seconds.
static_assert(kSearchSecondsAbove == 0);

// The key a cell of the rows' table sorts by, and the rank of the row a cell belongs to (on every cell of
// the rank column).
constexpr int kSortRole = Qt::UserRole;
constexpr int kRankRole = Qt::UserRole + 1;

// A cell that sorts by its key (a number, or the row's values one after another), not by its text.
class RowCell : public QTableWidgetItem {
 public:
  RowCell(const QString& text, const QVariant& key) : QTableWidgetItem(text) {
    setData(kSortRole, key);
    setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  }
  // Two lists of values compare number by number: 10 22 comes before 10 100, although as text it
  // would come after, and a row that is the beginning of a longer one comes first. Other keys
  // compare as single numbers, the verdict's 0 and 1 included.
  bool operator<(const QTableWidgetItem& other) const override {
    const QVariant a = data(kSortRole);
    const QVariant b = other.data(kSortRole);
    if (a.typeId() == QMetaType::QVariantList && b.typeId() == QMetaType::QVariantList) {
      const QVariantList x = a.toList();
      const QVariantList y = b.toList();
      return std::lexicographical_compare(
          x.begin(), x.end(), y.begin(), y.end(),
          [](const QVariant& p, const QVariant& q) { return p.toDouble() < q.toDouble(); });
    }
    return a.toDouble() < b.toDouble();
  }
};

// A whole number of the entry within [low, high]; nothing for any other text.
std::optional<int> wholeEntry(const std::string& text, int low, int high) {
  // toInt clears ok for empty text, for fractions and for numbers beyond int, so these are refused
  // like values outside the range. With the range 0 to 1, "1" gives 1 while "2" and "yes" give
  // nothing.
  bool ok = false;
  const int value = QString::fromStdString(text).trimmed().toInt(&ok);
  if (!ok || value < low || value > high) return std::nullopt;
  return value;
}

}  // namespace

// What the worker hands to finish(): values filled on the worker's thread and copied into the
// queued call. An empty failure means that the search did not fail; a cancelled one can still
// bring lines and rows.
struct SuggestDialog::Outcome {
  bool cancelled = false;
  std::string failure;  // the failure's description when the search failed
  std::vector<std::string> lines;
  std::vector<SuggestedRow> rows;
  std::vector<int> rowLines;  // where each row's lines begin in `lines`
};

// The initialisers after context_ read the member, as the parameter has been moved from by then.
// Members are initialised in the order of their declaration, so context_ has to stay declared
// ahead of tolerance_ and rowsSettings_.
SuggestDialog::SuggestDialog(SuggestContext context, ShowResults appendLines, QWidget* parent)
    : QDialog(parent),
      context_(std::move(context)),
      tolerance_(context_.settings.tolerance),
      appendLines_(std::move(appendLines)),
      separator_(regionalDecimalSeparator().toStdString()),
      rowsSettings_(context_.settings) {
  setObjectName(QStringLiteral("SuggestDialog"));
  setWindowTitle(fromUtf8(wt::kSuggestTitle));
  if (context_.openDialog) saveFolder = context_.openDialog->InitDir;

  Spin_Conductors = new QSpinBox(this);
  Spin_Conductors->setRange(kMinSuggestConductors, kMaxSuggestConductors);
  Spin_Conductors->setValue(6);
  Check_Largest = new QCheckBox(fromUtf8(wt::kSuggestLargest), this);
  Combo_Series = new QComboBox(this);
  for (ESeries series : allSeries()) Combo_Series->addItem(QString::fromStdString(seriesName(series)));
  selectSeries(Combo_Series, kSearchSeriesDefault);
  Command_Stock = new QPushButton(fromUtf8(wt::kSuggestStock), this);
  Text_Low = new QLineEdit(regionalText(kSearchLowDefault), this);
  Text_High = new QLineEdit(regionalText(kSearchHighDefault), this);
  Spin_Count = new QSpinBox(this);
  Spin_Count->setRange(kSuggestCountLowest, kSuggestCountHighest);
  Spin_Count->setValue(kSearchCountDefault);
  Text_Seconds = new QLineEdit(regionalText(kSearchSecondsDefault), this);
  Label_Tolerances = new QLabel(this);
  Label_Tolerances->setWordWrap(true);
  showTolerances();
  Progress_Search = new QProgressBar(this);
  // Thousandths of the search's time budget, the scale that showProgress and finish set the bar
  // in.
  Progress_Search->setRange(0, 1000);
  Progress_Search->setValue(0);
  Label_Status = new QLabel(this);
  Label_Status->setWordWrap(true);
  Command_Start = new QPushButton(fromUtf8(wt::kSuggestStart), this);
  Command_Cancel = new QPushButton(fromUtf8(wt::kCommandCancel), this);
  Command_Save = new QPushButton(fromUtf8(wt::kSuggestSave), this);
  Command_Check_All = new QPushButton(fromUtf8(wt::kSuggestCheckAllInMain), this);
  Command_Close = new QPushButton(fromUtf8(wt::kSuggestClose), this);
  Command_Start->setDefault(true);
  List_Rows = new QTableWidget(0, kColumnVerdict + 1, this);
  List_Rows->setSelectionMode(QAbstractItemView::SingleSelection);
  List_Rows->setSelectionBehavior(QAbstractItemView::SelectRows);
  List_Rows->setEditTriggers(QAbstractItemView::NoEditTriggers);
  List_Rows->setWordWrap(false);
  List_Rows->verticalHeader()->hide();
  List_Rows->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  List_Rows->horizontalHeader()->setStretchLastSection(true);
  List_Rows->verticalHeader()->setDefaultSectionSize(List_Rows->fontMetrics().height() + 6);
  List_Rows->setSortingEnabled(true);
  List_Rows->setMinimumHeight(160);
  // Gives the empty table its headers. The row buttons do not exist yet, which does no harm as
  // currentCellChanged is connected further down.
  fillTable();
  Command_Row_Chart = new QPushButton(fromUtf8(wt::kCommandChart), this);
  Command_Row_Thresholds = new QPushButton(fromUtf8(wt::kCommandSaveThresholds), this);
  Command_Row_Firmware = new QPushButton(fromUtf8(wt::kCommandSaveFirmware), this);
  Command_Row_Report = new QPushButton(fromUtf8(wt::kCommandReport), this);
  Command_Row_Check = new QPushButton(fromUtf8(wt::kSuggestCheckInMain), this);
  // Each control is named after its member, as the main window's are.
  const std::pair<QObject*, const char*> names[] = {
      {Spin_Conductors, "Spin_Conductors"},
      {Check_Largest, "Check_Largest"},
      {Combo_Series, "Combo_Series"},
      {Command_Stock, "Command_Stock"},
      {Text_Low, "Text_Low"},
      {Text_High, "Text_High"},
      {Spin_Count, "Spin_Count"},
      {Text_Seconds, "Text_Seconds"},
      {Label_Tolerances, "Label_Tolerances"},
      {Progress_Search, "Progress_Search"},
      {Label_Status, "Label_Status"},
      {Command_Start, "Command_Start"},
      {Command_Cancel, "Command_Cancel"},
      {Command_Save, "Command_Save"},
      {Command_Check_All, "Command_Check_All"},
      {Command_Close, "Command_Close"},
      {List_Rows, "List_Rows"},
      {Command_Row_Chart, "Command_Row_Chart"},
      {Command_Row_Thresholds, "Command_Row_Thresholds"},
      {Command_Row_Firmware, "Command_Row_Firmware"},
      {Command_Row_Report, "Command_Row_Report"},
      {Command_Row_Check, "Command_Row_Check"},
  };
  for (const auto& [control, name] : names) control->setObjectName(QString::fromLatin1(name));

  auto* form = new QFormLayout;
  form->addRow(fromUtf8(wt::kSuggestConductors), Spin_Conductors);
  form->addRow(QString(), Check_Largest);
  auto* series = new QHBoxLayout;
  series->addWidget(Combo_Series, 1);
  series->addWidget(Command_Stock);
  form->addRow(fromUtf8(wt::kSuggestSeries), series);
  form->addRow(fromUtf8(wt::kSuggestLow), Text_Low);
  form->addRow(fromUtf8(wt::kSuggestHigh), Text_High);
  form->addRow(fromUtf8(wt::kSuggestCount), Spin_Count);
  form->addRow(fromUtf8(wt::kSuggestSeconds), Text_Seconds);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {Command_Start, Command_Cancel, Command_Save, Command_Check_All, Command_Close})
    buttons->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(Label_Tolerances);
  layout->addWidget(Progress_Search);
  layout->addWidget(Label_Status);
  layout->addLayout(buttons);
  layout->addWidget(List_Rows, 1);
  auto* rowButtons = new QHBoxLayout;
  for (QPushButton* b : {Command_Row_Chart, Command_Row_Thresholds, Command_Row_Firmware, Command_Row_Report,
                         Command_Row_Check})
    rowButtons->addWidget(b);
  layout->addLayout(rowButtons);

  connect(Command_Start, &QPushButton::clicked, this, &SuggestDialog::Command_Start_Click);
  connect(Command_Cancel, &QPushButton::clicked, this, &SuggestDialog::Command_Cancel_Click);
  connect(Command_Save, &QPushButton::clicked, this, &SuggestDialog::Command_Save_Click);
  connect(Command_Close, &QPushButton::clicked, this, &SuggestDialog::close);
  connect(Command_Stock, &QPushButton::clicked, this, &SuggestDialog::Command_Stock_Click);
  connect(Command_Row_Chart, &QPushButton::clicked, this, &SuggestDialog::Command_Row_Chart_Click);
  connect(Command_Row_Thresholds, &QPushButton::clicked, this, &SuggestDialog::Command_Row_Thresholds_Click);
  connect(Command_Row_Firmware, &QPushButton::clicked, this, &SuggestDialog::Command_Row_Firmware_Click);
  connect(Command_Row_Report, &QPushButton::clicked, this, &SuggestDialog::Command_Row_Report_Click);
  connect(Command_Row_Check, &QPushButton::clicked, this, &SuggestDialog::Command_Row_Check_Click);
  connect(Command_Check_All, &QPushButton::clicked, this, &SuggestDialog::Command_Check_All_Click);
  // currentCellChanged also comes for a move within a row; comparing the rows keeps such a move
  // from drawing the chart again. A visible chart follows the selection, a closed one is not
  // brought up. When a new search empties the table, the chart handler finds no record and leaves
  // the chart as it is.
  connect(List_Rows, &QTableWidget::currentCellChanged, this, [this](int row, int, int before, int) {
    updateRowButtons();
    if (row != before && chartWindow_ && chartWindow_->isVisible()) Command_Row_Chart_Click();
  });
  // The saved entries replace the defaults set above, so this must follow the ranges and the
  // chooser's items. setRunning(false) then puts the buttons in their idle state, with saving off
  // as there are no rows.
  restoreSettings();
  setRunning(false);
  resize(sizeHint().expandedTo(QSize(kFirstWidth, kFirstHeight)));
}

void SuggestDialog::showEvent(QShowEvent* event) {
  // First shown beside the main window where the screen has room, else at the screen's right edge, where
  // it covers the side panes rather than the result list.
  if (!placed_ && parentWidget()) {
    placed_ = true;
    const QWidget* main = parentWidget()->window();
    const QRect outer = main->frameGeometry();
    QRect room = main->screen() ? main->screen()->availableGeometry() : outer;
    // right() of a QRect is its last pixel, hence the + 1. With the main window ending at pixel
    // 999, a room of 1920 pixels from 0 and a dialog 640 wide, min(1000, 1280) places it at 1000;
    // with the window ending at 1599, min(1600, 1280) gives 1280, over the window. The max keeps
    // the left edge on the screen when the dialog is wider than the room.
    const int x =
        std::max(room.left(), std::min(outer.right() + 1, room.right() + 1 - frameGeometry().width()));
    const int y = std::max(room.top(), std::min(outer.top(), room.bottom() + 1 - frameGeometry().height()));
    move(x, y);
  }
  QDialog::showEvent(event);
}

// Takes new settings for the next search; during a search the call has no effect and the caller is
// not told. Rows already found keep rowsSettings_, the settings they were searched with, so the
// two can differ until the next start.
void SuggestDialog::setContext(SuggestContext context) {
  if (running()) return;
  context_ = std::move(context);
  tolerance_ = context_.settings.tolerance;
  if (context_.openDialog) saveFolder = context_.openDialog->InitDir;
  showTolerances();
  updateRowButtons();
}

// Rebuilds the label: the first setText replaces the old text and the later ones append to it, so
// their order is that of the sentences. Tolerances are held as fractions and shown in percent,
// 0.01 as 1. With the ADC on, the bits of its codes are named and the analyser's error is left
// out.
void SuggestDialog::showTolerances() {
  const ToleranceSettings& tolerance = tolerance_;
  auto percent = [](double fraction) { return regionalText(fraction * 100); };
  const QString resistors = percent(tolerance.resistorTolerance), shunt = percent(tolerance.shuntTolerance),
                supply = percent(tolerance.supplyTolerance), voltage = regionalText(tolerance.supplyVoltage);
  Label_Tolerances->setText(
      adcOn() ? fromUtf8(wt::kSuggestTolerancesAdc).arg(resistors, shunt, supply, voltage) +
                    fromUtf8(wt::kSuggestAdcCodes).arg(context_.settings.adc->bits)
              : fromUtf8(wt::kSuggestTolerances)
                    .arg(resistors, shunt, supply, regionalText(tolerance.analyserError), voltage));
  if (tolerance.preciseTolerance)
    Label_Tolerances->setText(Label_Tolerances->text() +
                              fromUtf8(wt::kSuggestPreciseClass).arg(percent(*tolerance.preciseTolerance)));
  // The tester's path and drift the rows are searched under, as the lines of every row state them.
  std::vector<std::string> path;
  appendPathLines(tolerance, separator_, path);
  for (const std::string& line : path)
    Label_Tolerances->setText(Label_Tolerances->text() + QLatin1Char(' ') + QString::fromStdString(line));
}

SuggestDialog::~SuggestDialog() {
  // A std::thread still joinable at its destruction ends the program, so the worker is joined
  // here. Calls it has already queued for this dialog are dropped by Qt together with the object.
  stopWorker();
}

void SuggestDialog::stopWorker() {
  if (!worker_.joinable()) return;
  // Set before join(), which waits until the search has seen the flag and returned; without it the
  // wait could last for the rest of the search time.
  cancel_ = true;
  worker_.join();
}

// The parameter says which state to show: Command_Start_Click passes true just before it starts
// the worker, and finish() passes false after joining it. The caption of Command_Cancel is put
// back each time because Command_Cancel_Click changes it.
void SuggestDialog::setRunning(bool running) {
  for (QWidget* w :
       std::initializer_list<QWidget*>{Spin_Conductors, Check_Largest, Combo_Series, Text_Low, Text_High,
                                       Command_Stock, Spin_Count, Text_Seconds, Command_Start, Command_Close})
    w->setEnabled(!running);
  Command_Cancel->setEnabled(running);
  Command_Cancel->setText(fromUtf8(wt::kCommandCancel));
  Command_Save->setEnabled(!running && !rows_.empty());
  updateRowButtons();
}

// To be called after a change of what the buttons depend on: the selection, the rows, the context,
// the start or end of a search. context_.checkRows is an optional callback; without it rows cannot
// be handed over and both check buttons stay off.
void SuggestDialog::updateRowButtons() {
  const bool idle = !running();
  const bool selected = idle && selectedRecord();
  Command_Row_Chart->setEnabled(selected);
  Command_Row_Thresholds->setEnabled(selected);
  Command_Row_Firmware->setEnabled(selected && rowsAdcOn());
  Command_Row_Report->setEnabled(selected);
  Command_Row_Check->setEnabled(selected && context_.checkRows);
  Command_Check_All->setEnabled(idle && !rows_.empty() && context_.checkRows);
}

// Checks the fields, then the request as a whole, and only then clears the old rows and starts the
// worker, so that a refused start leaves the table of the last search as it was.
void SuggestDialog::Command_Start_Click() {
  if (running()) return;
  if (context_.mainBusy && context_.mainBusy()) {
    showMessage(this, fromUtf8(wt::kSuggestMainBusy), fromUtf8(wt::kSuggestTitle));
    return;
  }
  // Values above 0; the search time also at most the checker's longest.
  auto positive = [this](QLineEdit* field, const char* caption,
                         double highest = kNoHighest) -> std::optional<double> {
    std::optional<double> value = regionalValue(field->text());
    QString name = fromUtf8(caption);
    name.chop(1);  // the colon
    QString message;
    // The negated comparison also refuses a NaN, for which every ordering comparison is false.
    if (!value || !(*value > 0))
      message = fromUtf8(wt::kSuggestBadNumber).arg(name);
    else if (*value > highest)
      message =
          fromUtf8(wt::kSuggestSecondsTooLong).arg(name, field->text().trimmed(), regionalText(highest));
    if (!message.isEmpty()) {
      showMessage(this, message, fromUtf8(wt::kSuggestTitle));
      field->setFocus();
      return std::nullopt;
    }
    return value;
  };
  // One field at a time: a refused one has shown its message and taken the focus, so the fields
  // after it are not looked at.
  std::optional<double> low = positive(Text_Low, wt::kSuggestLow);
  if (!low) return;
  std::optional<double> high = positive(Text_High, wt::kSuggestHigh);
  if (!high) return;
  std::optional<double> seconds = positive(Text_Seconds, wt::kSuggestSeconds, kSearchSecondsHighest);
  if (!seconds) return;
  const bool stock = stockSelected();
  // The stock item's index is allSeries().size(), one past the last series, so it must not be used
  // to look one up; the default only fills the field while request.stockFile names the stock.
  const ESeries series =
      stock ? kSearchSeriesDefault : allSeries()[static_cast<size_t>(Combo_Series->currentIndex())];
  const std::string problem = stock
                                  ? stockProblem(nullptr, *low, *high, Spin_Conductors->value(), separator_)
                                  : searchProblem(series, *low, *high, Spin_Conductors->value(), separator_);
  if (!problem.empty()) {
    QString text = QString::fromStdString(problem) + QLatin1Char('.');
    text[0] = text[0].toUpper();
    showMessage(this, text, fromUtf8(wt::kSuggestTitle));
    return;
  }

  // Everything the search needs is copied out of the controls here, on the window's thread; the
  // worker gets the request by value and reads no widget.
  SuggestRequest request;
  request.series = series;
  if (stock) request.stockFile = stockPath_.toStdString();
  request.low = *low;
  request.high = *high;
  request.conductors = Spin_Conductors->value();
  request.count = Spin_Count->value();
  request.seconds = *seconds;
  request.largest = Check_Largest->isChecked();
  request.tolerance = tolerance_;
  // With the window's ADC on, the rows are searched, ranked and shown in its codes.
  if (adcOn()) {
    request.adc = context_.settings.adc;
    request.shuntSeries = context_.settings.shuntSeries;
  }
  request.decimalSeparator = separator_;

  // A cancelled search leaves the flag set, so it has to be cleared before the new worker can read
  // it.
  cancel_ = false;
  // rows_ and records_ are emptied before fillTable(), whose changes of selection reach the row
  // buttons and the chart: these then find no record instead of one of the last search. The empty
  // rows also keep the row buttons off in setRunning(true) below.
  rows_.clear();
  records_.reset();
  analysed_.clear();
  rowsSettings_ = context_.settings;
  fillTable();
  Progress_Search->setValue(0);
  Label_Status->clear();
  setRunning(true);
  // After setRunning(true), since a disabled button takes no focus; Command_Start, which may have
  // had it, is disabled by now.
  Command_Cancel->setFocus();
  // The worker touches neither the widgets nor the dialog's rows: progress and result go through
  // queued calls that Qt runs on the window's thread. Calls queued for one object run in the order
  // they were posted, so finish() comes after the progress reports posted before it. The dialog
  // outlives the thread because its destructor joins it.
  worker_ = std::thread([this, request] {
    SuggestOutcome found = runSuggestion(request, cancel_, [this](int n, const SearchProgress& p) {
      QMetaObject::invokeMethod(
          this, [this, n, p] { showProgress(n, p); }, Qt::QueuedConnection);
    });
    Outcome outcome;
    outcome.cancelled = found.cancelled;
    if (!found.problem.empty()) {
      QString text = QString::fromStdString(found.problem) + QLatin1Char('.');
      text[0] = text[0].toUpper();
      outcome.failure = text.toStdString();
    } else if (found.failure)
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
  // The share of the time used, not of the work done: 15 of 60 seconds set the bar to 250, and a
  // search that overruns its budget stays at 1000.
  Progress_Search->setValue(static_cast<int>(std::min(1.0, progress.elapsedSeconds / budget) * 1000));
  Label_Status->setText(QString::fromStdString(suggestProgressCaption(conductors, progress, separator_)));
}

// Runs on the window's thread as the worker's last queued call, so join() has next to nothing to
// wait for. The order matters: rows_ is set before showRows(), which reads it, and before
// setRunning(false), which enables saving by it; searchEnded comes last, when the controls are
// idle again and the rows in place.
void SuggestDialog::finish(const Outcome& outcome) {
  if (worker_.joinable()) worker_.join();
  // A cancelled search keeps the rows it found: they are shown (the header says the search was stopped
  // early) and can be saved like those of a finished one.
  rows_ = outcome.rows;
  // Filled after a finished search even when it ended before its time budget was used; back to 0
  // after a cancelled or failed one.
  Progress_Search->setValue(outcome.cancelled || !outcome.failure.empty() ? 0 : 1000);
  if (outcome.cancelled)
    Label_Status->setText(fromUtf8(texts::kStatusCancelled));
  else if (!outcome.failure.empty())
    Label_Status->setText(QString::fromStdString(outcome.failure));
  else
    Label_Status->setText(fromUtf8(texts::kStatusFinished));
  showRows(outcome);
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

// Prepares what the table and the row buttons work from: records_ for the actions on one row,
// rowLines_ for the tips. records_ is replaced and analysed_ emptied before fillTable() selects
// the first row, because that selection may already redraw an open chart.
void SuggestDialog::showRows(const Outcome& outcome) {
  SuggestOutcome found;
  found.lines = outcome.lines;
  found.rows = rows_;
  found.rowLines = outcome.rowLines;
  records_.emplace(suggestionRecords(found, rowsSettings_, 0));
  analysed_.clear();
  rowLines_.clear();
  // Each row's lines, as the result list shows them, are its cells' tip.
  for (size_t i = 0; i < rows_.size() && i < outcome.rowLines.size(); ++i) {
    const size_t begin = static_cast<size_t>(outcome.rowLines[i]);
    const size_t end =
        i + 1 < outcome.rowLines.size() ? static_cast<size_t>(outcome.rowLines[i + 1]) : outcome.lines.size();
    QStringList lines;
    for (size_t l = begin; l < end && l < outcome.lines.size(); ++l)
      lines << QString::fromStdString(outcome.lines[l]);
    rowLines_.push_back(lines.join(QLatin1Char('\n')));
  }
  fillTable();
}

// Rebuilds the whole table from rows_ and rowLines_. The headers and the cells stand in the order
// of the column constants, so a new column has to be added to both arrays and to the constants.
void SuggestDialog::fillTable() {
  const QString headers[] = {
      fromUtf8(wt::kSuggestColumnRank),
      fromUtf8(wt::kSuggestColumnValues),
      fromUtf8(wt::kSuggestColumnTolerance),
      fromUtf8(rowsAdcOn() ? wt::kSuggestColumnMarginLsb : wt::kSuggestColumnMarginVolts),
      fromUtf8(wt::kSuggestColumnShunt),
      fromUtf8(wt::kSuggestColumnVerdict),
  };
  List_Rows->setHorizontalHeaderLabels(QStringList(std::begin(headers), std::end(headers)));
  // Filled in rank order with the sorting off, so that rows do not move while their cells come.
  List_Rows->setSortingEnabled(false);
  List_Rows->clearContents();
  List_Rows->setRowCount(static_cast<int>(rows_.size()));
  const std::string& sep = separator_;
  for (size_t i = 0; i < rows_.size(); ++i) {
    const SuggestedRow& row = rows_[i];
    QStringList values;
    QVariantList key;
    for (double v : row.values) {
      values << QString::fromStdString(numberText(v, sep));
      key << v;
    }
    const RankedFigures figures = row.figures();
    const double tolerance = figures.maxResistorTolerance;
    const double margin = figures.margin;  // LSB with the ADC
    const double shunt = std::visit([](const auto& result) { return result.shunt; }, row.result);
    const bool suitable = figures.suitable;
    const QString marginText =
        QString::fromStdString(row.adc() ? significantText(margin, 4, sep) : numberText(margin, sep));
    // Text and sort key are given apart: the rank shows 1 where its key is 0, and the tolerance
    // shows percent where its key is the fraction, which sorts the same way.
    RowCell* cells[] = {
        new RowCell(QString::number(i + 1), static_cast<double>(i)),
        new RowCell(values.join(QLatin1Char(' ')), key),
        new RowCell(QString::fromStdString(numberText(tolerancePercent(tolerance), sep)), tolerance),
        new RowCell(marginText, margin),
        new RowCell(QString::fromStdString(significantText(shunt, 6, sep)), shunt),
        new RowCell(fromUtf8(suitable ? wt::kSuggestSuitable : wt::kSuggestUnsuitable), suitable ? 1 : 0),
    };
    for (int column = 0; column <= kColumnVerdict; ++column) {
      RowCell* cell = cells[column];
      cell->setData(kRankRole, static_cast<int>(i));
      if (i < rowLines_.size()) cell->setToolTip(rowLines_[i]);
      // Numbers to the right, the values and the verdict as text to the left.
      if (column != kColumnValues && column != kColumnVerdict)
        cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      List_Rows->setItem(static_cast<int>(i), column, cell);
    }
  }
  // Turning the sorting on sorts at once by the column the header last marked; the explicit sort
  // then brings back the rank order, so that selectRow(0) takes the row of the first rank.
  List_Rows->setSortingEnabled(true);
  List_Rows->sortItems(kColumnRank, Qt::AscendingOrder);
  if (List_Rows->rowCount() > 0) List_Rows->selectRow(0);
}

// The current row is a position in the table and changes with the sorting; the rank stored in its
// cell does not. -1 means that no row is current or that it has no cell.
int SuggestDialog::selectedRank() const {
  const int row = List_Rows->currentRow();
  const QTableWidgetItem* cell = row < 0 ? nullptr : List_Rows->item(row, kColumnRank);
  return cell ? cell->data(kRankRole).toInt() : -1;
}

LevelChartWindow* SuggestDialog::chartWindow() const {
  return chartWindow_;
}

// The rank serves as the index into the records, and a rank without a record gives null. The
// pointer leads into records_, so it must not be kept past the start or end of a search, both of
// which replace them.
const RowRecord* SuggestDialog::selectedRecord() const {
  const int row = selectedRank();
  if (!records_ || row < 0 || row >= static_cast<int>(records_->records().size())) return nullptr;
  return &records_->records()[static_cast<size_t>(row)];
}

bool SuggestDialog::adcOn() const {
  return context_.settings.adc.has_value();
}

bool SuggestDialog::stockSelected() const {
  // Both conditions are needed: a series can be chosen while the path of a stock file is still
  // remembered for later.
  return !stockPath_.isEmpty() && Combo_Series->currentIndex() == static_cast<int>(allSeries().size());
}

void SuggestDialog::setStockPath(const QString& path) {
  stockPath_ = path;
  // The stock file has a single item behind all the series. It is added for the first file and
  // relabelled for later ones, so the indexes of the series stay as they are.
  const int item = static_cast<int>(allSeries().size());
  const QString caption = fromUtf8(wt::kSuggestStockItem).arg(QFileInfo(path).fileName());
  if (Combo_Series->count() > item)
    Combo_Series->setItemText(item, caption);
  else
    Combo_Series->addItem(caption);
  Combo_Series->setItemData(item, path, Qt::ToolTipRole);
  Combo_Series->setCurrentIndex(item);
}

void SuggestDialog::Command_Stock_Click() {
  if (!context_.openDialog) return;
  Class_Module_CommonDialog& dialog = *context_.openDialog;
  const QString before = dialog.InitDir;
  // Starts in the folder of the stock file chosen before, if there is one, otherwise wherever the
  // shared dialog would start.
  if (!stockPath_.isEmpty()) dialog.InitDir = QFileInfo(stockPath_).path();
  dialog.FileName.clear();
  dialog.DialogTitle = fromUtf8(wt::kSuggestStockTitle);
  dialog.Filter = fromUtf8(wt::kOpenFilter);
  const bool chosen = dialog.ShowOpen(this) == 0;
  dialog.InitDir = before;  // the main window's tables keep their folder
  if (chosen) setStockPath(dialog.FileName);
}

// Reads the file that saveSettings writes once it exists, and the one at the read path before
// that. An entry that is empty, unreadable or, for the whole numbers, out of range leaves its
// control at the constructor's default.
void SuggestDialog::restoreSettings() {
  const QString path = settingsFileExists(context_.settingsWritePath.toStdString())
                           ? context_.settingsWritePath
                           : context_.settingsReadPath;
  if (path.isEmpty() || !settingsFileExists(path.toStdString())) return;
  if (auto n = wholeEntry(readEntry(path, kEntryConductors), Spin_Conductors->minimum(),
                          Spin_Conductors->maximum()))
    Spin_Conductors->setValue(*n);
  if (auto largest = wholeEntry(readEntry(path, kEntryLargest), 0, 1)) Check_Largest->setChecked(*largest);
  const QString stock = QString::fromStdString(readEntry(path, kEntryStockFile));
  // setStockPath also selects the stock item, so it has to come before the series entry is
  // applied, which may select a series again.
  if (!stock.isEmpty()) setStockPath(stock);
  const std::string series = readEntry(path, kEntrySeries);
  // A series name wins over the remembered file, kStockEntry leaves the stock item selected, and
  // any other text falls back to the default series. Without a stock file neither needs a step, as
  // the constructor has selected the default already.
  if (std::optional<ESeries> named = parseSeries(series)) {
    selectSeries(Combo_Series, *named);
  } else if (series != kStockEntry && !stock.isEmpty()) {
    selectSeries(Combo_Series, kSearchSeriesDefault);
  }
  for (auto [field, key] : {std::pair{Text_Low, kEntryLow}, std::pair{Text_High, kEntryHigh},
                            std::pair{Text_Seconds, kEntrySeconds}}) {
    // Put into the field as it was saved, unchecked; Command_Start_Click judges it when a search
    // is started.
    const std::string text = readEntry(path, key);
    if (!text.empty()) field->setText(QString::fromStdString(text));
  }
  if (auto count = wholeEntry(readEntry(path, kEntryCount), Spin_Count->minimum(), Spin_Count->maximum()))
    Spin_Count->setValue(*count);
}

void SuggestDialog::saveSettings() const {
  const QString& path = context_.settingsWritePath;
  if (path.isEmpty()) return;
  prepareSettingsFile(path, context_.settingsReadPath);
  const std::string series = stockSelected()
                                 ? std::string(kStockEntry)
                                 : seriesName(allSeries()[static_cast<size_t>(Combo_Series->currentIndex())]);
  const std::pair<const char*, std::string> entries[] = {
      {kEntryConductors, std::to_string(Spin_Conductors->value())},
      {kEntryLargest, Check_Largest->isChecked() ? "1" : "0"},
      {kEntrySeries, series},
      {kEntryStockFile, stockPath_.toStdString()},
      {kEntryLow, Text_Low->text().toStdString()},
      {kEntryHigh, Text_High->text().toStdString()},
      {kEntryCount, std::to_string(Spin_Count->value())},
      {kEntrySeconds, Text_Seconds->text().toStdString()},
  };
  // The try encloses the whole loop: the first refused entry ends the saving instead of failing
  // again for each one after it.
  try {
    // A refused entry is said by the main window's save at the close, which meets the same file.
    for (const auto& [key, value] : entries) vWrite_Ini(path.toStdString(), kSection, key, value);
  } catch (const FailureError& e) {
    showFailure(nullptr, "vWrite_Ini", e.failure());
  }
}

void SuggestDialog::Command_Row_Chart_Click() {
  const RowRecord* selected = selectedRecord();
  if (!selected) return;
  // With the ADC on, the chart is in the row's codes: those the search found, else the one-row analysis of
  // its table.
  std::optional<RowRecord> analysed;
  // The analysis is asked for only when the ADC is on and the row has no codes of its own; &&
  // stops before the call otherwise. When it gives nothing, analysedRecord has already shown why,
  // so the handler just returns.
  if (rowsAdcOn() && !selected->adc && !(analysed = analysedRecord(*selected))) return;
  const std::optional<ChartInput> input = chartInput(analysed ? *analysed : *selected, records_->settings());
  if (!input) return;
  // One window serves all charts and is filled anew each time. It is a child of the dialog's
  // parent when there is one, which then also deletes it.
  if (!chartWindow_) chartWindow_ = new LevelChartWindow(parentWidget() ? parentWidget() : this);
  chartWindow_->saveFolder = saveFolder;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  chartWindow_->showChart(inputChart(*input));
  QApplication::restoreOverrideCursor();
  chartWindow_->show();
  chartWindow_->raise();
  chartWindow_->activateWindow();
}

void SuggestDialog::Command_Row_Thresholds_Click() {
  const RowRecord* selected = selectedRecord();
  if (!selected) return;
  // With the ADC on, the table holds the row's codes beside the volts (the row's ADC result, at its shunt).
  std::optional<RowRecord> analysed;
  if (rowsAdcOn() && !selected->adc && !(analysed = analysedRecord(*selected))) return;
  // An analysed record goes with rowsSettings_, under which adcAnalysis made it, a record of the
  // search with the settings kept in records_.
  const std::optional<ThresholdTableRow> row =
      analysed ? thresholdRow(*analysed, rowsSettings_) : thresholdRow(*selected, records_->settings());
  if (!row) return;
  saveThresholdTable(rowAction("Command_Row_Thresholds_Click"), {*row});
}

// The row with its ADC result, analysed at the first request and kept in analysed_ for the row's
// other outputs to share. A new search empties the cache, as the ranks then mean other rows. A
// failed analysis is shown and not kept, so the next request tries again.
std::optional<RowRecord> SuggestDialog::analysedRecord(const RowRecord& selected) {
  if (const auto known = analysed_.find(selected.row); known != analysed_.end()) return known->second;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const AdcAnalysis analysis = adcAnalysis(selected, rowsSettings_);
  QApplication::restoreOverrideCursor();
  if (const Failure* failure = std::get_if<Failure>(&analysis)) {
    showMessage(this, QString::fromStdString(failure->description), fromUtf8(wt::kSuggestTitle));
    return std::nullopt;
  }
  // Numbered by the row's rank among the suggestions.
  const RowRecord& record = std::get<RowRecord>(analysis);
  analysed_.emplace(record.row, record);
  return record;
}

void SuggestDialog::Command_Row_Firmware_Click() {
  const RowRecord* selected = selectedRecord();
  if (!selected || !rowsAdcOn()) return;
  const std::optional<RowRecord> record =
      selected->adc ? std::optional(*selected) : analysedRecord(*selected);
  if (!record) return;
  // Asked before the prefix and the saving, so that a row that cannot become a header is refused
  // without further questions.
  if (const std::optional<std::string> refusal = firmwareRefusal(*record->adc)) {
    showMessage(this, QString::fromStdString(*refusal), fromUtf8(wt::kSuggestTitle));
    return;
  }
  std::optional<FirmwareHeaderRow> row =
      firmwareRow(*record, selected->adc ? records_->settings() : rowsSettings_);
  if (!row) return;
  if (context_.firmwarePrefix) {
    // The callback gives either the prefix as a std::string or a message for the user as a
    // QString; the type held tells them apart.
    const std::variant<std::string, QString> prefix = context_.firmwarePrefix();
    if (const QString* message = std::get_if<QString>(&prefix)) {
      showMessage(this, *message, fromUtf8(wt::kSuggestTitle));
      return;
    }
    row->prefix = std::get<std::string>(prefix);
  }
  if (context_.firmwareBands) row->adc.firmwareBands = context_.firmwareBands();
  saveFirmwareHeader(rowAction("Command_Row_Firmware_Click"), *row);
}

// The design report of the selected row, in codes with the ADC on (from the analysis of that one row).
void SuggestDialog::Command_Row_Report_Click() {
  const RowRecord* selected = selectedRecord();
  if (!selected) return;
  std::optional<RowRecord> analysed;
  if (adcOn() && !selected->adc && !(analysed = analysedRecord(*selected))) return;
  saveDesignReport(rowAction("Command_Row_Report_Click"), [&] { return analysed ? *analysed : *selected; },
                   analysed ? context_.settings : records_->settings(), {});
}

RecordAction SuggestDialog::rowAction(const char* procedure) {
  return {this, saveFolder, procedure, fromUtf8(wt::kSuggestTitle)};
}

void SuggestDialog::Command_Row_Check_Click() {
  // The rank and not the table's row, which differs from the index in rows_ once the user sorts by
  // another column.
  const int row = selectedRank();
  if (running() || row < 0 || row >= static_cast<int>(rows_.size())) return;
  checkInMain({rows_[static_cast<size_t>(row)].values});
}

void SuggestDialog::Command_Check_All_Click() {
  if (running() || rows_.empty()) return;
  std::vector<std::vector<double>> rows;
  for (const SuggestedRow& row : rows_) rows.push_back(row.values);
  checkInMain(std::move(rows));
}

// The callers make sure that no search is running, since close() would then be ignored and the
// rows handed over with the dialog still open.
void SuggestDialog::checkInMain(std::vector<std::vector<double>> rows) {
  if (!context_.checkRows) return;
  if (context_.mainBusy && context_.mainBusy()) {
    showMessage(this, fromUtf8(wt::kSuggestMainBusy), fromUtf8(wt::kSuggestTitle));
    return;
  }
  // Copied because close() can run code outside the dialog that replaces context_ or deletes the
  // dialog; after it no member is used.
  const auto checkRows = context_.checkRows;
  // The check's lines are the main window's to show: the dialog makes way for it.
  close();
  checkRows(rows);
}

void SuggestDialog::Command_Cancel_Click() {
  // This only asks: the search goes on until it looks at cancel_, and finish() then brings the
  // controls back. The caption shows the user that the click was taken.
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
  // The rows go out in rank order, not in the order the user has sorted the table by. Only the
  // path is passed on, not which filter was chosen.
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
  // QDialog::closeEvent calls reject() for a visible dialog, and that ends in done(), so the
  // settings are saved on this way too.
  QDialog::closeEvent(event);
}

void SuggestDialog::reject() {
  // Escape calls reject() without a close event, so the check in closeEvent does not cover it.
  if (running()) {
    Command_Cancel_Click();
    return;
  }
  QDialog::reject();
}

void SuggestDialog::done(int result) {
  // Accepting, rejecting and closing a visible dialog all pass through done(), which makes this
  // the one place to save.
  saveSettings();
  QDialog::done(result);
}

}  // namespace tarvelin
