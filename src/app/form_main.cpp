// Form_Main: layout, start-up and shut-down, the check run's front end, cancel, close, copy, link and help.
#include "app/form_main.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>
#include <chrono>
#include <ctime>
#include <limits>

#include "app/adc_controls.h"
#include "app/keyboard_layout.h"
#include "app/last_run.h"
#include "app/program_files.h"
#include "app/result_lines_model.h"
#include "app/result_list_output.h"
#include "app/settings_fields.h"
#include "app/start_table.h"
#include "app/suggest_dialog.h"
#include "app/tolerance_controls.h"
#include "app/window_controls.h"
#include "app/window_habits.h"
#include "app/window_layout.h"
#include "app/window_settings.h"
#include "app/window_texts.h"
#include "common/texts.h"
#include "dialogs/common_dialog.h"
#include "dialogs/form_help.h"
#include "dialogs/message_box.h"
#include "run/run_settings.h"
#include "session/rows_workbook.h"
#include "session/run_outputs.h"
#include "session/settings.h"

// Resources live in the static window library; they must be registered by name from outside any namespace.
static void initWindowResources() {
  Q_INIT_RESOURCE(tarvelin);
}

namespace tarvelin {

namespace {

namespace wt = window_texts;

// The first client area in layout units, where the screen has room for it: the list, the settings frame
// and the two side columns, the run's progress bar below the status labels.
constexpr int kClientWidth = 16695;
constexpr int kClientHeight = 10290;
// The window's outer frame and title bar, before the window system tells them: what the first size leaves
// of the screen for them.
constexpr int kFrameAllowanceX = 16;
constexpr int kFrameAllowanceY = 40;
// The list keeps at least this many pixels of height.
constexpr int kListLowest = 120;
constexpr int kMargin = 8;
constexpr int kSpacing = 6;
constexpr int kUnloadIntervalMs = 500;
// Label_Process shows a new caption at most this often, so that captions stay readable and cheap.
constexpr int kCaptionIntervalMs = 50;
// Pending window events are processed at most this often: often enough for a prompt cancel.
constexpr int kEventIntervalMs = 10;
// New lines are shown, and the last one selected, at most this often during a run; and never more often than
// ten times the cost of showing them, so that the view's layout of a long list takes a tenth of the run.
constexpr int kListIntervalMs = 50;
// The progress bar appears only for runs that take longer than this.
constexpr int kProgressBarDelayMs = 500;
constexpr int kProgressBarSteps = 1000;

constexpr double kRowsPointSize = 12;
constexpr double kLinkPointSize = 9.6;

// Statement numbers of Command_Check_Click for its own failures.
constexpr int kStatementReadSettings = 9;

// The result list of a run, kept in List_Results' model; the views learn of new lines in batches.
class WindowResults : public ResultList {
 public:
  explicit WindowResults(ResultLinesModel& lines) : lines_(lines) {}
  void append(std::string_view line) override { lines_.append(line); }
  std::string last() const override {
    const int n = lines_.count();
    return n == 0 ? std::string() : std::string(lines_.line(n - 1));
  }
  bool lastIs(std::string_view line) const override {
    const int n = lines_.count();
    return n > 0 && lines_.line(n - 1) == line;
  }
  void removeLast() override { lines_.removeLast(); }
  int count() const override { return lines_.count(); }

 private:
  ResultLinesModel& lines_;
};

// Milliseconds of a clock that is cheap to read, for the sink that looks at the time twice a row: on Linux
// the coarse monotonic clock (a few milliseconds of resolution, read without asking the hardware).
qint64 cheapMilliseconds() {
#if defined(__linux__) && defined(CLOCK_MONOTONIC_COARSE)
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<qint64>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
#else
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
#endif
}

// Keeps the window responsive during a run that executes on the window's thread: pending events, the
// caption, the rows counter, the new lines with the last one selected, and the progress bar. It is called
// for every row, so each call reads the clock once and compares it with the times things are due.
class WindowProgress : public ProgressSink {
 public:
  WindowProgress(QLabel* process, QLabel* rows, QListView* list, ResultLinesModel& lines, QProgressBar* bar)
      : process_(process),
        rows_(rows),
        list_(list),
        lines_(lines),
        bar_(bar),
        separator_(regionalDecimalSeparator().toStdString()) {
    run_.start();
  }

  void report(const Progress& progress) override {
    const qint64 now = cheapMilliseconds();
    reportedAt_ = now;
    if (now >= captionDue_) {
      process_->setText(QString::fromStdString(progress.caption(separator_)));
      captionDue_ = now + kCaptionIntervalMs;
    }
    serve(now);
  }

  // A row committed by the engine's thread was reported just before it ended: that time serves again.
  void rowEnded(int rowsCompleted) override {
    rowsCompleted_ = rowsCompleted;
    const qint64 now = reportedAt_ != kNotReported ? reportedAt_ : cheapMilliseconds();
    reportedAt_ = kNotReported;
    serve(now);
  }

  void runShare(double share) override { share_ = share; }

  // Shows what the run left: every line, the rows counter; the bar goes.
  void finish() {
    showLines();
    bar_->hide();
  }

 private:
  void serve(qint64 now) {
    if (now >= listDue_) {
      QElapsedTimer cost;
      cost.start();
      showLines();
      QCoreApplication::processEvents();
      const qint64 after = cheapMilliseconds();
      eventsDue_ = after + kEventIntervalMs;
      listDue_ = after + std::max<qint64>(kListIntervalMs, 10 * cost.elapsed());
      return;
    }
    if (now >= eventsDue_) {
      QCoreApplication::processEvents();
      eventsDue_ = cheapMilliseconds() + kEventIntervalMs;
    }
  }

