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
#include <limits>
#include <memory>
#include <numeric>

#include "common/failure.h"

namespace tarvelin {
namespace {

// The bands of every connection of `row` by the tolerance model, worked out directly.
LevelChart chartOf(const std::vector<double>& row, double shunt, double tr = 0.01, double ts = 0.001,
                   double e = 0.001, double u = 5) {
  // Bit i of a mask stands for row[i], so n resistors give 2^n - 1 non-empty connections: 7 for
  // three. The shift is on a 32-bit value, so a row must stay below 32 resistors.
  const uint32_t count = (1u << row.size()) - 1;
  std::vector<double> sums(count + 1, 0);
  // Each parallel conductance adds one resistor to a smaller mask already worked out: for m = 6,
  // low is 1 and sums[6] = sums[4] + 1 / row[1]. Counting upwards keeps that smaller sum ready,
  // and starting at 1 avoids __builtin_ctz(0), which is undefined.
  for (uint32_t m = 1; m <= count; ++m) {
    const int low = __builtin_ctz(m);
    sums[m] = sums[m & (m - 1)] + 1 / row[low];
  }
  // Starts from mask 1, so the open state is not among the bands of this chart.
  std::vector<uint32_t> masks(count);
  std::iota(masks.begin(), masks.end(), 1u);
  // A larger conductance reads a higher voltage across the shunt, so this order puts the bands
  // from lowest to highest. Connections of equal conductance come in no fixed order.
  std::sort(masks.begin(), masks.end(), [&](uint32_t a, uint32_t b) { return sums[a] < sums[b]; });
  LevelChart chart;
  double tightest = 1e300;
  for (uint32_t m : masks) {
    const double rc = 1 / sums[m];
    // The lowest reading pairs the smallest shunt with the largest resistance, the highest reading
    // the reverse, and e widens both ends. With the default tolerances, a shunt of 1000 and rc =
    // 1000, the band is about 2.4853 to 2.5148 around 2.5.
    const double lo = u * shunt * (1 - ts) / (shunt * (1 - ts) + rc * (1 + tr)) - e;
    const double hi = u * shunt * (1 + ts) / (shunt * (1 + ts) + rc * (1 - tr)) + e;
    chart.bands.push_back({m, lo, hi});
    const int64_t n = static_cast<int64_t>(chart.bands.size());
    // The gap is negative where bands overlap, so the deepest overlap counts as tightest. The
    // strict comparison keeps the first of equal gaps, and n > 1 guards the first band, which has
    // no lower neighbour.
    if (n > 1 && chart.bands[n - 1].lo - chart.bands[n - 2].hi < tightest) {
      tightest = chart.bands[n - 1].lo - chart.bands[n - 2].hi;
      // A pair is named by the index of its lower band, the convention gapAfter() and bandAt()
      // share.
      chart.tightest = n - 2;
    }
  }
  chart.title = "Строка №1";
  chart.subtitle = "шунт 1000 Ом";
  return chart;
}

// A file that cannot be opened gives an empty array, so the content checks of the tests fail
// instead of passing by accident.
QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Elements drawn with a given stroke colour, taken from the enclosing groups as QSvgGenerator writes them.
int strokedElements(const QByteArray& svg, const QString& color, QString* error) {
  QXmlStreamReader xml(svg);
  // Holds one effective stroke per open element above an empty base entry. Each start tag pushes
  // and each end tag pops, so back() is valid throughout.
  std::vector<QString> strokes{QString()};
  int found = 0;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) {
      QString stroke = xml.attributes().value(QLatin1String("stroke")).toString();
      if (stroke.isEmpty()) stroke = strokes.back();
      // Groups only pass their colour on and draw nothing, so they are not counted: a green group
      // around two lines without a stroke of their own gives 2. The colour is compared as text, so
      // its spelling and case must match the file's.
      if (xml.name() != QLatin1String("g") && stroke == color) ++found;
      strokes.push_back(stroke);
    } else if (xml.isEndElement()) {
      strokes.pop_back();
    }
  }
  // Left untouched when the XML is well formed, so the caller can take an empty string as success.
  if (xml.hasError()) *error = xml.errorString();
  return found;
}

