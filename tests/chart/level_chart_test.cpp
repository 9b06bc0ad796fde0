// The level chart: SVG and PNG files of a row's bands, aggregation of long rows, whole-or-nothing writes.
#include "chart/level_chart.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSize>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <algorithm>
#include <numeric>

#include "common/failure.h"

namespace tarvelin {
namespace {

// The bands of every connection of `row` by the tolerance model, worked out directly.
LevelChart chartOf(const std::vector<double>& row, double shunt, double tr = 0.01, double ts = 0.001,
                   double e = 0.001, double u = 5) {
  const uint32_t count = (1u << row.size()) - 1;
  std::vector<double> sums(count + 1, 0);
  for (uint32_t m = 1; m <= count; ++m) {
    const int low = __builtin_ctz(m);
    sums[m] = sums[m & (m - 1)] + 1 / row[low];
  }
  std::vector<uint32_t> masks(count);
  std::iota(masks.begin(), masks.end(), 1u);
  std::sort(masks.begin(), masks.end(), [&](uint32_t a, uint32_t b) { return sums[a] < sums[b]; });
  LevelChart chart;
  double tightest = 1e300;
  for (uint32_t m : masks) {
    const double rc = 1 / sums[m];
    const double lo = u * shunt * (1 - ts) / (shunt * (1 - ts) + rc * (1 + tr)) - e;
    const double hi = u * shunt * (1 + ts) / (shunt * (1 + ts) + rc * (1 - tr)) + e;
    chart.bands.push_back({m, lo, hi});
    const int64_t n = static_cast<int64_t>(chart.bands.size());
    if (n > 1 && chart.bands[n - 1].lo - chart.bands[n - 2].hi < tightest) {
      tightest = chart.bands[n - 1].lo - chart.bands[n - 2].hi;
      chart.tightest = n - 2;
    }
  }
  chart.title = "Строка №1";
  chart.subtitle = "шунт 1000 Ом";
  return chart;
}

QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Elements drawn with a given stroke colour, taken from the enclosing groups as QSvgGenerator writes them.
int strokedElements(const QByteArray& svg, const QString& color, QString* error) {
  QXmlStreamReader xml(svg);
  std::vector<QString> strokes{QString()};
  int found = 0;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) {
      QString stroke = xml.attributes().value(QLatin1String("stroke")).toString();
      if (stroke.isEmpty()) stroke = strokes.back();
      if (xml.name() != QLatin1String("g") && stroke == color) ++found;
      strokes.push_back(stroke);
    } else if (xml.isEndElement()) {
      strokes.pop_back();
    }
  }
  if (xml.hasError()) *error = xml.errorString();
  return found;
}

class LevelChartFile : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  QString pathOf(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }
  QTemporaryDir dir_;
};

TEST_F(LevelChartFile, SvgIsXmlWithEveryThresholdAndTheCaptions) {
  // Three resistors at 1 %: seven bands, six thresholds; the two lowest bands do not overlap.
  const LevelChart chart = chartOf({1000, 2200, 4700}, 1000);
  const QString path = pathOf("chart.svg");
  saveLevelChart(path.toStdString(), chart, fullRange(chart), QSize(1000, 420));
  const QByteArray svg = readAll(path);
  QString error;
  int thresholds = 0;
  for (int64_t i = 0; i + 1 < static_cast<int64_t>(chart.bands.size()); ++i)
    if (chart.bands[i + 1].lo > chart.bands[i].hi) ++thresholds;
  EXPECT_EQ(strokedElements(svg, QStringLiteral("#2c8c2c"), &error), thresholds + 1) << "and the legend";
  EXPECT_TRUE(error.isEmpty()) << error.toStdString();
  EXPECT_TRUE(svg.contains("Строка №1"));
  EXPECT_TRUE(svg.contains("Самая тесная пара"));
  EXPECT_TRUE(svg.contains(">1 2 3<")) << "conductor lists are written while the bands have room";
}

TEST_F(LevelChartFile, PngHasTheRequestedSizeAndShowsTheTightestPair) {
  const LevelChart chart = chartOf({1000, 2200, 4700, 10000}, 1500);
  const QString path = pathOf("chart.PNG");
  saveLevelChart(path.toStdString(), chart, fullRange(chart), QSize(900, 400));
  QImage image(path);
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), QSize(900, 400));
  bool tightColour = false;
  for (int y = 0; y < image.height() && !tightColour; ++y)
    for (int x = 0; x < image.width() && !tightColour; ++x)
      tightColour = image.pixelColor(x, y) == QColor(230, 126, 0);
  EXPECT_TRUE(tightColour);
}

TEST_F(LevelChartFile, WriteIsWholeOrNothing) {
  const LevelChart chart = chartOf({1000, 2000}, 1000);
  const QString kept = pathOf("kept.txt");
  {
    QFile file(kept);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("old");
  }
  for (const QString& path : {kept, pathOf("missing/chart.svg"), pathOf("missing/chart.png")}) {
    try {
      saveLevelChart(path.toStdString(), chart, fullRange(chart), QSize(400, 300));
      ADD_FAILURE() << "written: " << path.toStdString();
    } catch (const FailureError& e) {
      EXPECT_EQ(e.failure().kind, FailureKind::kFile);
      EXPECT_NE(e.failure().description.find(path.toStdString()), std::string::npos);
    }
  }
  EXPECT_EQ(readAll(kept), "old");
  // A new file replaces the old one only once it is complete; no temporary file stays behind.
  const QString target = pathOf("chart.svg");
  QFile::copy(kept, target);
  saveLevelChart(target.toStdString(), chart, fullRange(chart), QSize(400, 300));
  EXPECT_TRUE(readAll(target).startsWith("<?xml"));
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files).size(), 2);
}

TEST(LevelChart, LongRowsAreDrawnAggregatedAndZoomShowsSingleBands) {
  std::vector<double> row;
  for (int i = 0; i < 20; ++i) row.push_back(1000 * std::pow(1.9, i));
  const LevelChart chart = chartOf(row, 20000);
  ASSERT_EQ(chart.bands.size(), (1u << 20) - 1);
  QImage image(1200, 500, QImage::Format_RGB32);
  QPainter painter(&image);
  const LevelRange all = fullRange(chart);
  LevelDrawStats whole = drawLevelChart(painter, image.rect(), chart, all);
  EXPECT_TRUE(whole.aggregated);
  EXPECT_EQ(whole.visibleBands, static_cast<int64_t>(chart.bands.size()));
  // The first few bands, zoomed in: each is drawn by itself.
  const LevelRange low{chart.bands[0].lo, chart.bands[20].hi};
  LevelDrawStats zoomed = drawLevelChart(painter, image.rect(), chart, low);
  EXPECT_FALSE(zoomed.aggregated);
  EXPECT_GE(zoomed.visibleBands, 21);
  EXPECT_LT(zoomed.visibleBands, 200);
}

}  // namespace
}  // namespace tarvelin