  void showLines() {
    if (rowsCompleted_ != rowsShown_) {
      rows_->setText(QString::number(rowsCompleted_));
      rowsShown_ = rowsCompleted_;
    }
    const int before = lines_.rowCount();
    lines_.publish();
    const int n = lines_.rowCount();
    if (n > 0 && n != before) {
      list_->setCurrentIndex(lines_.index(n - 1));
      list_->scrollToBottom();
    }
    if (share_ >= 0 && run_.elapsed() >= kProgressBarDelayMs) {
      bar_->setValue(static_cast<int>(share_ * kProgressBarSteps));
      bar_->show();
    }
  }

  QLabel* process_;
  QLabel* rows_;
  QListView* list_;
  ResultLinesModel& lines_;
  QProgressBar* bar_;
  std::string separator_;
  QElapsedTimer run_;
  // When the caption, the pending events and the new lines are next due (cheapMilliseconds); all at once.
  qint64 captionDue_ = std::numeric_limits<qint64>::min();
  qint64 eventsDue_ = std::numeric_limits<qint64>::min();
  qint64 listDue_ = std::numeric_limits<qint64>::min();
  static constexpr qint64 kNotReported = std::numeric_limits<qint64>::min();
  qint64 reportedAt_ = kNotReported;  // the time of the last report in the row, if any
  int rowsCompleted_ = -1;
  int rowsShown_ = -1;
  double share_ = -1;
};

// Keeps a button as enabled as another: the search button follows the check button through a run.
class EnabledMirror : public QObject {
 public:
  EnabledMirror(QWidget* source, QWidget* target) : QObject(target), target_(target) {
    source->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::EnabledChange)
      target_->setEnabled(static_cast<QWidget*>(watched)->isEnabled());
    return false;
  }

 private:
  QWidget* target_;
};

}  // namespace

Form_Main::Form_Main(const QString& programFolder) : QWidget(nullptr), programFolder_(programFolder) {
  initWindowResources();
  setObjectName(QStringLiteral("Form_Main"));
  createControls();
  createToleranceControls();
  createSuggestCommand();
  createListCommands();
  arrangeControls();
  connectControls();
  listControls();
  addHabits();
  useBuiltInEngine();
  Form_Load();
  noteUnrestoredAtStart(settingsScope());
  fitBelowRestoredPosition();
}

// The objects that watch the controls' events and signals go first: the controls send events while they are
// destroyed, after this window's own members are gone.
Form_Main::~Form_Main() {
  delete habits_;
  delete adc_;
  adc_ = nullptr;
  delete tolerance_;
  tolerance_ = nullptr;
}

