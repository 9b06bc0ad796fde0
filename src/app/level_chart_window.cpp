// The level chart window and its zoomable view.
#include "app/level_chart_window.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "app/window_controls.h"
#include "app/window_texts.h"
#include "dialogs/message_box.h"
#include "dialogs/save_dialog.h"

namespace tarvelin {

namespace {

namespace wt = window_texts;

// One wheel notch or one button press zooms by this factor.
constexpr double kZoomStep = 1.5;
// The visible range stays wider than this share of the whole chart's range: deeper zooms show nothing new.
constexpr double kDeepestZoom = 1e-9;
// The window's first size, in pixels.
constexpr int kPreferredWidth = 1100, kPreferredHeight = 560;
// The size a picture is saved at unless the user gives another.
constexpr const char* kSavedSize = "1920x1080";
// A press that moves less than this many pixels is a click, not a drag.
constexpr double kClickSlop = 3;
// Statement numbers of Command_Save_Chart_Click for its failure message.
constexpr int kStatementWriteChart = 3;

}  // namespace

LevelChartView::LevelChartView(QWidget* parent) : QWidget(parent) {
  setMinimumSize(600, 320);
  // The view takes the keyboard focus from a click, a Tab or a turn of the wheel.
  setFocusPolicy(Qt::WheelFocus);
  setCursor(Qt::OpenHandCursor);
  // Without tracking, move events come only while a button is held, and the tips of
  // `mouseMoveEvent` need them with none pressed.
  setMouseTracking(true);
}

void LevelChartView::setChart(LevelChart chart, const QString& note) {
  chart_ = std::move(chart);
  note_ = note;
  // The old index means nothing in the new chart, so the selection is dropped and listeners are
  // told before the new range is set.
  selected_ = -1;
  emit selectionChanged({});
  // Must follow the assignment of `chart_`, since the full range is worked out from it.
  showWhole();
}

void LevelChartView::setView(ChartView view) {
  // The range and the selected band are kept, so both views show the same stretch of readings.
  view_ = view;
  update();
}

void LevelChartView::showTightest() {
  // `updateButtons` leaves Command_Tightest_Pair enabled, so a click on a chart without a tightest
  // pair has to end here.
  if (chart_.tightest < 0) return;
  setRange(tightestRange(chart_));
  select(chart_.tightest);
}

void LevelChartView::select(int64_t band) {
  // An index outside the chart clears the selection: with 5 bands, both -1 and 5 give -1. Callers
  // may therefore pass the result of `bandAtX` unchecked.
  selected_ = band >= 0 && band < chart_.size() ? band : -1;
  // An empty description also empties the window's selection field, which then shows its
  // placeholder again.
  emit selectionChanged(selected_ < 0 ? QString()
                                      : QString::fromStdString(bandDescription(chart_, selected_)));
  update();
}

int64_t LevelChartView::bandAtX(double x) const {
  return bandAt(rect(), chart_, range_, view_, x);
}

void LevelChartView::showWhole() {
  setRange(fullRange(chart_));
}

// Every change of the visible range passes through here, so callers may ask for ranges that are
// too wide, too narrow or off the chart.
void LevelChartView::setRange(LevelRange range) {
  const LevelRange whole = fullRange(chart_);
  const double wholeSpan = whole.to - whole.from;
  // The span is limited first because the last allowed start depends on it. With a whole of 0 to
  // 10, a request for 8 to 12 keeps its span of 4 and is moved to 6 to 10, not cut to 8 to 10.
  double span = std::clamp(range.to - range.from, wholeSpan * kDeepestZoom, wholeSpan);
  double from = std::clamp(range.from, whole.from, whole.to - span);
  range_ = {from, from + span};
  update();
}

void LevelChartView::zoom(double factor, double x) {
  // Both ends move towards the reading under `x` by the same ratio. With 0 to 9 visible, the
  // reading 3 and a factor of 1.5, the range becomes 1 to 7: the reading still lies a third of the
  // way along. At the chart's ends `setRange` may shift this result.
  const double at = readingAtX(rect(), range_, x, view_);
  setRange({at - (at - range_.from) / factor, at + (range_.to - at) / factor});
}

void LevelChartView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // With no bands there is nothing to draw, and the note takes the chart's place.
  if (chart_.size() == 0) {
    painter.fillRect(rect(), Qt::white);
    painter.drawText(rect().adjusted(20, 20, -20, -20), Qt::AlignCenter | Qt::TextWordWrap, note_);
    return;
  }
  // Drawing uses the same rectangle, range and view as `bandAtX`, so that the pointer names the
  // band seen under it. Keep the two in step.
  drawChart(painter, rect(), chart_, range_, view_, selected_);
}

