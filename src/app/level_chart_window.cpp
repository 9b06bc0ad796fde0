// The level chart window and its zoomable view.
#include "app/level_chart_window.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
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
// Saved pictures are at least this large, whatever the window's size.
constexpr int kMinSavedWidth = 1000, kMinSavedHeight = 450;
// Statement numbers of Command_Save_Chart_Click for its failure message.
constexpr int kLineWriteChart = 3;

}  // namespace

LevelChartView::LevelChartView(QWidget* parent) : QWidget(parent) {
  setMinimumSize(600, 320);
  setFocusPolicy(Qt::WheelFocus);
  setCursor(Qt::OpenHandCursor);
}

void LevelChartView::setChart(LevelChart chart, const QString& note) {
  chart_ = std::move(chart);
  note_ = note;
  showWhole();
}

void LevelChartView::showWhole() {
  setRange(fullRange(chart_));
}

void LevelChartView::setRange(LevelRange range) {
  const LevelRange whole = fullRange(chart_);
  const double wholeSpan = whole.to - whole.from;
  double span = std::clamp(range.to - range.from, wholeSpan * kDeepestZoom, wholeSpan);
  double from = std::clamp(range.from, whole.from, whole.to - span);
  range_ = {from, from + span};
  update();
}

void LevelChartView::zoom(double factor, double x) {
  const double at = readingAtX(rect(), range_, x);
  setRange({at - (at - range_.from) / factor, at + (range_.to - at) / factor});
}

void LevelChartView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (chart_.size() == 0) {
    painter.fillRect(rect(), Qt::white);
    painter.drawText(rect().adjusted(20, 20, -20, -20), Qt::AlignCenter | Qt::TextWordWrap, note_);
    return;
  }
  drawLevelChart(painter, rect(), chart_, range_);
}

void LevelChartView::wheelEvent(QWheelEvent* event) {
  const double notches = event->angleDelta().y() / 120.0;
  if (notches != 0) zoom(std::pow(kZoomStep, notches), event->position().x());
  event->accept();
}

void LevelChartView::mousePressEvent(QMouseEvent* event) {
  dragX_ = event->position().x();
  dragRange_ = range_;
  setCursor(Qt::ClosedHandCursor);
}

void LevelChartView::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) {
    setCursor(Qt::OpenHandCursor);
    return;
  }
  const double shift =
      readingAtX(rect(), dragRange_, dragX_) - readingAtX(rect(), dragRange_, event->position().x());
  setRange({dragRange_.from + shift, dragRange_.to + shift});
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
  Command_Save_Chart = new QPushButton(fromUtf8(wt::kCommandSaveChart), this);
  Label_Chart_Hint = new QLabel(fromUtf8(wt::kChartHint), this);
  Label_Chart_Hint->setEnabled(false);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Command_Zoom_In);
  buttons->addWidget(Command_Zoom_Out);
  buttons->addWidget(Command_Zoom_Whole);
  buttons->addSpacing(12);
  buttons->addWidget(Label_Chart_Hint, 1);
  buttons->addWidget(Command_Save_Chart);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buttons);
  layout->addWidget(View_Chart, 1);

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
  View_Chart->setChart(std::move(chart), note);
  updateButtons();
}

void LevelChartWindow::updateButtons() {
  const bool any = !View_Chart->chart().size() == 0;
  for (QPushButton* button : {Command_Zoom_In, Command_Zoom_Out, Command_Zoom_Whole, Command_Save_Chart})
    button->setEnabled(any);
}

void LevelChartWindow::Command_Save_Chart_Click() {
  std::optional<QString> path = askSavePath(this, fromUtf8(wt::kSaveChartTitle),
                                            {fromUtf8(wt::kFilterPng), fromUtf8(wt::kFilterSvg)}, saveFolder);
  if (!path) return;
  const QSize size(std::max(View_Chart->width(), kMinSavedWidth),
                   std::max(View_Chart->height(), kMinSavedHeight));
  try {
    saveLevelChart(path->toStdString(), View_Chart->chart(), View_Chart->range(), size);
  } catch (const FailureError& e) {
    Failure failure = e.failure();
    failure.line = kLineWriteChart;
    showFailure(this, "Command_Save_Chart_Click", failure);
  }
}

}  // namespace tarvelin