void Form_Main::createControls() {
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  setWindowIcon(QIcon(QStringLiteral(":/tarvelin/icons/tarvelin.png")));
  setFont(windowFont(kNormalPointSize, false));

  const QFont normal = windowFont(kNormalPointSize, false);
  const QFont bold = windowFont(kBoldPointSize, true);

  Timer_Unload = new QTimer(this);
  Timer_Unload->setObjectName(QStringLiteral("Timer_Unload"));
  Timer_Unload->setInterval(kUnloadIntervalMs);

  Command_Copy = place(new WrapButton(fromUtf8(wt::kCommandCopy), this), "Command_Copy",
                       layoutRect(3720, 120, 1815, 495), bold);

  Frame_Settings = place(new QGroupBox(fromUtf8(wt::kFrameSettings), this), "Frame_Settings",
                         layoutRect(120, 6720, 9012, 2175), bold);
  QWidget* frame = Frame_Settings;

  Check_Good_Results_Only = place(new WrapCheckBox(fromUtf8(wt::kCheckGoodResultsOnly), frame),
                                  "Check_Good_Results_Only", layoutRect(120, 1680, 3192, 375), normal);
  Text_Shunt_Accuracy_Needed = place(new QLineEdit(QStringLiteral("3"), frame), "Text_Shunt_Accuracy_Needed",
                                     layoutRect(3720, 480, 5172, 288), normal);
  Text_Voltage_Needed = place(new QLineEdit(QStringLiteral("5"), frame), "Text_Voltage_Needed",
                              layoutRect(3720, 1680, 5175, 288), normal);
  Text_Accuracy_Needed = place(new QLineEdit(QStringLiteral("3"), frame), "Text_Accuracy_Needed",
                               layoutRect(3720, 1080, 5175, 288), normal);
  Option_Calculate_Accuracy_Voltage =
      place(new WrapRadioButton(fromUtf8(wt::kOptionCalculateAccuracyVoltage), frame),
            "Option_Calculate_Accuracy_Voltage", layoutRect(120, 480, 3492, 612), normal);
  Option_Check_Matrix = place(new WrapRadioButton(fromUtf8(wt::kOptionCheckMatrix), frame),
                              "Option_Check_Matrix", layoutRect(120, 240, 3492, 255), normal);
  Check_Clear_Listbox_Results =
      place(new WrapCheckBox(fromUtf8(wt::kCheckClearListboxResults), frame), "Check_Clear_Listbox_Results",
            layoutRect(120, 1440, 3192, 252), normal);
  Check_Clear_Listbox_Results->setChecked(true);
  Check_Use_R_Measurement = place(new WrapCheckBox(fromUtf8(wt::kCheckUseRMeasurement), frame),
                                  "Check_Use_R_Measurement", layoutRect(120, 1200, 1932, 252), normal);
  Check_Use_R_Measurement->setEnabled(false);
  Label_Shunt_Accuracy_Needed = place(new QLabel(fromUtf8(wt::kLabelShuntAccuracyNeeded), frame),
                                      "Label_Shunt_Accuracy_Needed", layoutRect(3720, 240, 5175, 255), bold);
  Label_Voltage_D_Needed = place(new QLabel(fromUtf8(wt::kLabelVoltageNeeded), frame),
                                 "Label_Voltage_D_Needed", layoutRect(3720, 1440, 5175, 255), bold);
  Label_Accuracy_U_Needed = place(new QLabel(fromUtf8(wt::kLabelAccuracyNeeded), frame),
                                  "Label_Accuracy_U_Needed", layoutRect(3720, 840, 5175, 255), bold);

  Command_Cancel = place(new WrapButton(fromUtf8(wt::kCommandCancel), this), "Command_Cancel",
                         layoutRect(1920, 120, 1695, 492), bold);
  Command_Cancel->setEnabled(false);

  List_Results = place(new QListView(this), "List_Results", layoutRect(120, 960, 9015, 5040), normal);
  resultLines_ = new ResultLinesModel(List_Results);
  resultLines_->setFont(normal);
  List_Results->setModel(resultLines_);
  List_Results->setUniformItemSizes(true);
  List_Results->setTextElideMode(Qt::ElideNone);
  List_Results->setWordWrap(false);
  List_Results->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  List_Results->setEditTriggers(QAbstractItemView::NoEditTriggers);
  List_Results->setSelectionMode(QAbstractItemView::SingleSelection);

  Picture_Print = place(new QWidget(this), "Picture_Print", layoutRect(3120, 0, 480, 225), QFont());
  Picture_Print->setVisible(false);

  Command_Help = place(new WrapButton(fromUtf8(wt::kCommandHelp), this), "Command_Help",
                       layoutRect(7440, 120, 1695, 492), normal);

  Command_Check = place(new WrapButton(fromUtf8(wt::kCommandCheck), this), "Command_Check",
                        layoutRect(120, 120, 1695, 492), bold);

  Label_Process = place(new QLabel(this), "Label_Process", layoutRect(120, 9240, 6975, 705), normal);
  Label_Process->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Label_Process->setAlignment(Qt::AlignCenter);
  Label_Process->setWordWrap(true);

  Label_Rows = place(new QLabel(fromUtf8(wt::kLabelRowsInitial), this), "Label_Rows",
                     layoutRect(7200, 9600, 1900, 345), windowFont(kRowsPointSize, false));
  Label_Rows->setFrameStyle(QFrame::Panel | QFrame::Sunken);

  Label_Label_Process = place(new QLabel(fromUtf8(wt::kLabelLabelProcess), this), "Label_Label_Process",
                              layoutRect(2760, 9000, 1815, 255), bold);
  Label_Label_Rows = place(new QLabel(fromUtf8(wt::kLabelLabelRows), this), "Label_Label_Rows",
                           layoutRect(7200, 9360, 1812, 252), bold);
  Label_Results = place(new QLabel(fromUtf8(wt::kLabelResults), this), "Label_Results",
                        layoutRect(120, 720, 1815, 255), bold);

  Label_URL = place(new ClickLabel(fromUtf8(TARVELIN_SITE_CAPTION), this), "Label_URL",
                    layoutRect(7200, 720, 1935, 255), windowFont(kLinkPointSize, true));
  Label_URL->setCursor(Qt::PointingHandCursor);
  Label_URL->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  {
    // The site caption is a build setting: a longer one grows to the left, keeping the right edge.
    QRect box = Label_URL->geometry();
    int needed = Label_URL->sizeHint().width();
    if (needed > box.width()) Label_URL->setGeometry(box.adjusted(box.width() - needed, 0, 0, 0));
  }
  {
    QPalette palette = Label_URL->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Link));
    Label_URL->setPalette(palette);
  }

  Progress_Run = place(new QProgressBar(this), "Progress_Run", layoutRect(120, 10020, 9015, 195), normal);
  Progress_Run->setRange(0, kProgressBarSteps);
  Progress_Run->setTextVisible(false);
  Progress_Run->hide();
}

// The tolerance column right of the settings frame; its option joins the window's two mode options.
void Form_Main::createToleranceControls() {
  lastRun_ = std::make_unique<LastRun>(*List_Results);
  tolerance_ = new ToleranceControls(*this, *List_Results, *lastRun_, *Text_Voltage_Needed,
                                     *Text_Accuracy_Needed, [this] { return commonDialog().InitDir; });
  // One group of three mode options, though the third stands in a frame of its own.
  auto* modes = new QButtonGroup(this);
  modes->addButton(Option_Check_Matrix);
  modes->addButton(Option_Calculate_Accuracy_Voltage);
  modes->addButton(tolerance_->modeOption());
  adc_ = new AdcControls(*this, *tolerance_, *lastRun_, [this] { return commonDialog().InitDir; });
}

void Form_Main::createSuggestCommand() {
  Command_Suggest = place(new WrapButton(fromUtf8(wt::kCommandSuggest), this), "Command_Suggest",
                          layoutRect(5640, 120, 1695, 492), Command_Check->font());
  new EnabledMirror(Command_Check, Command_Suggest);
}

void Form_Main::createListCommands() {
  Command_Save_Results =
      place(new WrapButton(fromUtf8(wt::kCommandSaveResults), this), "Command_Save_Results",
            layoutRect(0, 120, 1695, 492), windowFont(kNormalPointSize, false));
  Command_Print_Results =
      place(new WrapButton(fromUtf8(wt::kCommandPrintResults), this), "Command_Print_Results",
            layoutRect(0, 120, 1695, 492), windowFont(kNormalPointSize, false));
  // They act on the list, as the copy does, and so are usable when it is.
  new EnabledMirror(Command_Copy, Command_Save_Results);
  new EnabledMirror(Command_Copy, Command_Print_Results);
}

