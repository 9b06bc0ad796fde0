// The chart in ADC codes: its states, codes and thresholds are the code model's, overlaps follow the
// integer rule (red where neighbours share a code, also above a gap of 0), and its texts name codes.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <atomic>
#include <cmath>

#include "chart/tolerance_chart.h"
#include "check/progress.h"
#include "suggest/e_series.h"

namespace tarvelin {
namespace {

struct Chain {
  std::vector<double> row;
  ToleranceSettings tolerance;
  AdcSettings adc;
  std::optional<std::string> series;
};

AdcResult analysed(const Chain& c) {
  SilentProgress progress;
  std::atomic<bool> cancel{false};
  WorkPoll poll(progress, cancel);
  const ConnectionValues values(c.row, poll);
  return analyseAdc(values, c.row, c.tolerance, c.adc, poll);
}

Chain chain(std::vector<double> row, int bits, double error = 1, std::optional<double> fixedShunt = {}) {
  Chain c;
  c.row = std::move(row);
  c.adc.bits = bits;
  c.adc.error = error;
  c.tolerance.fixedShunt = fixedShunt;
  return c;
}

// The README's row: 10 bits, the shunt of E24 (560 Ω), suitable.
Chain exampleChain() {
  Chain c = chain({1000, 2200, 4700, 10000}, 10);
  c.adc.standardShunts = seriesValues(ESeries::kE24, 1, 1e7);
  c.series = "E24";
  return c;
}

// Every pair apart in continuous codes, yet two pairs share a code: 5 bits, E = 0.25 LSB at 700 Ω.
Chain sharedCodesChain() {
  return chain({1000, 2200, 4700}, 5, 0.25, 700);
}

// Overlapping readings: 8 bits, no shunt tells the states apart.
Chain unsuitableChain() {
  return chain({100, 150, 220, 330, 470, 680}, 8);
}

// A fixed reference with its tolerance, a gain error and a supply tolerance, which then no longer cancels.
Chain fixedReferenceChain() {
  Chain c = chain({1000, 2200, 4700, 10000}, 12, 2);
  c.adc.reference = 2.5;
  c.adc.referenceTolerance = 0.005;
  c.adc.gainError = 0.003;
  c.tolerance.supplyTolerance = 0.002;
  return c;
}

// A reference below the highest readings: the top states read full scale.
Chain fullScaleChain() {
  Chain c = chain({1000, 2200, 4700, 10000}, 10, 1, 300);
  c.adc.reference = 1.1;
  return c;
}

TEST(AdcChart, StatesCodesAndThresholdsAreTheCodeModels) {
  for (const Chain& c :
       {exampleChain(), sharedCodesChain(), unsuitableChain(), fixedReferenceChain(), fullScaleChain()}) {
    SCOPED_TRACE(c.row.size() * 100 + c.adc.bits);
    const AdcResult result = analysed(c);
    const LevelChart chart = adcChart(1, c.row, c.tolerance, c.adc, result, c.series, ",");
    const AdcCodes codes = adcCodes(c.row, c.tolerance, c.adc, result.shunt);
    ASSERT_EQ(chart.size(), static_cast<int64_t>(codes.bands.size()))
        << "the open state and every connection";
    EXPECT_EQ(chart.adcBits, c.adc.bits);
    std::vector<int64_t> all;
    for (int64_t i = 0; i < chart.size(); ++i) all.push_back(i);
    const std::vector<uint32_t> masks = chart.masks(all);
    int apart = 0;
    for (size_t k = 0; k < codes.bands.size(); ++k) {
      const AdcBand& band = codes.bands[k];
      const int64_t i = static_cast<int64_t>(k);
      EXPECT_EQ(masks[k], band.mask) << k;
      EXPECT_EQ(chart.lo(i), band.xLo) << k;
      EXPECT_EQ(chart.hi(i), band.xHi) << k;
      if (k > 0) {
        EXPECT_GT(chart.nominal(i), chart.nominal(i - 1)) << k;
      }
      if (k + 1 == codes.bands.size()) break;
      EXPECT_EQ(chart.thresholdAfter(i), codes.thresholds[k]) << k;
      const bool toldApart = band.codeHi < codes.bands[k + 1].codeLo;
      EXPECT_EQ(chart.toldApartAfter(i), toldApart) << k;
      EXPECT_EQ(chart.overlapAfter(i), !toldApart) << k;
      apart += toldApart;
    }
    EXPECT_EQ(apart == chart.size() - 1, result.suitable);
    EXPECT_EQ(chart.nominal(0), 0) << "the open state reads 0";
    // The nominal code of the largest connection: exact parts, no error.
    const double ratio = result.shunt / (result.shunt + codes.bands[1].resistance);
    const double full = std::ldexp(1.0, c.adc.bits) * (c.adc.reference ? 5 / *c.adc.reference : 1);
    EXPECT_NEAR(chart.nominal(1), full * ratio, 1e-9 * full);
    ASSERT_GE(chart.tightest, 0);
    EXPECT_EQ(chart.mask(chart.tightest), result.tightest.larger);
    EXPECT_EQ(chart.mask(chart.tightest + 1), result.tightest.smaller);
    EXPECT_EQ(chart.gapAfter(chart.tightest), result.minMarginLsb);
    EXPECT_EQ(chart.largestAnalyserError, c.adc.error) << "the margin view's line at E";
    EXPECT_LE(chart.hi(chart.size() - 1), std::ldexp(1.0, c.adc.bits) - 1);
    EXPECT_LE(fullRange(chart).to, std::ldexp(1.0, c.adc.bits)) << "the code axis ends at full scale";
  }
}

const QRgb kRed = qRgb(214, 39, 40);
const QRgb kGreen = qRgb(44, 140, 44);
// Below the captions and the legend, whose keys carry the colours too.
constexpr int kPlotTop = 100;

QImage drawn(const LevelChart& chart, ChartView view) {
  QImage image(1000, 440, QImage::Format_RGB32);
  QPainter painter(&image);
  drawChart(painter, image.rect(), chart, fullRange(chart), view);
  return image;
}

std::vector<int> columnsOf(const QImage& image, QRgb colour) {
  std::vector<int> columns;
  for (int x = 0; x < image.width(); ++x)
    for (int y = kPlotTop; y < image.height(); ++y)
      if (image.pixel(x, y) == colour) {
        columns.push_back(x);
        break;
      }
  return columns;
}

// The 8-value harness row at 0.1 %, 16 bits and E = 2 LSB: suitable with the conductors alone, its states of
// the whole harness sharing codes with 0 … `pathMax` Ом of path per conductor.
Chain harnessChain(double pathMax) {
  Chain c = chain({162, 324, 649, 1300, 2610, 5230, 10500, 21000}, 16, 2);
  c.tolerance.resistorTolerance = 0.001;
  c.tolerance.shuntTolerance = 0.0005;
  c.tolerance.pathMax = pathMax;
  return c;
}

TEST(AdcChart, RedWhereCodesOverlapAndNoneWhereTheyDoNot) {
  struct Case {
    Chain chain;
    bool red;
  };
  Chain exact = exampleChain();
  exact.adc.error = 0;
  const Case cases[] = {{exampleChain(), false},        {exact, false},
                        {sharedCodesChain(), true},     {unsuitableChain(), true},
                        {fixedReferenceChain(), false}, {harnessChain(0), false},
                        {harnessChain(0.2), true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chain.row.size() * 100 + c.chain.adc.bits * 10 + c.chain.adc.error);
    const AdcResult result = analysed(c.chain);
    ASSERT_EQ(result.suitable, !c.red) << "the fixture";
    const LevelChart chart =
        adcChart(1, c.chain.row, c.chain.tolerance, c.chain.adc, result, c.chain.series, ",");
    bool negative = false;
    for (int64_t i = 0; i + 1 < chart.size(); ++i) negative |= chart.gapAfter(i) < 0;
    if (c.chain.row.size() == 3) {
      ASSERT_FALSE(negative) << "the fixture: codes shared above a gap of 0";
    }

    const QImage margins = drawn(chart, ChartView::kMargins);
    const std::vector<int> red = columnsOf(margins, kRed);
    EXPECT_EQ(!red.empty(), c.red);
    EXPECT_EQ(!columnsOf(margins, kGreen).empty(), c.chain.adc.error > 0) << "the line at the ADC's error";
    EXPECT_EQ(!columnsOf(drawn(chart, ChartView::kLevels), kRed).empty(), c.red) << "the level view";
    if (!c.red) continue;
    // The dip of the first pair that shares a code is red at its own column, and pointing there names it.
    int64_t shared = 0;
    while (chart.toldApartAfter(shared)) ++shared;
    const QRectF area(margins.rect());
    const LevelRange whole = fullRange(chart);
    const double at = (chart.nominal(shared) + chart.nominal(shared + 1)) / 2;
    int column = 0;
    for (int x = 0; x < margins.width(); ++x)
      if (readingAtX(area, whole, x, ChartView::kMargins) <= at) column = x;
    EXPECT_NE(std::find(red.begin(), red.end(), column), red.end()) << column;
    const int64_t named = bandAt(area, chart, whole, ChartView::kMargins, column);
    ASSERT_GE(named, 0);
    EXPECT_FALSE(chart.toldApartAfter(named)) << "the column's smallest gap shares a code too";
  }
}

// The margin view draws the tightest pair's bar in the colour its legend gives it, and a selection of that
// pair leaves the bar to be seen.
TEST(AdcChart, TightestBarHasTheLegendsColourAndStaysVisibleWhenSelected) {
  const Chain c = exampleChain();
  const LevelChart chart = adcChart(1, c.row, c.tolerance, c.adc, analysed(c), c.series, ",");
  ASSERT_GE(chart.tightest, 0);
  const QRgb orange = qRgb(230, 126, 0);
  for (const int64_t selected : {int64_t{-1}, chart.tightest}) {
    SCOPED_TRACE(selected);
    QImage image(1000, 440, QImage::Format_RGB32);
    {
      QPainter painter(&image);
      drawChart(painter, image.rect(), chart, fullRange(chart), ChartView::kMargins, selected);
    }
    bool legend = false;
    for (int y = 0; y < kPlotTop && !legend; ++y)
      for (int x = 0; x < image.width() && !legend; ++x) legend = image.pixel(x, y) == orange;
    EXPECT_TRUE(legend) << "the legend's key";
    // The tightest gap's column, as a pointer finds it.
    const double at = (chart.nominal(chart.tightest) + chart.nominal(chart.tightest + 1)) / 2;
    int column = 0;
    for (int x = 0; x < image.width(); ++x)
      if (readingAtX(QRectF(image.rect()), fullRange(chart), x, ChartView::kMargins) <= at) column = x;
    // Its bar below the mark above the plot: orange, and not covered by the selection's black.
    int bar = 0, black = 0;
    for (int y = kPlotTop + 20; y < image.height() - 50; ++y) {
      bar += image.pixel(column, y) == orange;
      black += image.pixel(column, y) == qRgb(0, 0, 0);
    }
    EXPECT_GT(bar, 10);
    EXPECT_EQ(black > 0, selected >= 0) << "the selection stands above the bar";
    const std::vector<int> blue = columnsOf(image, qRgb(70, 130, 180));
    EXPECT_EQ(std::find(blue.begin(), blue.end(), column), blue.end()) << "no blue in the tightest column";
  }
}

// At a usual width nothing of the chart's texts is cut: the chain's caption wraps, and the open state's
// label stands whole above its band.
TEST(AdcChart, CaptionsAndLabelsAreNotCut) {
  const Chain c = exampleChain();
  const LevelChart chart = adcChart(1, c.row, c.tolerance, c.adc, analysed(c), c.series, ",");
  QTemporaryDir dir;
  const std::string path = dir.filePath(QStringLiteral("levels.svg")).toStdString();
  saveLevelChart(path, chart, fullRange(chart), QSize(900, 420), ChartView::kLevels);
  QFile file(QString::fromStdString(path));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString svg = QString::fromUtf8(file.readAll());
  EXPECT_FALSE(svg.contains(QChar(0x2026))) << "no text ends in …";
  EXPECT_TRUE(svg.contains(QString::fromUtf8(">нет соединения<")));
  EXPECT_TRUE(svg.contains(QString::fromUtf8("питание 0 % (5 В)")))
      << "the caption's end, units kept with it";
}

TEST(AdcChart, TextsNameCodesTheStatesAndTheChain) {
  const Chain c = exampleChain();
  const AdcResult result = analysed(c);
  ASSERT_EQ(result.shunt, 560);
  const LevelChart chart = adcChart(1, c.row, c.tolerance, c.adc, result, c.series, ",");
  EXPECT_EQ(chart.title, "Строка №1: 1000 2200 4700 10000");
  EXPECT_EQ(chart.subtitle,
            "Шунт 560 Ом (E24); АЦП 10 бит, опорное напряжение — питание, погрешность 1 ЕМР, ошибка усиления "
            "0 %; допуски: резисторы 1 %, шунт 0,1 %, питание 0 % (5 В)");
  // The open state reads 0 … 1, conductor 4 alone 52 … 55; the thresholds above them are 27 and 81.
  const std::string open = bandDescription(chart, 0);
  EXPECT_EQ(
      open.find("Полоса «нет соединения»: номинал 0 ЕМР, от -1 до 1 ЕМР (коды 0…1); порог выше: код 27; "
                "запас до «4» "),
      0u)
      << open;
  EXPECT_NE(bandDescription(chart, 1).find(
                ", от 52,74 до 55,87 ЕМР (коды 52…55); порог выше: код 81; запас до «3» 51,08 ЕМР"),
            std::string::npos)
      << bandDescription(chart, 1);
  EXPECT_EQ(bandDescription(chart, 1).find("перекрываются"), std::string::npos);
  EXPECT_NE(bandDescription(chart, chart.size() - 1).find("выше порогов нет"), std::string::npos);

  // The SVG says the tightest pair as the lines do, and the axes are in codes and LSB.
  for (ChartView view : {ChartView::kLevels, ChartView::kMargins}) {
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("codes.svg")).toStdString();
    saveLevelChart(path, chart, fullRange(chart), QSize(1200, 500), view);
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString svg = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(svg.contains(QString::fromUtf8("Самая тесная пара: «1 2 3» и «1 2 3 4», запас 7,275 ЕМР")));
    EXPECT_TRUE(svg.contains(QString::fromUtf8(">Код АЦП<")));
    EXPECT_EQ(svg.contains(QString::fromUtf8("Запас до следующей полосы, ЕМР")), view == ChartView::kMargins);
    EXPECT_FALSE(svg.contains(QString::fromUtf8(" В<"))) << "no volts";
  }

