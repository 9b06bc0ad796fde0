// The checker's level chart of the first row.
#include "cli/plot_output.h"

#include <QSize>
#include <cstdio>

#include "common/ascii_case.h"
#include "export/tolerance_chart.h"

namespace tarvelin {

namespace {

// The picture's size in pixels: wide enough for the captions of a long row.
constexpr int kChartWidth = 1400, kChartHeight = 560;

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

void writeFirstRowChart(const std::string& path, const ChartInput& input) {
  const LevelChart chart =
      toleranceChart(input.row, input.values, input.tolerances, input.result, input.decimalSeparator);
  saveLevelChart(path, chart, fullRange(chart), QSize(kChartWidth, kChartHeight));
}

}  // namespace tarvelin