void Form_Main::arrangeControls() {
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(kSpacing);
  for (QPushButton* button : {Command_Check, Command_Cancel, Command_Copy, Command_Save_Results,
                              Command_Print_Results, Command_Suggest, Command_Help}) {
    button->setFixedSize(button->size());
    buttons->addWidget(button);
  }
  buttons->addStretch();

  auto* listHead = new QHBoxLayout;
  listHead->addWidget(Label_Results);
  listHead->addStretch();
  listHead->addWidget(Label_URL);
  Label_Results->setMinimumWidth(Label_Results->width());
  Label_URL->setMinimumWidth(Label_URL->width());
  Frame_Settings->setFixedSize(Frame_Settings->size());
  List_Results->setMinimumSize(Frame_Settings->width(), kListLowest);

  // Under the list, the current operation grows with the window; the rows counter keeps its size at the
  // right.
  auto* status = new QGridLayout;
  status->setHorizontalSpacing(kMargin);
  status->setVerticalSpacing(0);
  status->addWidget(Label_Label_Process, 0, 0, Qt::AlignHCenter);
  status->addWidget(Label_Process, 1, 0, 2, 1);
  status->addWidget(Label_Label_Rows, 1, 1);
  status->addWidget(Label_Rows, 2, 1);
  status->setColumnStretch(0, 1);
  Label_Process->setMinimumHeight(Label_Process->height());
  Label_Rows->setFixedSize(Label_Rows->size());
  Label_Label_Rows->setFixedWidth(Label_Rows->width());
  Progress_Run->setFixedHeight(Progress_Run->height());

  auto* left = new QVBoxLayout;
  left->setSpacing(kSpacing);
  left->addLayout(listHead);
  left->addWidget(List_Results, 1);
  left->addWidget(Frame_Settings);
  left->addLayout(status);
  left->addWidget(Progress_Run);

  // The side panes take the whole height beside them.
  panes_ = new SidePanes({tolerance_->header(), adc_->header()}, {tolerance_->frame(), adc_->pane()}, this);
  auto* body = new QHBoxLayout;
  body->setSpacing(kMargin);
  body->addLayout(left, 1);
  body->addWidget(panes_);

  auto* layout = new QVBoxLayout(this);
  // Sizes follow the window: the layout does not hold it to the side-by-side panes' width.
  layout->setSizeConstraint(QLayout::SetNoConstraint);
  layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  layout->setSpacing(kSpacing);
  layout->addLayout(buttons);
  layout->addLayout(body, 1);

  const int rowOfButtons = buttons->sizeHint().width();
  auto widthFor = [&](bool sideBySide) {
    return 2 * kMargin +
           std::max(rowOfButtons, Frame_Settings->width() + kMargin + panes_->widthFor(sideBySide));
  };
  sideBySideWidth_ = widthFor(true);
  // The list, the settings frame, the status and the buttons of both columns in view; the frames scroll.
  const int lowestHeight = 2 * kMargin + 5 * kSpacing + Command_Check->height() + Label_Results->height() +
                           kListLowest + Frame_Settings->height() + Label_Label_Process->height() +
                           Label_Process->height() + Progress_Run->height();
  setMinimumSize(widthFor(false), lowestHeight);

  QSize first(std::max(layoutToPixelsX(kClientWidth), sideBySideWidth_), layoutToPixelsY(kClientHeight));
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect room = screen->availableGeometry();
    first = first.boundedTo(QSize(room.width() - kFrameAllowanceX, room.height() - kFrameAllowanceY));
  }
  resize(first.expandedTo(minimumSize()));
  panes_->setSideBySide(width() >= sideBySideWidth_);
}

// The stored position is taken as it is; from there the first size is cut to what the screen holds right and
// below of it, no smaller than the window's smallest.
void Form_Main::fitBelowRestoredPosition() {
  QScreen* screen = QGuiApplication::screenAt(pos());
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect room = screen->availableGeometry();
  const QSize held(room.right() + 1 - x() - kFrameAllowanceX, room.bottom() + 1 - y() - kFrameAllowanceY);
  resize(size().boundedTo(held).expandedTo(minimumSize()));
}

void Form_Main::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (panes_) panes_->setSideBySide(width() >= sideBySideWidth_);
}

void Form_Main::connectControls() {
  connect(Timer_Unload, &QTimer::timeout, this, &Form_Main::Timer_Unload_Timer);
  connect(Command_Copy, &QPushButton::clicked, this, &Form_Main::Command_Copy_Click);
  connect(Command_Save_Results, &QPushButton::clicked, this, &Form_Main::Command_Save_Results_Click);
  connect(Command_Print_Results, &QPushButton::clicked, this, &Form_Main::Command_Print_Results_Click);
  connect(Command_Cancel, &QPushButton::clicked, this, &Form_Main::Command_Cancel_Click);
  connect(Command_Help, &QPushButton::clicked, this, &Form_Main::Command_Help_Click);
  connect(Command_Check, &QPushButton::clicked, this, &Form_Main::Command_Check_Click);
  connect(Label_URL, &ClickLabel::clicked, this, &Form_Main::Label_URL_Click);
  connect(Option_Check_Matrix, &QRadioButton::toggled, this, [this](bool on) {
    if (on) Option_Check_Matrix_Click();
  });
  connect(Option_Calculate_Accuracy_Voltage, &QRadioButton::toggled, this, [this](bool on) {
    if (on) Option_Calculate_Accuracy_Voltage_Click();
  });
  for (QLineEdit* field : {Text_Shunt_Accuracy_Needed, Text_Voltage_Needed, Text_Accuracy_Needed})
    field->installEventFilter(this);
  connect(tolerance_, &ToleranceControls::modeChosen, this, &Form_Main::Option_Calculate_Tolerances_Click);
  connect(Command_Suggest, &QPushButton::clicked, this, &Form_Main::Command_Suggest_Click);
}