  // A pair that shares a code says so; a fixed shunt and a fixed reference are named as given.
  const Chain shared = sharedCodesChain();
  const LevelChart sharing = adcChart(2, shared.row, shared.tolerance, shared.adc, analysed(shared), {}, ",");
  int64_t i = 0;
  while (sharing.toldApartAfter(i)) ++i;
  EXPECT_NE(bandDescription(sharing, i).find("; коды перекрываются"), std::string::npos)
      << bandDescription(sharing, i);
  EXPECT_EQ(
      sharing.subtitle.find("Шунт 700 Ом; АЦП 5 бит, опорное напряжение — питание, погрешность 0,25 ЕМР"), 0u)
      << sharing.subtitle;
  const Chain fixed = fixedReferenceChain();
  const LevelChart reference = adcChart(3, fixed.row, fixed.tolerance, fixed.adc, analysed(fixed), {}, ".");
  EXPECT_NE(
      reference.subtitle.find("; АЦП 12 бит, опорное напряжение 2.5 В ± 0.5 %, погрешность 2 ЕМР, ошибка "
                              "усиления 0.3 %; допуски: резисторы 1 %, шунт 0.1 %, питание 0.2 % (5 В)"),
      std::string::npos)
      << reference.subtitle;
}

}  // namespace
}  // namespace tarvelin