void LevelChartView::wheelEvent(QWheelEvent* event) {
  // A wheel notch reports 120 units. Two notches zoom by 1.5 * 1.5 = 2.25, one notch back by 1 /
  // 1.5, and the fractions that fine wheels and touchpads send zoom in proportion.
  const double notches = event->angleDelta().y() / 120.0;
  // A purely horizontal scroll has a zero y and leaves the range alone.
  if (notches != 0) zoom(std::pow(kZoomStep, notches), event->position().x());
  event->accept();
}

void LevelChartView::mousePressEvent(QMouseEvent* event) {
  dragX_ = event->position().x();
  // The range at the press is kept along with the pointer's place: each move is measured from
  // these two, so rounding does not build up during a drag.
  dragRange_ = range_;
  dragged_ = false;
  setCursor(Qt::ClosedHandCursor);
}

void LevelChartView::mouseMoveEvent(QMouseEvent* event) {
  // No left button means hovering: only the tip and the cursor change, never the range.
  if (!(event->buttons() & Qt::LeftButton)) {
    setCursor(Qt::OpenHandCursor);
    const int64_t band = chart_.size() > 0 ? bandAtX(event->position().x()) : -1;
    if (band >= 0)
      QToolTip::showText(event->globalPosition().toPoint(),
                         QString::fromStdString(bandDescription(chart_, band)), this);
    else
      QToolTip::hideText();
    return;
  }
  // Once set, the flag stays until the next press, so a drag that returns to its starting point is
  // not taken for a click.
  if (std::fabs(event->position().x() - dragX_) >= kClickSlop) dragged_ = true;
  if (!dragged_) return;
  // Both places are read against the range at the press, not the one already moved. Pressed at
  // reading 5 and now at 3, the shift is +2: a range of 2 to 8 becomes 4 to 10, before `setRange`
  // keeps it within the chart.
  const double shift = readingAtX(rect(), dragRange_, dragX_, view_) -
                       readingAtX(rect(), dragRange_, event->position().x(), view_);
  setRange({dragRange_.from + shift, dragRange_.to + shift});
}

void LevelChartView::mouseReleaseEvent(QMouseEvent* event) {
  setCursor(Qt::OpenHandCursor);
  // Only a left release without a drag selects.
  if (event->button() == Qt::LeftButton && !dragged_ && chart_.size() > 0)
    select(bandAtX(event->position().x()));
}

void LevelChartView::mouseDoubleClickEvent(QMouseEvent*) {
  showWhole();
}