// The controls the settings file keeps, in the order of its entries.
void Form_Main::listControls() {
  controls_ = {
      {QStringLiteral("Timer_Unload"), Timer_Unload, ControlKind::kTimer},
      {QStringLiteral("Command_Copy"), Command_Copy, ControlKind::kButton},
      {QStringLiteral("Frame_Settings"), Frame_Settings, ControlKind::kFrame},
      {QStringLiteral("Check_Good_Results_Only"), Check_Good_Results_Only, ControlKind::kCheckBox},
      {QStringLiteral("Text_Shunt_Accuracy_Needed"), Text_Shunt_Accuracy_Needed, ControlKind::kTextBox},
      {QStringLiteral("Text_Voltage_Needed"), Text_Voltage_Needed, ControlKind::kTextBox},
      {QStringLiteral("Text_Accuracy_Needed"), Text_Accuracy_Needed, ControlKind::kTextBox},
      {QStringLiteral("Option_Calculate_Accuracy_Voltage"), Option_Calculate_Accuracy_Voltage,
       ControlKind::kOptionButton},
      {QStringLiteral("Option_Check_Matrix"), Option_Check_Matrix, ControlKind::kOptionButton},
      {QStringLiteral("Check_Clear_Listbox_Results"), Check_Clear_Listbox_Results, ControlKind::kCheckBox},
      {QStringLiteral("Check_Use_R_Measurement"), Check_Use_R_Measurement, ControlKind::kCheckBox},
      {QStringLiteral("Label_Shunt_Accuracy_Needed"), Label_Shunt_Accuracy_Needed, ControlKind::kLabel},
      {QStringLiteral("Label_Voltage_D_Needed"), Label_Voltage_D_Needed, ControlKind::kLabel},
      {QStringLiteral("Label_Accuracy_U_Needed"), Label_Accuracy_U_Needed, ControlKind::kLabel},
      {QStringLiteral("Command_Cancel"), Command_Cancel, ControlKind::kButton},
      {QStringLiteral("List_Results"), List_Results, ControlKind::kListBox},
      {QStringLiteral("Picture_Print"), Picture_Print, ControlKind::kPicture},
      {QStringLiteral("Command_Help"), Command_Help, ControlKind::kButton},
      {QStringLiteral("Command_Check"), Command_Check, ControlKind::kButton},
      {QStringLiteral("Label_Process"), Label_Process, ControlKind::kLabel},
      {QStringLiteral("Label_Rows"), Label_Rows, ControlKind::kLabel},
      {QStringLiteral("Label_Label_Process"), Label_Label_Process, ControlKind::kLabel},
      {QStringLiteral("Label_Label_Rows"), Label_Label_Rows, ControlKind::kLabel},
      {QStringLiteral("Label_Results"), Label_Results, ControlKind::kLabel},
      {QStringLiteral("Label_URL"), Label_URL, ControlKind::kLabel},
  };
  for (const WindowControl& control : tolerance_->controls()) controls_.push_back(control);
  for (const WindowControl& control : adc_->controls()) controls_.push_back(control);
  controls_.push_back({QStringLiteral("Command_Save_Results"), Command_Save_Results, ControlKind::kButton});
  controls_.push_back({QStringLiteral("Command_Print_Results"), Command_Print_Results, ControlKind::kButton});
  for (const WindowControl& control : tolerance_->pathControls()) controls_.push_back(control);
}

void Form_Main::addHabits() {
  // The buttons left to right, the list, the settings frame column by column, top to bottom, then the
  // tolerance frame beside it.
  std::vector<QWidget*> order{Command_Check,         Command_Cancel,  Command_Copy, Command_Save_Results,
                              Command_Print_Results, Command_Suggest, Command_Help};
  for (QWidget* stop : tolerance_->buttonTabStops()) order.push_back(stop);
  for (QWidget* stop : adc_->buttonTabStops()) order.push_back(stop);
  for (QWidget* stop : std::initializer_list<QWidget*>{
           List_Results, Option_Check_Matrix, Option_Calculate_Accuracy_Voltage, Check_Use_R_Measurement,
           Check_Clear_Listbox_Results, Check_Good_Results_Only, Text_Shunt_Accuracy_Needed,
           Text_Accuracy_Needed, Text_Voltage_Needed})
    order.push_back(stop);
  for (QWidget* stop : tolerance_->frameTabStops()) order.push_back(stop);
  for (QWidget* stop : adc_->frameTabStops()) order.push_back(stop);
  habits_ =
      addWindowHabits({*this,
                       Command_Check,
                       Command_Copy,
                       Command_Help,
                       List_Results,
                       {Option_Check_Matrix, Option_Calculate_Accuracy_Voltage, tolerance_->modeOption()},
                       std::move(order),
                       [this](const QString& path) { checkTable(path); }});
}

void Form_Main::useBuiltInEngine() {
  engine_ = [](const std::string& path, const RunSettings& settings, ResultList& results,
               ProgressSink& progress, const std::atomic<bool>& cancel, const RecordOutputs& outputs) {
    return runCheckFile(path, settings, results, progress, cancel, outputs);
  };
}

Class_Module_CommonDialog& Form_Main::commonDialog() {
  if (!dialog_) dialog_ = std::make_unique<Class_Module_CommonDialog>();
  return *dialog_;
}

SettingsScope Form_Main::settingsScope() {
  return {*this, controls_, settingsSource_, settingsPath_, commonDialog().InitDir, unrestoredSettings_};
}

void Form_Main::vSettings(int direction) {
  tarvelin::vSettings(settingsScope(), direction);
}

void Form_Main::checkTableAtStart(const QString& path) {
  tarvelin::checkTableAtStart(
      *this, *Command_Check, [this](const QString& table) { checkTable(table); }, path);
}

bool Form_Main::runInProgress() const {
  return Command_Cancel->isEnabled();
}

