// Drawing of the level chart and its SVG and PNG files.
#include "chart/level_chart.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSize>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>

#include "analysis/conductors.h"
#include "chart/chart_texts.h"
#include "common/failure.h"
#include "common/file_writer.h"

namespace tarvelin {

namespace {

namespace ct = chart_texts;

const QColor kBandColor(70, 130, 180);
const QColor kTightColor(230, 126, 0);
const QColor kOverlapColor(214, 39, 40);
const QColor kThresholdColor(44, 140, 44);
const QColor kAxisColor(40, 40, 40);
const QColor kGridColor(225, 225, 225);

// Pixel heights of the chart's parts.
constexpr double kMarginLeft = 16, kMarginRight = 16, kMarginTop = 6;
constexpr double kTitleHeight = 20, kCaptionHeight = 17, kLegendHeight = 20;
constexpr double kLabelHeight = 64;  // conductor lists written upwards above the bands
constexpr double kOverlapStrip = 7;
constexpr double kAxisHeight = 46;  // ticks, their numbers and the axis caption
// Bands get their own rectangles while each has this many pixel columns on average; denser ones aggregate.
constexpr double kMinPixelsPerBand = 4;
// Conductor lists are written while each band has this many pixel columns on average.
constexpr double kMinPixelsPerLabel = 13;
// Axis numbers stand about this far apart.
constexpr double kTickSpacing = 90;

QString fromUtf8(const std::string& text) {
  return QString::fromStdString(text);
}

// A value with 4 significant digits and the chart's decimal separator, for captions.
QString shortNumber(double value, const std::string& separator) {
  QString text = QString::number(value, 'g', 4);
  text.replace(QLatin1Char('.'), fromUtf8(separator));
  text.replace(QLatin1Char('e'), QLatin1Char('E'));
  return text;
}

QFont chartFont(double pixels, bool bold = false) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(static_cast<int>(pixels));
  font.setBold(bold);
  return font;
}

// Maps readings to pixel columns of the plot.
struct Axis {
  double from, to, left, width;
  double x(double volts) const { return left + (volts - from) / (to - from) * width; }
  // The pixel column of a reading, clamped into the plot.
  int column(double volts, int columns) const {
    double c = std::floor((volts - from) / (to - from) * width);
    return static_cast<int>(std::clamp(c, 0.0, static_cast<double>(columns - 1)));
  }
};

double marginAfter(const LevelChart& chart, int64_t i) {
  return chart.bands[i + 1].lo - chart.bands[i].hi;
}
double thresholdAfter(const LevelChart& chart, int64_t i) {
  return (chart.bands[i].hi + chart.bands[i + 1].lo) / 2;
}
bool overlapsNeighbour(const LevelChart& chart, int64_t i) {
  const int64_t n = static_cast<int64_t>(chart.bands.size());
  return (i > 0 && marginAfter(chart, i - 1) < 0) || (i + 1 < n && marginAfter(chart, i) < 0);
}

// A 1-2-5 step giving about `wanted` pixels between axis numbers.
double tickStep(double span, double width) {
  double raw = span / std::max(1.0, width / kTickSpacing);
  double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double factor : {1.0, 2.0, 5.0, 10.0}) {
    if (raw <= factor * power) return factor * power;
  }
  return 10 * power;
}