class LevelChartFile : public ::testing::Test {
 protected:
  // A fatal failure in SetUp() keeps the test body from running without a directory to write to.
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
  // The expected count is taken from the bands, not fixed at six, so pairs that overlap or just
  // touch expect no line. The full range is drawn above, so no threshold falls outside the
  // picture.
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
  // The upper-case extension has to select PNG as well.
  const QString path = pathOf("chart.PNG");
  saveLevelChart(path.toStdString(), chart, fullRange(chart), QSize(900, 400));
  QImage image(path);
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), QSize(900, 400));
  bool tightColour = false;
  // Looks for an exact match, so at least one pixel of the mark must be drawn in the pure colour,
  // not blended with its surroundings.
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
  // Three refusals: an extension that is no picture format, on a file that already exists, and a
  // missing directory for each of the two formats.
  for (const QString& path : {kept, pathOf("missing/chart.svg"), pathOf("missing/chart.png")}) {
    try {
      saveLevelChart(path.toStdString(), chart, fullRange(chart), QSize(400, 300));
      // Reached only when nothing was thrown. It is not fatal, so the remaining paths are still
      // tried.
      ADD_FAILURE() << "written: " << path.toStdString();
    } catch (const FailureError& e) {
      EXPECT_EQ(e.failure().kind, FailureKind::kFile);
      EXPECT_NE(e.failure().description.find(path.toStdString()), std::string::npos);
    }
  }
  EXPECT_EQ(readAll(kept), "old");
  // A new file replaces the old one only once it is complete; no temporary file stays behind.
  const QString target = pathOf("chart.svg");
  // Puts the old content at the target first, so the save has to replace an existing file rather
  // than create one.
  QFile::copy(kept, target);
  saveLevelChart(target.toStdString(), chart, fullRange(chart), QSize(400, 300));
  EXPECT_TRUE(readAll(target).startsWith("<?xml"));
  // The two files are kept.txt and chart.svg; a third would be left over from one of the saves,
  // the failed ones included.
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files).size(), 2);
}

TEST(LevelChart, LongRowsAreDrawnAggregatedAndZoomShowsSingleBands) {
  std::vector<double> row;
  // A constant ratio of 1.9 spreads the values widely. Twenty of them give 1,048,575 bands, some
  // 870 for each pixel column of the 1200-wide image, far too many to draw singly.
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
  // The range spans bands 0 to 20, which makes 21; others may reach into it, hence a lower bound
  // here and a loose upper one next.
  EXPECT_GE(zoomed.visibleBands, 21);
  EXPECT_LT(zoomed.visibleBands, 200);
}

// Pixels of the overlap colour inside the plot (below the captions and the legend, whose key is red too).
struct RedColumns {
  int pixels = 0;
  // -1 means that no red was found, which is why the scan tests first for a negative value before
  // taking a minimum.
  int first = -1, last = -1;
};
RedColumns redInPlot(const QImage& image, int plotTop) {
  RedColumns red;
  // The scan goes row by row, so columns turn up in no order and both ends need min and max. The
  // exact comparison works because qRgb() has full alpha, as do the pixels of a Format_RGB32
  // image.
  for (int y = plotTop; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) == qRgb(214, 39, 40)) {
        ++red.pixels;
        red.first = red.first < 0 ? x : std::min(red.first, x);
        red.last = std::max(red.last, x);
      }
  return red;
}

