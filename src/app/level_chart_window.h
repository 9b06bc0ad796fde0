// The level chart window: the chart of one row, zoomable on the reading axis, saved as PNG or SVG.
#pragma once

#include <QWidget>

#include "chart/level_chart.h"

class QLabel;
class QPushButton;

namespace tarvelin {

// Paints a level chart; the mouse wheel zooms around the pointer, dragging moves the visible range, a double
// click shows the whole chart again.
class LevelChartView : public QWidget {
  Q_OBJECT
 public:
  explicit LevelChartView(QWidget* parent = nullptr);

  // A new chart, shown whole; `note` is shown instead while the chart has no bands.
  void setChart(LevelChart chart, const QString& note = {});
  const LevelChart& chart() const { return chart_; }
  const LevelRange& range() const { return range_; }
  // Zooms by `factor` (> 1 shows more detail) keeping the reading under pixel column `x` in place.
  void zoom(double factor, double x);
  void showWhole();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void setRange(LevelRange range);

  LevelChart chart_;
  QString note_;
  LevelRange range_;
  double dragX_ = 0;
  LevelRange dragRange_;
};

class LevelChartWindow : public QWidget {
  Q_OBJECT
 public:
  // A window of its own that belongs to `owner` and goes with it.
  explicit LevelChartWindow(QWidget* owner);

  // Shows `chart`, or `note` in place of a chart when it has no bands.
  void showChart(LevelChart chart, const QString& note = {});

  // Folder the save dialog opens in.
  QString saveFolder;

  LevelChartView* View_Chart;
  QPushButton* Command_Zoom_In;
  QPushButton* Command_Zoom_Out;
  QPushButton* Command_Zoom_Whole;
  QPushButton* Command_Save_Chart;
  QLabel* Label_Chart_Hint;

  void Command_Save_Chart_Click();

 private:
  void updateButtons();
};

}  // namespace tarvelin