void drawAxis(QPainter& painter, const Axis& axis, const QRectF& plot, double axisTop,
              const std::string& separator) {
  const double step = tickStep(axis.to - axis.from, axis.width);
  const int decimals = std::max(0, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
  painter.setFont(chartFont(11));
  QFontMetricsF metrics(painter.font());
  for (double k = std::ceil(axis.from / step); k * step <= axis.to; k += 1) {
    const double value = k * step;
    const double x = axis.x(value);
    painter.setPen(QPen(kGridColor, 1));
    painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    painter.setPen(QPen(kAxisColor, 1));
    painter.drawLine(QPointF(x, axisTop), QPointF(x, axisTop + 5));
    QString text = QString::number(value, 'f', decimals);
    if (text.startsWith(QLatin1Char('-')) && text.count(QLatin1Char('0')) == text.size() - 1 - (decimals > 0))
      text.remove(0, 1);  // "-0"
    text.replace(QLatin1Char('.'), fromUtf8(separator));
    const double w = metrics.horizontalAdvance(text);
    painter.drawText(QRectF(x - w / 2 - 2, axisTop + 6, w + 4, metrics.height()), Qt::AlignCenter, text);
  }
  painter.setPen(QPen(kAxisColor, 1));
  painter.drawLine(QPointF(axis.left, axisTop), QPointF(axis.left + axis.width, axisTop));
  painter.drawText(QRectF(axis.left, axisTop + 8 + metrics.height(), axis.width, metrics.height() + 2),
                   Qt::AlignCenter, fromUtf8(ct::kChartAxis));
}

void drawLegend(QPainter& painter, QPointF at) {
  painter.setFont(chartFont(11));
  QFontMetricsF metrics(painter.font());
  const double box = 10;
  auto item = [&](const QColor& color, bool line, const char* text) {
    if (line) {
      painter.setPen(QPen(color, 1.5, Qt::DashLine));
      painter.drawLine(QPointF(at.x() + box / 2, at.y()), QPointF(at.x() + box / 2, at.y() + box));
    } else {
      painter.setPen(Qt::NoPen);
      painter.setBrush(color);
      painter.drawRect(QRectF(at.x(), at.y(), box, box));
    }
    painter.setPen(kAxisColor);
    const QString caption = QString::fromUtf8(text);
    painter.drawText(QPointF(at.x() + box + 4, at.y() + box - 1), caption);
    at.rx() += box + 4 + metrics.horizontalAdvance(caption) + 16;
  };
  item(kBandColor, false, ct::kChartBand);
  item(kThresholdColor, true, ct::kChartThreshold);
  item(kTightColor, false, ct::kChartTightest);
  item(kOverlapColor, false, ct::kChartOverlap);
}

// Draws the runs of columns where `counts` (a difference array over the columns) is positive.
void drawRuns(QPainter& painter, const std::vector<int>& counts, double left, double top, double height) {
  int level = 0;
  int start = -1;
  const int columns = static_cast<int>(counts.size()) - 1;
  for (int c = 0; c <= columns; ++c) {
    level += c < columns ? counts[c] : 0;
    const bool on = c < columns && level > 0;
    if (on && start < 0) start = c;
    if (!on && start >= 0) {
      painter.drawRect(QRectF(left + start, top, c - start, height));
      start = -1;
    }
  }
}

void markRun(std::vector<int>& counts, int first, int last) {
  ++counts[first];
  --counts[last + 1];
}

struct Lanes {
  double top, height;  // both lanes together
  double overlapTop;
};

void drawAggregated(QPainter& painter, const LevelChart& chart, const Axis& axis, const Lanes& lanes,
                    int64_t first, int64_t last) {
  const int columns = std::max(1, static_cast<int>(std::floor(axis.width)));
  std::vector<int> cover(columns + 1, 0), overlap(columns + 1, 0);
  std::vector<int> good(columns + 1, 0), bad(columns + 1, 0);
  const int64_t n = static_cast<int64_t>(chart.bands.size());
  for (int64_t i = first; i <= last; ++i) {
    markRun(cover, axis.column(chart.bands[i].lo, columns), axis.column(chart.bands[i].hi, columns));
  }
  // Every overlap of two bands lies within an overlap of neighbours, since both bounds ascend.
  for (int64_t i = std::max<int64_t>(0, first - 1); i <= last && i + 1 < n; ++i) {
    const double margin = marginAfter(chart, i);
    if (margin < 0)
      markRun(overlap, axis.column(chart.bands[i + 1].lo, columns), axis.column(chart.bands[i].hi, columns));
    const double t = thresholdAfter(chart, i);
    if (t >= axis.from && t <= axis.to) {
      const int c = axis.column(t, columns);
      markRun(margin > 0 ? good : bad, c, c);
    }
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(kBandColor);
  drawRuns(painter, cover, axis.left, lanes.top, lanes.height);
  painter.setBrush(kOverlapColor);
  drawRuns(painter, overlap, axis.left, lanes.top + lanes.height * 0.3, lanes.height * 0.4);
  drawRuns(painter, overlap, axis.left, lanes.overlapTop, kOverlapStrip);
  painter.setBrush(kThresholdColor);
  drawRuns(painter, good, axis.left, lanes.top - 4, 4);
  painter.setBrush(kOverlapColor.darker(130));
  drawRuns(painter, bad, axis.left, lanes.top - 4, 4);
}

void drawDetailed(QPainter& painter, const LevelChart& chart, const Axis& axis, const Lanes& lanes,
                  const QRectF& labels, int64_t first, int64_t last) {
  const int64_t n = static_cast<int64_t>(chart.bands.size());
  const double laneHeight = lanes.height / 2;
  for (int64_t i = std::max<int64_t>(0, first - 1); i <= last && i + 1 < n; ++i) {
    const double t = thresholdAfter(chart, i);
    if (t < axis.from || t > axis.to) continue;
    painter.setPen(QPen(marginAfter(chart, i) > 0 ? kThresholdColor : kOverlapColor, 1, Qt::DashLine));
    painter.drawLine(QPointF(axis.x(t), lanes.top - 4), QPointF(axis.x(t), lanes.top + lanes.height + 2));
  }
  for (int64_t i = first; i <= last; ++i) {
    const LevelBand& band = chart.bands[i];
    const bool tight = chart.tightest >= 0 && (i == chart.tightest || i == chart.tightest + 1);
    const QColor color = tight ? kTightColor : overlapsNeighbour(chart, i) ? kOverlapColor : kBandColor;
    const double x0 = axis.x(band.lo), x1 = axis.x(band.hi);
    const double y = lanes.top + (i % 2) * laneHeight + 2;
    painter.setPen(QPen(color.darker(140), 1));
    painter.setBrush(color);
    painter.drawRect(QRectF(x0, y, std::max(1.0, x1 - x0), laneHeight - 4));
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(kOverlapColor);
  for (int64_t i = std::max<int64_t>(0, first - 1); i <= last && i + 1 < n; ++i) {
    if (marginAfter(chart, i) >= 0) continue;
    const double x0 = axis.x(chart.bands[i + 1].lo), x1 = axis.x(chart.bands[i].hi);
    painter.drawRect(QRectF(x0, lanes.overlapTop, std::max(1.0, x1 - x0), kOverlapStrip));
  }
  if ((last - first + 1) * kMinPixelsPerLabel > axis.width) return;
  painter.setFont(chartFont(11));
  painter.setPen(kAxisColor);
  QFontMetricsF metrics(painter.font());
  for (int64_t i = first; i <= last; ++i) {
    const LevelBand& band = chart.bands[i];
    const double x = axis.x((band.lo + band.hi) / 2);
    if (x < labels.left() || x > labels.right()) continue;
    const QString text =
        metrics.elidedText(fromUtf8(conductorNumbersText(band.mask)), Qt::ElideRight, labels.height());
    painter.save();
    painter.translate(x + metrics.ascent() / 2 - 1, labels.bottom());
    painter.rotate(-90);
    painter.drawText(QPointF(0, 0), text);
    painter.restore();
  }
}

// The tightest pair drawn over everything, at least 2 pixels wide, with a mark above it.
void drawTightest(QPainter& painter, const LevelChart& chart, const Axis& axis, const Lanes& lanes) {
  if (chart.tightest < 0 || chart.tightest + 1 >= static_cast<int64_t>(chart.bands.size())) return;
  const double laneHeight = lanes.height / 2;
  painter.setPen(QPen(kTightColor.darker(140), 1));
  painter.setBrush(kTightColor);
  for (int64_t i : {chart.tightest, chart.tightest + 1}) {
    const LevelBand& band = chart.bands[i];
    const double x0 = axis.x(band.lo), x1 = axis.x(band.hi);
    if (x1 < axis.left || x0 > axis.left + axis.width) continue;
    const double y = lanes.top + (i % 2) * laneHeight + 2;
    const double w = std::max(2.0, x1 - x0);
    painter.drawRect(QRectF(std::min(x0, x1 - w / 2), y, w, laneHeight - 4));
  }
  const double x = axis.x(thresholdAfter(chart, chart.tightest));
  if (x < axis.left || x > axis.left + axis.width) return;
  QPainterPath mark;
  mark.moveTo(x - 6, lanes.top - 16);
  mark.lineTo(x + 6, lanes.top - 16);
  mark.lineTo(x, lanes.top - 6);
  mark.closeSubpath();
  painter.drawPath(mark);
}

QString tightestCaption(const LevelChart& chart) {
  if (chart.tightest < 0 || chart.tightest + 1 >= static_cast<int64_t>(chart.bands.size())) return {};
  const LevelBand& a = chart.bands[chart.tightest];
  const LevelBand& b = chart.bands[chart.tightest + 1];
  return QString::fromUtf8(ct::kChartTightestPair) + QStringLiteral("«") +
         fromUtf8(conductorNumbersText(a.mask)) + QStringLiteral("»") + QString::fromUtf8(ct::kChartAnd) +
         QStringLiteral("«") + fromUtf8(conductorNumbersText(b.mask)) + QStringLiteral("»") +
         QString::fromUtf8(ct::kChartMargin) + shortNumber(b.lo - a.hi, chart.decimalSeparator) +
         QString::fromUtf8(ct::kChartVolt);
}

[[noreturn]] void fileFailure(const std::string& text) {
  throw FailureError(makeFailure(FailureKind::kFile, text));
}

}  // namespace

LevelRange fullRange(const LevelChart& chart) {
  if (chart.bands.empty()) return {};
  // Both bounds ascend with the bands.
  const double lo = chart.bands.front().lo, hi = chart.bands.back().hi;
  const double pad = hi > lo ? (hi - lo) * 0.03 : std::max(0.5, std::fabs(lo) * 0.1);
  return {lo - pad, hi + pad};
}

double readingAtX(const QRectF& area, const LevelRange& range, double x) {
  const double left = area.left() + kMarginLeft;
  const double width = std::max(1.0, area.width() - kMarginLeft - kMarginRight);
  return range.from + (x - left) / width * (range.to - range.from);
}

LevelDrawStats drawLevelChart(QPainter& painter, const QRectF& area, const LevelChart& chart,
                              const LevelRange& range) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.fillRect(area, Qt::white);
  double y = area.top() + kMarginTop;
  painter.setPen(kAxisColor);
  painter.setFont(chartFont(14, true));
  const double textWidth = area.width() - kMarginLeft - kMarginRight;
  auto line = [&](const QString& text, double height) {
    QFontMetricsF metrics(painter.font());
    painter.drawText(QRectF(area.left() + kMarginLeft, y, textWidth, height),
                     Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(text, Qt::ElideRight, textWidth));
    y += height;
  };
  line(fromUtf8(chart.title), kTitleHeight);
  painter.setFont(chartFont(12));
  line(fromUtf8(chart.subtitle), kCaptionHeight);
  line(tightestCaption(chart), kCaptionHeight);
  drawLegend(painter, QPointF(area.left() + kMarginLeft, y + 4));
  y += kLegendHeight;

  const double axisTop = area.bottom() - kAxisHeight;
  const QRectF plot(area.left() + kMarginLeft, y, textWidth, std::max(40.0, axisTop - y));
  const QRectF labels(plot.left(), plot.top(), plot.width(), kLabelHeight);
  Lanes lanes;
  lanes.top = labels.bottom() + 18;
  lanes.overlapTop = axisTop - kOverlapStrip - 3;
  lanes.height = std::max(20.0, lanes.overlapTop - 6 - lanes.top);
  const Axis axis{range.from, range.to, plot.left(), plot.width()};
  drawAxis(painter, axis, plot, axisTop, chart.decimalSeparator);

  LevelDrawStats stats;
  const auto& bands = chart.bands;
  // Both bounds ascend, so the visible bands are one index range.
  const int64_t first = std::lower_bound(bands.begin(), bands.end(), range.from,
                                         [](const LevelBand& b, double v) { return b.hi < v; }) -
                        bands.begin();
  const int64_t last = (std::upper_bound(bands.begin(), bands.end(), range.to,
                                         [](double v, const LevelBand& b) { return v < b.lo; }) -
                        bands.begin()) -
                       1;
  stats.visibleBands = std::max<int64_t>(0, last - first + 1);
  painter.save();
  painter.setClipRect(plot.adjusted(0, -2, 0, 0));
  if (stats.visibleBands > 0) {
    stats.aggregated = stats.visibleBands * kMinPixelsPerBand > plot.width();
    if (stats.aggregated) {
      drawAggregated(painter, chart, axis, lanes, first, last);
    } else {
      drawDetailed(painter, chart, axis, lanes, labels, first, last);
    }
  }
  drawTightest(painter, chart, axis, lanes);
  painter.restore();
  if (stats.aggregated) {
    painter.setFont(chartFont(11));
    painter.setPen(kAxisColor);
    painter.drawText(labels, Qt::AlignLeft | Qt::AlignTop, QString::fromUtf8(ct::kChartAggregated));
  }
  painter.restore();
  return stats;
}

void saveLevelChart(const std::string& path, const LevelChart& chart, const LevelRange& range,
                    const QSize& size) {
  const QString name = fromUtf8(path);
  const bool svg = name.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive);
  const bool png = name.endsWith(QLatin1String(".png"), Qt::CaseInsensitive);
  if (!svg && !png) fileFailure(ct::kChartUnknownFormat + path);
  // The picture is drawn in memory first, then written by the one file writer as every other file.
  QBuffer picture;
  picture.open(QIODevice::WriteOnly);
  const QRectF area(0, 0, size.width(), size.height());
  bool drawn = false;
  if (svg) {
    QSvgGenerator generator;
    generator.setOutputDevice(&picture);
    generator.setSize(size);
    generator.setViewBox(area);
    generator.setTitle(fromUtf8(chart.title));
    QPainter painter;
    if (painter.begin(&generator)) {
      drawLevelChart(painter, area, chart, range);
      drawn = painter.end();
    }
  } else {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter;
    if (painter.begin(&image)) {
      drawLevelChart(painter, area, chart, range);
      painter.end();
      drawn = image.save(&picture, "PNG");
    }
  }
  if (!drawn) fileFailure(ct::kChartNotWritten + path);
  const QByteArray& bytes = picture.data();
  const WriteOutcome outcome = writeFileWhole(
      path, [&](OutputFile& file) { file.write(bytes.constData(), static_cast<size_t>(bytes.size())); });
  if (!outcome.ok()) fileFailure(writeFailureMessage(ct::kChartNotWritten, path, outcome));
}

}  // namespace tarvelin
