// The level chart window: the chart of one row, zoomable on the reading axis, saved as PNG or SVG.
#pragma once

#include <QWidget>

#include "chart/level_chart.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;

namespace tarvelin {

// Paints a level chart in either view; the mouse wheel zooms around the pointer, dragging moves the visible
// range, a double click shows the whole chart again; pointing at a band or a dip names it in a tip, a click
// selects it.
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
  void setView(ChartView view);
  ChartView view() const { return view_; }
  // Zooms to the tightest pair and selects its lower band.
  void showTightest();
  // The selected band (-1: none) and its description.
  int64_t selected() const { return selected_; }
  void select(int64_t band);
  // The band the pointer at pixel column x names.
  int64_t bandAtX(double x) const;

 signals:
  void selectionChanged(const QString& description);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void setRange(LevelRange range);

  LevelChart chart_;
  QString note_;
  LevelRange range_;
  double dragX_ = 0;
  LevelRange dragRange_;
  bool dragged_ = false;
  ChartView view_ = ChartView::kLevels;
  int64_t selected_ = -1;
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
  QPushButton* Command_Tightest_Pair;
  QPushButton* Command_Save_Chart;
  QComboBox* Combo_Save_Extent;  // the whole row or the current view
  QLineEdit* Text_Save_Size;     // WIDTHxHEIGHT of a saved picture
  QLabel* Label_Chart_Hint;
  QTabBar* Tab_Chart_View;          // levels, margins
  QLineEdit* Text_Chart_Selection;  // the selected band, to copy

  void Command_Save_Chart_Click();
  // Rows of more values than this open in the margin view, shorter ones in the level view.
  static constexpr int kLevelViewValues = 10;

 private:
  void updateButtons();
};

}  // namespace tarvelin
