// Times the level chart of one tolerance row: its bands (connectionBands), drawing them whole into an image
// (aggregated for long rows), drawing a zoomed part, and writing SVG and PNG files; then the chart drawn from
// the ordered values, in volts and in the codes of a 16-bit ADC, and in volts with a tester's path and a
// precise class (the bands from their conductors' ends).
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSize>
#include <QTemporaryDir>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "analysis/adc_codes.h"
#include "analysis/tolerance.h"
#include "chart/level_chart.h"

namespace {

using namespace tarvelin;
using Clock = std::chrono::steady_clock;

double milliseconds(Clock::time_point since) {
  return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// Random distinct values between 1 kOhm and 1 MOhm, the shunt near their geometric middle.
std::vector<double> randomRow(int n, std::mt19937_64& random) {
  std::uniform_real_distribution<double> exponent(3, 6);
  std::vector<double> row;
  for (int i = 0; i < n; ++i) row.push_back(std::round(std::pow(10.0, exponent(random))));
  return row;
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  const int low = argc > 1 ? std::atoi(argv[1]) : 12;
  const int high = argc > 2 ? std::atoi(argv[2]) : 22;
  std::mt19937_64 random(20261222);
  QTemporaryDir dir;
  std::printf("%4s %12s %10s %11s %10s %10s %10s %12s %12s %12s %12s %12s %12s %12s\n", "n", "bands",
              "bands ms", "draw ms", "zoomed ms", "svg ms", "png ms", "values ms", "margins ms", "panned ms",
              "codes ms", "c.panned ms", "path ms", "p.panned ms");
  for (int n = low; n <= high; n += 2) {
    const std::vector<double> row = randomRow(n, random);
    ToleranceSettings settings;
    auto start = Clock::now();
    const std::vector<ConnectionBand> bands = connectionBands(row, settings, 20000);
    const double bandsMs = milliseconds(start);
    LevelChart chart;
    chart.title = "bench";
    for (const ConnectionBand& band : bands) chart.bands.push_back({band.mask, band.lo, band.hi});
    chart.tightest = static_cast<int64_t>(chart.bands.size()) / 2;

    QImage image(1200, 500, QImage::Format_RGB32);
    QPainter painter(&image);
    const LevelRange whole = fullRange(chart);
    start = Clock::now();
    const LevelDrawStats drawn = drawLevelChart(painter, image.rect(), chart, whole);
    const double drawMs = milliseconds(start);
    const double middle = (whole.from + whole.to) / 2, span = (whole.to - whole.from) / 1000;
    start = Clock::now();
    drawLevelChart(painter, image.rect(), chart, {middle, middle + span});
    const double zoomedMs = milliseconds(start);
    painter.end();
    start = Clock::now();
    saveLevelChart(dir.filePath("c.svg").toStdString(), chart, whole, QSize(1200, 500));
    const double svgMs = milliseconds(start);
    start = Clock::now();
    saveLevelChart(dir.filePath("c.png").toStdString(), chart, whole, QSize(1200, 500));
    const double pngMs = milliseconds(start);
    // The window's and the checker's chart: bands from the ordered values, the margin view whole, and a
    // frame of a pan over a tenth of the row.
    start = Clock::now();
    LevelChart fromValues;
    fromValues.readings = std::make_shared<RowReadings>(row, settings, 20000);
    const double valuesMs = milliseconds(start);
    QImage frame(1920, 1080, QImage::Format_RGB32);
    QPainter framePainter(&frame);
    start = Clock::now();
    drawChart(framePainter, frame.rect(), fromValues, whole, ChartView::kMargins);
    const double marginsMs = milliseconds(start);
    const LevelRange tenth{whole.from + (whole.to - whole.from) * 0.45,
                           whole.from + (whole.to - whole.from) * 0.55};
    start = Clock::now();
    drawChart(framePainter, frame.rect(), fromValues, tenth, ChartView::kLevels);
    drawChart(framePainter, frame.rect(), fromValues, tenth, ChartView::kMargins);
    const double pannedMs = milliseconds(start) / 2;
    // In codes: the values again, the margin view whole, and a frame of a pan.
    AdcSettings adc;
    adc.bits = 16;
    start = Clock::now();
    LevelChart codes;
    codes.adcBits = adc.bits;
    codes.largestAnalyserError = adc.error;
    codes.readings = std::make_shared<RowReadings>(row, settings, adc, 20000);
    const LevelRange all = fullRange(codes);
    drawChart(framePainter, frame.rect(), codes, all, ChartView::kMargins);
    const double codesMs = milliseconds(start);
    const LevelRange codesTenth{all.from + (all.to - all.from) * 0.45, all.from + (all.to - all.from) * 0.55};
    start = Clock::now();
    drawChart(framePainter, frame.rect(), codes, codesTenth, ChartView::kLevels);
    drawChart(framePainter, frame.rect(), codes, codesTenth, ChartView::kMargins);
    const double codesPannedMs = milliseconds(start) / 2;
    // With a path of 0 … 1 Ом and every other conductor of a precise class: the order and the bands'
    // extremes, the margin view whole, and a frame of a pan.
    ToleranceSettings path = settings;
    path.pathMax = 1;
    path.preciseTolerance = settings.resistorTolerance / 10;
    path.preciseConductors = 0x55555555u & ((uint32_t{1} << n) - 1);
    start = Clock::now();
    LevelChart withPath;
    withPath.readings = std::make_shared<RowReadings>(row, path, 20000);
    const LevelRange pathAll = fullRange(withPath);
    drawChart(framePainter, frame.rect(), withPath, pathAll, ChartView::kMargins);
    const double pathMs = milliseconds(start);
    const LevelRange pathTenth{pathAll.from + (pathAll.to - pathAll.from) * 0.45,
                               pathAll.from + (pathAll.to - pathAll.from) * 0.55};
    start = Clock::now();
    drawChart(framePainter, frame.rect(), withPath, pathTenth, ChartView::kLevels);
    drawChart(framePainter, frame.rect(), withPath, pathTenth, ChartView::kMargins);
    const double pathPannedMs = milliseconds(start) / 2;
    framePainter.end();
    std::printf(
        "%4d %12zu %10.1f %9.1f%s %10.1f %10.1f %10.1f %12.1f %12.1f %12.1f %12.1f %12.1f %12.1f %12.1f\n", n,
        chart.bands.size(), bandsMs, drawMs, drawn.aggregated ? " a" : "  ", zoomedMs, svgMs, pngMs, valuesMs,
        marginsMs, pannedMs, codesMs, codesPannedMs, pathMs, pathPannedMs);
  }
  return 0;
}