LevelChartWindow::LevelChartWindow(QWidget* owner) : QWidget(owner, Qt::Window) {
  setObjectName(QStringLiteral("Form_Level_Chart"));
  setWindowTitle(fromUtf8(wt::kChartWindowTitle));
  // The main window alone decides when the program ends.
  setAttribute(Qt::WA_QuitOnClose, false);

  View_Chart = new LevelChartView(this);
  Command_Zoom_In = new QPushButton(fromUtf8(wt::kCommandZoomIn), this);
  Command_Zoom_Out = new QPushButton(fromUtf8(wt::kCommandZoomOut), this);
  Command_Zoom_Whole = new QPushButton(fromUtf8(wt::kCommandZoomWhole), this);
  Command_Tightest_Pair = new QPushButton(fromUtf8(wt::kCommandTightestPair), this);
  Command_Save_Chart = new QPushButton(fromUtf8(wt::kCommandSaveChart), this);
  Combo_Save_Extent = new QComboBox(this);
  Combo_Save_Extent->addItems({fromUtf8(wt::kSaveExtentWhole), fromUtf8(wt::kSaveExtentView)});
  Text_Save_Size = new QLineEdit(QString::fromLatin1(kSavedSize), this);
  Text_Save_Size->setToolTip(fromUtf8(wt::kSaveSizeTip));
  // Wide enough for the largest size written out.
  Text_Save_Size->setFixedWidth(Text_Save_Size->fontMetrics().horizontalAdvance(QStringLiteral("8888x8888")) +
                                24);
  Label_Chart_Hint = new QLabel(fromUtf8(wt::kChartHint), this);
  Label_Chart_Hint->setEnabled(false);
  Label_Chart_Hint->setWordWrap(true);
  Tab_Chart_View = new QTabBar(this);
  Tab_Chart_View->addTab(fromUtf8(wt::kChartViewLevels));
  Tab_Chart_View->addTab(fromUtf8(wt::kChartViewMargins));
  // Both views' names stay whole: the bar takes the room its tabs need.
  Tab_Chart_View->setUsesScrollButtons(false);
  Tab_Chart_View->setExpanding(false);
  Tab_Chart_View->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  Text_Chart_Selection = new QLineEdit(this);
  Text_Chart_Selection->setReadOnly(true);
  Text_Chart_Selection->setPlaceholderText(fromUtf8(wt::kChartSelectionHint));

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Tab_Chart_View);
  buttons->addSpacing(12);
  buttons->addWidget(Command_Zoom_In);
  buttons->addWidget(Command_Zoom_Out);
  buttons->addWidget(Command_Zoom_Whole);
  buttons->addWidget(Command_Tightest_Pair);
  buttons->addStretch(1);
  buttons->addWidget(Combo_Save_Extent);
  buttons->addWidget(Text_Save_Size);
  buttons->addWidget(Command_Save_Chart);
  // The hint below the selection, where it has the room to stand on one line.
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buttons);
  layout->addWidget(View_Chart, 1);
  layout->addWidget(Text_Chart_Selection);
  layout->addWidget(Label_Chart_Hint);

  connect(Tab_Chart_View, &QTabBar::currentChanged, this,
          [this](int index) { View_Chart->setView(index == 1 ? ChartView::kMargins : ChartView::kLevels); });
  connect(View_Chart, &LevelChartView::selectionChanged, this, [this](const QString& description) {
    Text_Chart_Selection->setText(description);
    Text_Chart_Selection->setCursorPosition(0);  // the band's name first, where a long line would hide it
  });
  connect(Command_Tightest_Pair, &QPushButton::clicked, View_Chart, &LevelChartView::showTightest);

  auto centre = [this] { return View_Chart->width() / 2.0; };
  connect(Command_Zoom_In, &QPushButton::clicked, this,
          [this, centre] { View_Chart->zoom(kZoomStep, centre()); });
  connect(Command_Zoom_Out, &QPushButton::clicked, this,
          [this, centre] { View_Chart->zoom(1 / kZoomStep, centre()); });
  connect(Command_Zoom_Whole, &QPushButton::clicked, View_Chart, &LevelChartView::showWhole);
  connect(Command_Save_Chart, &QPushButton::clicked, this, &LevelChartWindow::Command_Save_Chart_Click);
  // Centred on the owner's screen, as large as the chart likes it where the screen allows.
  const QRect screen = (owner ? owner->screen() : QGuiApplication::primaryScreen())->availableGeometry();
  QRect frame(0, 0, std::min(kPreferredWidth, screen.width() - 40),
              std::min(kPreferredHeight, screen.height() - 80));
  frame.moveCenter(screen.center());
  setGeometry(frame);
  updateButtons();
}

void LevelChartWindow::showChart(LevelChart chart, const QString& note) {
  // A long row's bands crowd the level view: its tight places show as dips of the margin view.
  const int64_t bands = chart.size();
  // Finds the largest number of values whose 2^values - 1 fits in the band count: 1023 bands give
  // 10 and stay in the level view, 2047 give 11 and open the margin view.
  int values = 0;
  while (values < 31 && (int64_t{1} << (values + 1)) - 1 <= bands) ++values;
  // An empty chart leaves the tab as the user had it.
  if (bands > 0) Tab_Chart_View->setCurrentIndex(values > kLevelViewValues ? 1 : 0);
  View_Chart->setChart(std::move(chart), note);
  updateButtons();
}

void LevelChartWindow::updateButtons() {
  // `!` binds before `==`: 5 bands give false == 0, which is true; no bands give true == 0, which
  // is false.
  const bool any = !View_Chart->chart().size() == 0;
  for (QPushButton* button : {Command_Zoom_In, Command_Zoom_Out, Command_Zoom_Whole, Command_Save_Chart})
    button->setEnabled(any);
}

void LevelChartWindow::Command_Save_Chart_Click() {
  ChartSize size;
  if (!parseChartSize(Text_Save_Size->text().trimmed().toStdString(), size)) {
    showMessage(this, fromUtf8(wt::kSaveSizeBad));
    Text_Save_Size->setFocus(Qt::OtherFocusReason);
    Text_Save_Size->selectAll();
    return;
  }
  std::optional<QString> path = askSavePath(this, fromUtf8(wt::kSaveChartTitle),
                                            {fromUtf8(wt::kFilterPng), fromUtf8(wt::kFilterSvg)}, saveFolder);
  if (!path) return;
  const bool whole = Combo_Save_Extent->currentIndex() == 0;
  const LevelChart& chart = View_Chart->chart();
  try {
    saveLevelChart(path->toStdString(), chart, whole ? fullRange(chart) : View_Chart->range(),
                   QSize(size.width, size.height), View_Chart->view());
  } catch (const FailureError& e) {
    Failure failure = e.failure();
    failure.line = kStatementWriteChart;
    showFailure(this, "Command_Save_Chart_Click", failure);
  }
}

}  // namespace tarvelin