void Form_Main::Form_Load() {
  commonDialog().InitDir = programFolder_;
  const SettingsLocation settings = settingsLocation(programFolder_);
  settingsPath_ = settings.writePath;
  settingsSource_ = settings.readPath;
  firstStart_ = settings.firstStart;
  vSettings(kRestore);

  const QString helpPath = helpFilePath(programFolder_);
  QFileInfo help(helpPath);
  if (!help.isFile() || !help.isReadable()) {
    Failure failure = makeFailure(FailureKind::kFile, wt::kFileNotFound, 4);
    failure.number = 53;
    showFailure(this, "Form_Load", failure);
    return;
  }
  helpText_ = loadHelpText(helpPath);
  setWindowTitle(fromUtf8(texts::kProductName));
  if (!Option_Check_Matrix->isChecked() && !Option_Calculate_Accuracy_Voltage->isChecked() &&
      !tolerance_->modeSelected())
    Option_Check_Matrix->setChecked(true);
}

void Form_Main::Form_Activate() {
  if (!applicationProbe()) {
    showMessage(this, fromUtf8(wt::kNoApplication));
    close();
    return;
  }
  if (firstStart_ && !firstStartHelpShown_) {
    Command_Help_Click();
    firstStartHelpShown_ = true;
  }
}

void Form_Main::Form_Unload() {
  vSettings(kSave);
  // The table reader is reset at exit; one that cannot start is reported as at the probe.
  if (!applicationProbe()) {
    showFailure(this, "Form_Unload", makeFailure(FailureKind::kNoApplication, 2));
    return;
  }
  dialog_.reset();
}

bool Form_Main::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) {
    // Activation counts when the window is first shown and when it takes over from another window of the
    // program (the help window), not when the user returns from another program or closes a message box.
    bool activate = !activatedOnce_ || otherWindowWasActive_;
    activatedOnce_ = true;
    otherWindowWasActive_ = false;
    bool handled = QWidget::event(event);
    if (activate) Form_Activate();
    return handled;
  }
  if (event->type() == QEvent::WindowDeactivate) {
    QWidget* next = QApplication::activeWindow();
    if (next && next != this && !next->isModal() && next->windowModality() == Qt::NonModal)
      otherWindowWasActive_ = true;
    // The help window may become active only after this window lost the activation.
    QTimer::singleShot(0, this, [this] {
      QWidget* active = QApplication::activeWindow();
      if (active && active != this && !active->isModal() && active->windowModality() == Qt::NonModal)
        otherWindowWasActive_ = true;
    });
  }
  return QWidget::event(event);
}

bool Form_Main::eventFilter(QObject* watched, QEvent* event) {
  if (leavesField(event)) {
    if (watched == Text_Accuracy_Needed) Text_Accuracy_Needed_LostFocus();
    if (watched == Text_Shunt_Accuracy_Needed) Text_Shunt_Accuracy_Needed_LostFocus();
    if (watched == Text_Voltage_Needed) Text_Voltage_Needed_LostFocus();
  }
  return QWidget::eventFilter(watched, event);
}

void Form_Main::closeEvent(QCloseEvent* event) {
  // While the help window is open this window is disabled and cannot be closed before it.
  if (!isEnabled()) {
    event->ignore();
    return;
  }
  if (runInProgress()) {
    event->ignore();
    cancel_ = true;
    Timer_Unload->start();
    return;
  }
  Timer_Unload->stop();
  if (suggestDialog_ && suggestDialog_->isVisible()) suggestDialog_->saveSettings();
  Form_Unload();
  event->accept();
}

void Form_Main::Timer_Unload_Timer() {
  if (!runInProgress()) close();
}

void Form_Main::Command_Cancel_Click() {
  cancel_ = true;
  Command_Cancel->setText(fromUtf8(wt::kCommandCancelling));
}

void Form_Main::setRunningControls() {
  Frame_Settings->setEnabled(false);
  adc_->setRunning(true);
  Command_Check->setEnabled(false);
  Command_Help->setEnabled(false);
  Command_Cancel->setEnabled(true);
  Command_Copy->setEnabled(false);
  List_Results->setEnabled(false);
  Command_Cancel->setFocus();
}

void Form_Main::endOfRun() {
  Label_Process->setText(fromUtf8(cancel_ ? texts::kStatusCancelled : texts::kStatusFinished));
  Command_Cancel->setText(fromUtf8(wt::kCommandCancel));
  Frame_Settings->setEnabled(true);
  Command_Check->setEnabled(true);
  Command_Help->setEnabled(true);
  Command_Cancel->setEnabled(false);
  Command_Copy->setEnabled(true);
  List_Results->setEnabled(true);
  List_Results->setFocus();
  resultLines_->publish();
  if (resultLines_->count() > 0) {
    List_Results->setCurrentIndex(resultLines_->index(0));
    List_Results->scrollToTop();
  }
}

void Form_Main::failurePath(const Failure& failure) {
  if (failure.kind == FailureKind::kMemory) {
    showMessage(this, fromUtf8(texts::kMemoryMessage), fromUtf8(texts::kMemoryTitle), MessageIcon::kError);
  } else if (failure.kind != FailureKind::kNoApplication) {
    showFailure(this, texts::kRunProcedure, failure);
  }
  Frame_Settings->setEnabled(true);
  Command_Check->setEnabled(true);
  Command_Help->setEnabled(true);
  Command_Cancel->setEnabled(false);
  tolerance_->runEnded();
  adc_->setRunning(false);
}

FieldNames Form_Main::fieldNames() const {
  FieldNames names = tolerance_->fieldNames();
  adc_->nameFields(names);
  return names;
}