TEST(MarginView, RedDipsWhereBandsOverlapAndNoneWhereTheyDoNot) {
  struct Case {
    std::vector<double> row;
    double shunt, tr;
    bool overlaps;
  };
  // In the third row, 1000 can rise to 1050 while 1050 can fall to 997.5, so the two cross. The
  // last row repeats the second with ten times the tolerance, so the change of colour comes from
  // tolerance alone.
  const Case cases[] = {
      {{1000, 2200, 4700, 10000}, 2000, 0.01, false},
      {{1000, 2000, 3900, 8200, 16000}, 2500, 0.005, false},
      {{1000, 1050, 4700}, 1500, 0.05, true},  // 1000 and 1050 overlap at 5 %
      {{1000, 2000, 3900, 8200, 16000}, 2500, 0.05, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row.size() * 100 + c.tr * 1000);
    const LevelChart chart = chartOf(c.row, c.shunt, c.tr);
    bool anyOverlap = false;
    for (int64_t i = 0; i + 1 < chart.size(); ++i) anyOverlap |= chart.gapAfter(i) < 0;
    // Checks the case table against the model first, so a wrong expectation is not mistaken for a
    // drawing error.
    ASSERT_EQ(anyOverlap, c.overlaps) << "the fixture";
    QImage image(900, 420, QImage::Format_RGB32);
    QPainter painter(&image);
    const LevelRange whole = fullRange(chart);
    drawChart(painter, image.rect(), chart, whole, ChartView::kMargins);
    painter.end();
    const RedColumns red = redInPlot(image, 100);
    EXPECT_EQ(red.pixels > 0, c.overlaps);
    if (c.overlaps) {
      // The dip of the tightest pair, an overlap here, is red at its own column.
      const double at = (chart.nominal(chart.tightest) + chart.nominal(chart.tightest + 1)) / 2;
      double column = 0;
      for (int x = 0; x < image.width(); ++x)
        if (readingAtX(image.rect(), whole, x, ChartView::kMargins) <= at) column = x;
      EXPECT_LE(red.first, column);
      EXPECT_GE(red.last, column);
      EXPECT_EQ(bandAt(image.rect(), chart, whole, ChartView::kMargins, column), chart.tightest)
          << "the pointer on the deepest dip names the tightest pair";
    }
  }
}

TEST(MarginView, ColumnsHoldTheSmallestGapOfTheirGaps) {
  std::vector<double> row;
  for (int i = 0; i < 14; ++i) row.push_back(1000 * std::pow(1.7, i));
  const LevelChart chart = chartOf(row, 30000);
  const LevelRange whole = fullRange(chart);
  // The second range cuts off both ends of the chart, so gaps outside it must be left out rather
  // than pushed into the edge columns.
  for (const LevelRange& range : {whole, LevelRange{1.0, 1.3}}) {
    const int columns = 333;
    const MarginColumns found = marginColumns(chart, range, columns);
    // Infinity marks a column without a gap, and marginColumns() has to report the same value
    // there for the comparison to hold.
    std::vector<double> smallest(columns, std::numeric_limits<double>::infinity());
    for (int64_t i = 0; i + 1 < chart.size(); ++i) {
      const double x = (chart.nominal(i) + chart.nominal(i + 1)) / 2;
      if (x < range.from || x > range.to) continue;
      // A gap exactly at range.to would get index 333, so it is pulled back to 332. In the range
      // 1.0 to 1.3, a gap at 1.15 falls in column 166.
      const int c =
          std::min(columns - 1, static_cast<int>((x - range.from) / (range.to - range.from) * columns));
      smallest[c] = std::min(smallest[c], chart.gapAfter(i));
    }
    for (int c = 0; c < columns; ++c) {
      ASSERT_EQ(found.gap[c], smallest[c]) << c;
      // A negative pair means an empty column. The pair is checked through its gap, not its index,
      // because two pairs in a column may have equal gaps.
      if (found.pair[c] >= 0) {
        EXPECT_EQ(chart.gapAfter(found.pair[c]), smallest[c]);
      }
    }
  }
}

TEST(RowReadings, BandsAndConductorsAsTheDirectModel) {
  const std::vector<double> row{1000, 2200, 4700, 10000, 22000, 47000, 1000};  // two equal values
  ToleranceSettings settings;
  // Uses the default tolerances of chartOf(), which have to agree with a default
  // ToleranceSettings; changing either alone breaks the comparison below.
  const LevelChart direct = chartOf(row, 3300);
  LevelChart computed;
  // bands stays empty here: with readings set, size(), lo(), hi() and masks() have to answer from
  // them.
  computed.readings = std::make_shared<RowReadings>(row, settings, 3300);
  ASSERT_EQ(computed.size(), direct.size());
  std::vector<int64_t> all;
  for (int64_t i = 0; i < computed.size(); ++i) all.push_back(i);
  const std::vector<uint32_t> masks = computed.masks(all);
  for (int64_t i = 0; i < computed.size(); ++i) {
    EXPECT_NEAR(computed.lo(i), direct.lo(i), 1e-12) << i;
    EXPECT_NEAR(computed.hi(i), direct.hi(i), 1e-12) << i;
    // Masks are not compared with the direct chart: the two equal resistors give connections of
    // the same resistance, whose order is free. Each mask is checked against its own resistance
    // instead.
    EXPECT_NEAR(computed.readings->valueOf(masks[i]), computed.readings->resistance(i), 1e-9) << i;
  }
  // Sorting brings duplicates together for std::unique. With 127 masks, no repeats, a smallest of
  // 1 and a largest of 127, each connection occurs exactly once.
  std::vector<uint32_t> sorted = masks;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end()) << "every connection named once";
  EXPECT_EQ(sorted.front(), 1u);
  EXPECT_EQ(sorted.back(), (1u << row.size()) - 1);
  for (uint32_t mask : {1u, 0b1000001u, 0b111u}) {
    const int64_t band = computed.readings->bandOf(mask);
    ASSERT_GE(band, 0);
    // Compares resistances because mask 1 and mask 64 are both a single 1000, so the band found
    // need not carry the mask asked for.
    EXPECT_EQ(computed.readings->resistance(band), computed.readings->valueOf(mask));
  }
  // Bit 7 lies beyond a row of seven resistors, so there is no such band.
  EXPECT_EQ(computed.readings->bandOf(1u << row.size()), -1);
}

