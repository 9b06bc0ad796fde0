// The checker's level chart of the first row.
#include "cli/plot_output.h"

#include <QSize>
#include <cstdio>

#include "chart/tolerance_chart.h"
#include "common/ascii_case.h"

namespace tarvelin {

namespace {

// The checker's stderr carries its own messages only, not Qt's notes on the platform.
void quietQt(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg)
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

}  // namespace

bool isChartPath(const std::string& path) {
  return endsWithNoCase(path, ".svg") || endsWithNoCase(path, ".png");
}

std::unique_ptr<QGuiApplication> chartApplication() {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(quietQt);
  // Qt keeps the references for the application's life.
  static int argc = 1;
  static char name[] = "tarvelin-check";
  static char* argv[] = {name, nullptr};
  return std::make_unique<QGuiApplication>(argc, argv);
}

void writeFirstRowChart(const std::string& path, const ChartInput& input, const PlotOptions& options,
                        const std::atomic<bool>* cancel) {
  const LevelChart chart = inputChart(input, cancel);
  const ChartView view = options.view.value_or(input.values.size() > kLevelViewValues ? ChartView::kMargins
                                                                                      : ChartView::kLevels);
  saveLevelChart(path, chart, fullRange(chart), QSize(options.size.width, options.size.height), view, cancel);
}

}  // namespace tarvelin