// The tolerance fields are not corrected: a run of the tolerance mode starts only when they hold valid
// values, else the user is told which field and what range before any file is asked for.
bool Form_Main::toleranceFieldsReady() {
  return !tolerance_->modeSelected() || (tolerance_->checkFields(this) && adc_->checkFields(this));
}

void Form_Main::Command_Check_Click() {
  if (searchRunning()) return;
  cancel_ = false;
  if (!toleranceFieldsReady()) return;
  Class_Module_CommonDialog& dialog = commonDialog();
  dialog.FileName.clear();
  dialog.DialogTitle = fromUtf8(wt::kOpenTitle);
  dialog.Filter = fromUtf8(wt::kOpenFilter);
  if (dialog.ShowOpen(this) != 0) return;
  checkTable(dialog.FileName);
}

void Form_Main::startResults() {
  if (Check_Clear_Listbox_Results->checkState() == Qt::Checked)
    resultLines_->clear();
  else if (resultLines_->count() > 0)
    resultLines_->append(std::string(texts::kSeparatorLength, '_'));
}

void Form_Main::checkTable(const QString& path) {
  if (searchRunning() || !toleranceFieldsReady()) return;
  commonDialog().InitDir = QFileInfo(path).path();
  runRows(path, [&](const RunSettings& settings, ResultList& results, ProgressSink& progress,
                    const RecordOutputs& outputs) {
    return engine_(path.toStdString(), settings, results, progress, cancel_, outputs);
  });
}

void Form_Main::checkRows(const std::vector<std::vector<double>>& rows) {
  if (runInProgress() || !Command_Check->isEnabled()) return;
  cancel_ = false;
  if (!toleranceFieldsReady()) return;
  const RowsWorkbook book(rows);
  runRows({}, [&](const RunSettings& settings, ResultList& results, ProgressSink& progress,
                  const RecordOutputs& outputs) {
    return runCheck(book, settings, results, progress, cancel_, outputs);
  });
}

void Form_Main::runRows(const QString& file,
                        const std::function<RunOutcome(const RunSettings&, ResultList&, ProgressSink&,
                                                       const RecordOutputs&)>& run) {
  setRunningControls();
  startResults();
  resultLines_->publish();
  Label_Rows->setText(QStringLiteral("0"));
  lastRun_->clear();
  tolerance_->runStarting();

  // The numeric fields as their correction left them, resolved as the checker's options are; a field that
  // holds no number ends the run as a type mismatch (the tolerance fields were checked above).
  EnteredSettings entered;
  std::optional<double> shunt = regionalValue(Text_Shunt_Accuracy_Needed->text());
  std::optional<double> analyser = regionalValue(Text_Accuracy_Needed->text());
  std::optional<double> voltage = regionalValue(Text_Voltage_Needed->text());
  if (!shunt || !analyser || !voltage) {
    failurePath(makeFailure(FailureKind::kTypeMismatch, kStatementReadSettings));
    return;
  }
  entered.shuntAccuracy = *shunt;
  entered.analyserAccuracy = *analyser;
  entered.supplyVoltage = *voltage;
  entered.shuntFlag = Check_Use_R_Measurement->checkState() != Qt::Unchecked;  // ticked or greyed
  entered.mode = Option_Check_Matrix->isChecked() ? Mode::kCheckRows : Mode::kAccuracy;
  entered.goodResultsOnly = Check_Good_Results_Only->checkState() == Qt::Checked;
  entered.decimalSeparator = regionalDecimalSeparator().toStdString();
  tolerance_->enterMode(entered);
  adc_->enter(entered);
  const Resolution resolution = resolveSettings(entered, fieldNames());
  if (std::holds_alternative<SettingsProblem>(resolution)) {
    failurePath(makeFailure(FailureKind::kTypeMismatch, kStatementReadSettings));
    return;
  }
  const RunSettings settings = std::get<RunSettings>(resolution);

  WindowResults results(*resultLines_);
  WindowProgress progress(Label_Process, Label_Rows, List_Results, *resultLines_, Progress_Run);
  // A tolerance run keeps its records for the threshold table, the chart, the header and the report.
  WantedOutputs wanted;
  wanted.records = settings.mode == Mode::kTolerance;
  RunOutputs outputs(settings, std::move(wanted));
  // The engine turns every failure of the run into its outcome.
  RunKept kept = outputs.kept(run(settings, results, progress, outputs.sinks()));
  const RunOutcome& outcome = kept.outcome;
  progress.finish();

  switch (outcome.kind) {
    case RunOutcome::Kind::kFailed:
      failurePath(outcome.failure);
      return;
    case RunOutcome::Kind::kBadCell:
      showMessage(this, QString::fromStdString(badCellMessage(outcome.bad)));
      break;
    case RunOutcome::Kind::kFinished:
    case RunOutcome::Kind::kCancelled:
      break;
  }
  endOfRun();
  lastRun_->set(std::move(kept.records), file);
  tolerance_->runEnded();
  adc_->setRunning(false);
}

void Form_Main::Command_Copy_Click() {
  std::optional<uint32_t> layout = currentKeyboardLayout();
  if (layout && *layout != kRussianLayout) activateKeyboardLayout(kRussianLayout);
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  resultLines_->publish();
  // The text goes as the UTF-8 bytes a text copy would give out, made once: a million lines cost no more
  // than their bytes, and no copy of the text in UTF-16 is made before somebody pastes it.
  auto* text = new QMimeData;
  text->setData(QStringLiteral("text/plain"), resultLines_->joined('\r'));
  clipboard->setMimeData(text);
  List_Results->setFocus();
  if (layout) activateKeyboardLayout(*layout);
}

void Form_Main::Command_Save_Results_Click() {
  resultLines_->publish();
  saveResultLines(this, *resultLines_, commonDialog().InitDir);
}