TEST(LevelChart, DescribesBandsAndZoomsToTheTightestPair) {
  LevelChart chart;
  // Each entry is mask, lower and upper end. Masks 2 and 1 form the overlapping pair at index 1,
  // and mask 3 prints as "1 2".
  chart.bands = {{4, 0.5, 0.6}, {2, 1.0, 1.2}, {1, 1.15, 1.5}, {3, 2.0, 2.5}};
  chart.tightest = 1;
  chart.decimalSeparator = ",";
  // The nominal is the middle of 1 and 1.2, the threshold the middle of 1.2 and the next band's
  // 1.15, and the margin is 1.15 - 1.2 = -0.05.
  EXPECT_EQ(bandDescription(chart, 1),
            "Полоса «2»: номинал 1,1 В, от 1 до 1,2 В; порог выше 1,175 В; запас до «1» -0,05 В");
  EXPECT_EQ(bandDescription(chart, 3), "Полоса «1 2»: номинал 2,25 В, от 2 до 2,5 В; выше порогов нет");
  const LevelRange tight = tightestRange(chart);
  EXPECT_LT(tight.from, 1.0);
  EXPECT_GT(tight.to, 1.5);
  EXPECT_GT(tight.from, 0.6) << "the neighbours stay out";
  const QRectF area(0, 0, 800, 400);
  // Walks right to the first column reading 1.1, a point inside band 1 but below the start of band
  // 2 at 1.15, so the answer is unambiguous.
  double x = 0;
  while (readingAtX(area, tight, x) < 1.1) ++x;
  EXPECT_EQ(bandAt(area, chart, tight, ChartView::kLevels, x), 1);
}

TEST(LevelChart, PictureSizes) {
  // The Cyrillic х and Х stand for the x, as typed on a Russian layout.
  const std::pair<const char*, ChartSize> good[] = {
      {"1920x1080", {1920, 1080}},  {"800X600", {800, 600}},      {"200×150", {200, 150}},
      {"800\u0445600", {800, 600}}, {"640\u0425480", {640, 480}}, {"8192x8192", {8192, 8192}}};
  // Both limits are accepted themselves: 200 by 150 and 8192 by 8192. Three of the separators take
  // two bytes in UTF-8, so the parser cannot expect a single char between the numbers.
  for (const auto& [text, size] : good) {
    ChartSize read;
    ASSERT_TRUE(parseChartSize(text, read)) << text;
    EXPECT_EQ(read.width, size.width);
    EXPECT_EQ(read.height, size.height);
  }
  // Holds values one step outside the limits, missing or surplus parts, a sign, an exponent and a
  // leading space. The eleven-digit width exceeds a 32-bit int and must be refused, not wrapped.
  for (const char* text : {"", "1920", "x1080", "1920x", "199x150", "200x149", "8193x100", "1920x1080x2",
                           "-20x100", "1e3x500", " 800x600", "99999999999x1", "800\u0445600\u0445"}) {
    ChartSize read;
    EXPECT_FALSE(parseChartSize(text, read)) << text;
  }
}

}  // namespace
}  // namespace tarvelin