void Form_Main::Command_Print_Results_Click() {
  resultLines_->publish();
  printResultLines(commonDialog(), *resultLines_);
}

void Form_Main::Command_Help_Click() {
  setEnabled(false);
  showHelpWindow(this, helpText_, commonDialog());
}

void Form_Main::Label_URL_Click() {
  QDesktopServices::openUrl(QUrl(fromUtf8(TARVELIN_SITE_URL)));
}

void Form_Main::Option_Check_Matrix_Click() {
  Check_Use_R_Measurement->setChecked(false);
  Text_Shunt_Accuracy_Needed->setEnabled(false);
  Text_Accuracy_Needed->setEnabled(false);
  Text_Voltage_Needed->setEnabled(false);
  Check_Good_Results_Only->setEnabled(false);
}

void Form_Main::Option_Calculate_Accuracy_Voltage_Click() {
  Check_Use_R_Measurement->setChecked(true);
  Text_Shunt_Accuracy_Needed->setEnabled(true);
  Text_Accuracy_Needed->setEnabled(true);
  Text_Voltage_Needed->setEnabled(true);
  Check_Good_Results_Only->setEnabled(true);
}

void Form_Main::Option_Calculate_Tolerances_Click() {
  Check_Use_R_Measurement->setChecked(true);
  Text_Shunt_Accuracy_Needed->setEnabled(false);
  Text_Accuracy_Needed->setEnabled(true);
  Text_Voltage_Needed->setEnabled(true);
  Check_Good_Results_Only->setEnabled(true);
}

void Form_Main::Command_Suggest_Click() {
  // The window's tolerances, supply voltage and analyser accuracy, as a tolerance run would take them: a
  // tolerance field that holds no valid value is named and nothing opens; the voltage and the analyser
  // accuracy keep their defaults when they hold no number.
  if (!tolerance_->checkFields(this) || !adc_->checkFields(this)) return;
  EnteredSettings entered;
  entered.mode = Mode::kTolerance;
  entered.supplyVoltage = regionalValue(Text_Voltage_Needed->text()).value_or(entered.supplyVoltage);
  entered.analyserAccuracy = regionalValue(Text_Accuracy_Needed->text()).value_or(entered.analyserAccuracy);
  entered.decimalSeparator = regionalDecimalSeparator().toStdString();
  entered.tolerance = tolerance_->entered();
  adc_->enter(entered);
  const Resolution resolution = resolveSettings(entered, fieldNames());
  // Against the default voltage that stands for one that is no number, the analyser error may not do.
  if (const SettingsProblem* problem = std::get_if<SettingsProblem>(&resolution)) {
    showMessage(this, QString::fromStdString(problem->message));
    return;
  }
  RunSettings settings = std::get<RunSettings>(resolution);
  // The search takes the tolerances and the ADC and chooses every row's shunt; the yield is a run's.
  settings.tolerance.fixedShunt.reset();
  settings.yield.reset();
  SuggestContext context;
  context.settings = settings;
  context.settingsReadPath = settingsSource_;
  context.settingsWritePath = settingsPath_;
  context.openDialog = &commonDialog();
  context.checkRows = [this](const std::vector<std::vector<double>>& rows) {
    // After the dialog has gone: the run serves the window's events, its cancel button among them.
    QTimer::singleShot(0, this, [this, rows] { checkRows(rows); });
  };
  context.firmwarePrefix = [this] { return adc_->firmwarePrefix(); };
  context.firmwareBands = [this] { return adc_->firmwareBands(); };
  context.mainBusy = [this] { return runInProgress(); };
  // One dialog for the session, beside this window: opened again, it shows the rows of the last search and
  // takes the fields as they are now for the next one.
  if (suggestDialog_) {
    suggestDialog_->setContext(std::move(context));
  } else {
    suggestDialog_ = new SuggestDialog(
        std::move(context), [this](const SuggestOutcome& shown) { showSearch(shown); }, this);
    suggestDialog_->setWindowModality(Qt::NonModal);
  }
  suggestDialog_->show();
  suggestDialog_->raise();
  suggestDialog_->activateWindow();
}

bool Form_Main::searchRunning() {
  if (!suggestDialog_ || !suggestDialog_->running()) return false;
  showMessage(this, fromUtf8(wt::kRunWhileSearching));
  return true;
}

void Form_Main::showSearch(const SuggestOutcome& shown) {
  const RunSettings& settings = suggestDialog_->rowsSettings();
  startResults();
  // The first line of the search is selected and shown at the top, the best row under it.
  const int first = resultLines_->count();
  for (const std::string& line : shown.lines) resultLines_->append(line);
  resultLines_->publish();
  // The results shown now are the search's: the status, the rows counter, the threshold table and the chart
  // go with them.
  Label_Process->setText(fromUtf8(texts::kStatusFinished));
  Label_Rows->setText(QString::number(shown.rows.size()));
  lastRun_->set(suggestionRecords(shown, settings, first), {});
  tolerance_->runEnded();
  adc_->setRunning(false);
  const QModelIndex top = resultLines_->index(first);
  List_Results->setCurrentIndex(top);
  List_Results->scrollTo(top, QAbstractItemView::PositionAtTop);
}

void Form_Main::Text_Accuracy_Needed_LostFocus() {
  vNumeric(Text_Accuracy_Needed, 0, false, kAnalyserAccuracyLowest, kAnalyserAccuracyHighest);
}
void Form_Main::Text_Shunt_Accuracy_Needed_LostFocus() {
  vNumeric(Text_Shunt_Accuracy_Needed, 0, false, kShuntAccuracyLowest, kShuntAccuracyHighest);
}
void Form_Main::Text_Voltage_Needed_LostFocus() {
  vNumeric(Text_Voltage_Needed, 0.000001, false, 0, 0);
}

}  // namespace tarvelin
