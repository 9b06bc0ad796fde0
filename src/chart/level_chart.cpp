// Drawing of the level chart (its model in level_model.h; its files in level_chart_file.cpp).
#include "chart/level_chart.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QSize>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <tuple>
#include <utility>

#include "analysis/adc_codes.h"
#include "analysis/conductors.h"
#include "chart/chart_texts.h"
#include "check/parallel.h"
#include "common/texts.h"

namespace tarvelin {

namespace {

namespace ct = chart_texts;

// The same colours serve both views: blue for ordinary bands and gaps, orange for the tightest
// pair, red for overlaps, green for thresholds that tell neighbours apart and for the analyser or
// ADC error line.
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
// The margin view's left margin holds the gap axis' numbers.
constexpr double kMarginAxisLeft = 70;
// A linear gap axis reaches this many times the deepest overlap above 0.
constexpr double kLinearHeadroom = 3;
// A pointer names the gap of the nearest column with one up to this many pixels away.
constexpr int kPointerReach = 4;
// Axis numbers stand about this far apart.
constexpr double kTickSpacing = 90;

QString fromUtf8(const std::string& text) {
  return QString::fromStdString(text);
}

// A value with 4 significant digits and the chart's decimal separator, for captions.
QString shortNumber(double value, const std::string& separator) {
  QString text = QString::number(value, 'g', 4);
  // The point is replaced after formatting, so the number doesn't depend on the system locale. A
  // small value takes an exponent: 0.00001234 becomes "1,234E-05" with a comma separator.
  text.replace(QLatin1Char('.'), fromUtf8(separator));
  text.replace(QLatin1Char('e'), QLatin1Char('E'));
  return text;
}

// A continuous code with two decimals at most (codes reach 2^32: significant digits would hide the code),
// and the chart's decimal separator.
QString codeNumber(double value, const std::string& separator) {
  // Two decimals are always written, so the point is present and stops the removal of zeros:
  // "100.00" shrinks to "100." and not to "1".
  QString text = QString::number(value, 'f', 2);
  while (text.endsWith(QLatin1Char('0'))) text.chop(1);
  // A whole code has kept its bare point at this stage: "120." becomes "120", while "120.5" is
  // left alone.
  if (text.endsWith(QLatin1Char('.'))) text.chop(1);
  // A tiny negative value rounds to "-0.00" and has been cut down to "-0" by now; the sign would
  // mean nothing to a reader.
  if (text == QLatin1String("-0")) text = QStringLiteral("0");
  text.replace(QLatin1Char('.'), fromUtf8(separator));
  return text;
}

// Sizes are in pixels, not points, so text keeps its proportion to the fixed pixel heights above
// whatever the resolution of the device. The style hint lets Qt pick another sans-serif face where
// the named one isn't installed.
QFont chartFont(double pixels, bool bold = false) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(static_cast<int>(pixels));
  font.setBold(bold);
  return font;
}

// `text` broken into lines no wider than `width` at its blanks, a number kept on the line of its unit; a
// word wider than the line stands alone (and is cut where drawn).
QStringList wrappedLines(const QString& text, const QFontMetricsF& metrics, double width) {
  QStringList lines;
  QString current;
  qsizetype start = 0;
  for (qsizetype k = 0; k <= text.size(); ++k) {
    const bool end = k == text.size();
    if (!end && (text[k] != QLatin1Char(' ') || (k > 0 && text[k - 1].isDigit()))) continue;
    const QString word = text.mid(start, k - start);
    start = k + 1;
    const QString longer = current.isEmpty() ? word : current + QLatin1Char(' ') + word;
    if (current.isEmpty() || metrics.horizontalAdvance(longer) <= width) {
      current = longer;
    } else {
      lines << current;
      current = word;
    }
  }
  lines << current;
  return lines;
}

// Maps readings to pixel columns of the plot.
struct Axis {
  // `to` must be greater than `from`, since both mappings divide by their difference; fullRange
  // and tightestRange pad their results for this reason.
  double from, to, left, width;
  double x(double volts) const { return left + (volts - from) / (to - from) * width; }
  // The pixel column of a reading, clamped into the plot.
  int column(double volts, int columns) const {
    // With 0 to 5 V over 500 pixels, 2.345 V gives floor(234.5) = 234. A reading of exactly 5 V
    // gives 500 and is clamped to 499. Clamping happens before the cast, so a reading far outside
    // the range can't overflow the int.
    double c = std::floor((volts - from) / (to - from) * width);
    return static_cast<int>(std::clamp(c, 0.0, static_cast<double>(columns - 1)));
  }
};

double thresholdAfter(const LevelChart& chart, int64_t i) {
  return chart.thresholdAfter(i);
}
// The first band has no lower neighbour and the last no upper one, hence the index checks before
// each query.
bool overlapsNeighbour(const LevelChart& chart, int64_t i) {
  const int64_t n = chart.size();
  return (i > 0 && chart.overlapAfter(i - 1)) || (i + 1 < n && chart.overlapAfter(i));
}

// The unit of readings and gaps after a number.
const char* unitOf(const LevelChart& chart) {
  return inCodes(chart) ? ct::kChartLsb : ct::kChartVolt;
}

// A 1-2-5 step giving about `wanted` pixels between axis numbers.
double tickStep(double span, double width) {
  // For a span of 3 over 900 pixels, raw is 3 / 10 = 0.3 and power 0.1; factors 1 and 2 give too
  // small a step, so 0.5 is returned. The step is rounded up, so numbers stand at least as far
  // apart as wanted, except in plots narrower than one spacing.
  double raw = span / std::max(1.0, width / kTickSpacing);
  double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double factor : {1.0, 2.0, 5.0, 10.0}) {
    if (raw <= factor * power) return factor * power;
  }
  return 10 * power;
}

void drawAxis(QPainter& painter, const Axis& axis, const QRectF& plot, double axisTop,
              const std::string& separator, const char* caption) {
  const double step = tickStep(axis.to - axis.from, axis.width);
  // Enough decimals to show the step itself: 0.5 needs ceil(0.301) = 1, and steps of 1 or more
  // need none. The small subtraction keeps a logarithm that lands a hair above a whole number, as
  // for 0.1, from adding a decimal.
  const int decimals = std::max(0, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
  painter.setFont(chartFont(11));
  QFontMetricsF metrics(painter.font());
  // k counts whole steps and the value is k * step, so rounding errors don't add up along the axis
  // as they would if the step were added repeatedly.
  for (double k = std::ceil(axis.from / step); k * step <= axis.to; k += 1) {
    const double value = k * step;
    const double x = axis.x(value);
    painter.setPen(QPen(kGridColor, 1));
    // Grid lines run through the plot and are drawn before the bands and gap columns, which
    // therefore cover them.
    painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    painter.setPen(QPen(kAxisColor, 1));
    painter.drawLine(QPointF(x, axisTop), QPointF(x, axisTop + 5));
    QString text = QString::number(value, 'f', decimals);
    // The text is a signed zero when all characters but the sign and the decimal point are zeros:
    // "-0.00" has 3 zeros, and 5 - 1 - 1 = 3. This must run before the separator is replaced.
    if (text.startsWith(QLatin1Char('-')) && text.count(QLatin1Char('0')) == text.size() - 1 - (decimals > 0))
      text.remove(0, 1);  // "-0"
    text.replace(QLatin1Char('.'), fromUtf8(separator));
    const double w = metrics.horizontalAdvance(text);
    painter.drawText(QRectF(x - w / 2 - 2, axisTop + 6, w + 4, metrics.height()), Qt::AlignCenter, text);
  }
  painter.setPen(QPen(kAxisColor, 1));
  painter.drawLine(QPointF(axis.left, axisTop), QPointF(axis.left + axis.width, axisTop));
  painter.drawText(QRectF(axis.left, axisTop + 8 + metrics.height(), axis.width, metrics.height() + 2),
                   Qt::AlignCenter, QString::fromUtf8(caption));
}

struct LegendItem {
  QColor color;
  bool line;  // a dashed line in place of a filled box
  const char* text;
};

// The legend's items from left to right; a line item stands upright (the level view's thresholds) or lies
// flat (the margin view's error line).
void drawLegendItems(QPainter& painter, QPointF at, std::initializer_list<LegendItem> items, bool upright) {
  painter.setFont(chartFont(11));
  QFontMetricsF metrics(painter.font());
  const double box = 10;
  for (const LegendItem& item : items) {
    if (item.line) {
      painter.setPen(QPen(item.color, 1.5, Qt::DashLine));
      if (upright)
        painter.drawLine(QPointF(at.x() + box / 2, at.y()), QPointF(at.x() + box / 2, at.y() + box));
      else
        painter.drawLine(QPointF(at.x(), at.y() + box / 2), QPointF(at.x() + box, at.y() + box / 2));
    } else {
      painter.setPen(Qt::NoPen);
      painter.setBrush(item.color);
      painter.drawRect(QRectF(at.x(), at.y(), box, box));
    }
    painter.setPen(kAxisColor);
    const QString caption = QString::fromUtf8(item.text);
    painter.drawText(QPointF(at.x() + box + 4, at.y() + box - 1), caption);
    // The position is the function's own copy, moved on by the box, the measured caption and a
    // space of 16 pixels, so items follow one another whatever the length of their texts.
    at.rx() += box + 4 + metrics.horizontalAdvance(caption) + 16;
  }
}

void drawLegend(QPainter& painter, QPointF at, bool codes) {
  drawLegendItems(painter, at,
                  {{kBandColor, false, codes ? ct::kChartStateBand : ct::kChartBand},
                   {kThresholdColor, true, ct::kChartThreshold},
                   {kTightColor, false, ct::kChartTightest},
                   {kOverlapColor, false, codes ? ct::kChartCodeOverlap : ct::kChartOverlap}},
                  true);
}

// Draws the runs of columns where `counts` (a difference array over the columns) is positive.
void drawRuns(QPainter& painter, const std::vector<int>& counts, double left, double top, double height) {
  // The running sum of the difference array is the number of marked runs covering the current
  // column.
  int level = 0;
  int start = -1;
  // The array has one element more than there are columns, to take the end mark of a run that
  // reaches the last column.
  const int columns = static_cast<int>(counts.size()) - 1;
  // The loop goes one step past the last column, where `on` is false, so a run still open at the
  // right edge gets drawn.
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

// Both ends are inclusive. Marking 3 to 5 adds 1 at column 3 and takes 1 away at column 6, so the
// running sum is 1 over columns 3, 4 and 5. `last` must be at most the column count minus 1, which
// Axis::column ensures.
void markRun(std::vector<int>& counts, int first, int last) {
  ++counts[first];
  --counts[last + 1];
}

struct Lanes {
  double top, height;  // both lanes together
  double overlapTop;
};

// Throws RunCancelled when `cancel` is set, read every kPollChunk bands.
void pollEvery(const std::atomic<bool>* cancel, int64_t i) {
  if (cancel && i % kPollChunk == 0 && cancel->load(std::memory_order_relaxed)) throw RunCancelled{};
}

void drawAggregated(QPainter& painter, const LevelChart& chart, const Axis& axis, const Lanes& lanes,
                    int64_t first, int64_t last, const std::atomic<bool>* cancel) {
  const int columns = std::max(1, static_cast<int>(std::floor(axis.width)));
  std::vector<int> cover(columns + 1, 0), overlap(columns + 1, 0);
  std::vector<int> good(columns + 1, 0), bad(columns + 1, 0);
  const int64_t n = chart.size();
  for (int64_t i = first; i <= last; ++i) {
    pollEvery(cancel, i);
    markRun(cover, axis.column(chart.lo(i), columns), axis.column(chart.hi(i), columns));
  }
  // Every overlap of two bands lies within an overlap of neighbours, since both bounds ascend; where a path's
  // bands pass their neighbours, the neighbours' overlaps are still those the analysis judges the row by.
  for (int64_t i = std::max<int64_t>(0, first - 1); i <= last && i + 1 < n; ++i) {
    pollEvery(cancel, i);
    if (chart.overlapAfter(i))
      markRun(overlap, axis.column(chart.overlapFrom(i), columns), axis.column(chart.overlapTo(i), columns));
    const double t = thresholdAfter(chart, i);
    if (t >= axis.from && t <= axis.to) {
      const int c = axis.column(t, columns);
      markRun(chart.toldApartAfter(i) ? good : bad, c, c);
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

// Thresholds are drawn first and the bands over them, then the overlap strip, and last the
// conductor lists if there is room for them.
void drawDetailed(QPainter& painter, const LevelChart& chart, const Axis& axis, const Lanes& lanes,
                  const QRectF& labels, int64_t first, int64_t last) {
  const int64_t n = chart.size();
  const double laneHeight = lanes.height / 2;
  for (int64_t i = std::max<int64_t>(0, first - 1); i <= last && i + 1 < n; ++i) {
    const double t = thresholdAfter(chart, i);
    if (t < axis.from || t > axis.to) continue;
    painter.setPen(QPen(chart.toldApartAfter(i) ? kThresholdColor : kOverlapColor, 1, Qt::DashLine));
    painter.drawLine(QPointF(axis.x(t), lanes.top - 4), QPointF(axis.x(t), lanes.top + lanes.height + 2));
  }
  for (int64_t i = first; i <= last; ++i) {
    const LevelBand band{0, chart.lo(i), chart.hi(i)};
    const bool tight = chart.tightest >= 0 && (i == chart.tightest || i == chart.tightest + 1);
    // The tightest pair takes precedence over the overlap colour, so an overlapping tightest pair
    // is orange here; its overlap still shows in the strip below.
    const QColor color = tight ? kTightColor : overlapsNeighbour(chart, i) ? kOverlapColor : kBandColor;
    const double x0 = axis.x(band.lo), x1 = axis.x(band.hi);
    // Even bands go in the upper lane and odd ones in the lower, so overlapping neighbours don't
    // hide each other.
    const double y = lanes.top + (i % 2) * laneHeight + 2;
    painter.setPen(QPen(color.darker(140), 1));
    painter.setBrush(color);
    // A band narrower than a pixel is widened to 1 so that it remains visible.
    painter.drawRect(QRectF(x0, y, std::max(1.0, x1 - x0), laneHeight - 4));
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(kOverlapColor);
  for (int64_t i = std::max<int64_t>(0, first - 1); i <= last && i + 1 < n; ++i) {
    if (!chart.overlapAfter(i)) continue;
    const double x0 = axis.x(chart.overlapFrom(i)), x1 = axis.x(chart.overlapTo(i));
    painter.drawRect(QRectF(x0, lanes.overlapTop, std::max(1.0, x1 - x0), kOverlapStrip));
  }
  // In a plot 968 pixels wide, lists are written for up to 74 bands (74 * 13 = 962); with 75 the
  // text would be too dense.
  if ((last - first + 1) * kMinPixelsPerLabel > axis.width) return;
  painter.setFont(chartFont(11));
  painter.setPen(kAxisColor);
  QFontMetricsF metrics(painter.font());
  std::vector<int64_t> shown;
  for (int64_t i = first; i <= last; ++i) shown.push_back(i);
  // The masks are fetched in one call for the whole visible range; the entry for band i is at i -
  // first.
  const std::vector<uint32_t> masks = chart.masks(shown);
  for (int64_t i = first; i <= last; ++i) {
    const double x = axis.x((chart.lo(i) + chart.hi(i)) / 2);
    // A band can be visible in part while its centre lies outside the plot; its list would then
    // stand over the margin.
    if (x < labels.left() || x > labels.right()) continue;
    const QString text = metrics.elidedText(
        fromUtf8(chart.conductorsOf(masks[static_cast<size_t>(i - first)])), Qt::ElideRight, labels.height());
    painter.save();
    // The origin moves to the foot of the label area before the turn by -90 degrees, so the text
    // runs upwards from there. The shift by half the ascent centres the letters on the band. The
    // text's length lies along the height of the area, which is why that height limits the elision
    // above.
    painter.translate(x + metrics.ascent() / 2 - 1, labels.bottom());
    painter.rotate(-90);
    painter.drawText(QPointF(0, 0), text);
    painter.restore();
  }
}

// The tightest pair drawn over everything, at least 2 pixels wide, with a mark above it.
void drawTightest(QPainter& painter, const LevelChart& chart, const Axis& axis, const Lanes& lanes) {
  // There must be a band after the tightest index, because it names the lower band of a pair. A
  // negative index means that no pair is given.
  if (chart.tightest < 0 || chart.tightest + 1 >= chart.size()) return;
  const double laneHeight = lanes.height / 2;
  painter.setPen(QPen(kTightColor.darker(140), 1));
  painter.setBrush(kTightColor);
  for (int64_t i : {chart.tightest, chart.tightest + 1}) {
    const double x0 = axis.x(chart.lo(i)), x1 = axis.x(chart.hi(i));
    if (x1 < axis.left || x0 > axis.left + axis.width) continue;
    const double y = lanes.top + (i % 2) * laneHeight + 2;
    const double w = std::max(2.0, x1 - x0);
    // A band widened to 2 pixels is moved left where needed to stay over its true place: from 100
    // to 100.5 it is drawn at min(100, 99.5) = 99.5. A wide band keeps its left edge.
    painter.drawRect(QRectF(std::min(x0, x1 - w / 2), y, w, laneHeight - 4));
  }
  // The mark points at the threshold between the two bands, and is left out when that lies outside
  // the plot even if part of a band is visible.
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
  // The empty text still takes up its caption line in drawChart, so the plot doesn't move when a
  // chart has no tightest pair.
  if (chart.tightest < 0 || chart.tightest + 1 >= chart.size()) return {};
  const std::vector<uint32_t> masks = chart.masks({chart.tightest, chart.tightest + 1});
  return QString::fromUtf8(ct::kChartTightestPair) + QStringLiteral("«") +
         fromUtf8(chart.conductorsOf(masks[0])) + QStringLiteral("»") + QString::fromUtf8(ct::kChartAnd) +
         QStringLiteral("«") + fromUtf8(chart.conductorsOf(masks[1])) + QStringLiteral("»") +
         QString::fromUtf8(ct::kChartMargin) +
         shortNumber(chart.gapAfter(chart.tightest), chart.decimalSeparator) +
         QString::fromUtf8(unitOf(chart));
}

// The drawing and the pointer functions both take the margin from here; a different value in one
// of them would shift the band found under the pointer.
double leftMargin(ChartView view) {
  return view == ChartView::kMargins ? kMarginAxisLeft : kMarginLeft;
}

// The plot's pixel columns: whole pixels, so that the margin view's columns are the screen's.
double plotWidth(const QRectF& area, ChartView view) {
  // For an area 1000 pixels wide this gives 968 columns in the level view and 914 in the margin
  // view. The minimum of 1 keeps readingAtX from dividing by zero in a very narrow area.
  return std::max(1.0, std::floor(area.width() - leftMargin(view) - kMarginRight));
}

// Where gap i stands on the reading axis.
double gapPosition(const LevelChart& chart, int64_t i) {
  // Band i + 1 must exist. marginColumns computes the same middle itself from a carried value; the
  // two must agree, or the selection line and the tightest mark would leave the columns they
  // belong to.
  return (chart.nominal(i) + chart.nominal(i + 1)) / 2;
}

void drawMarginLegend(QPainter& painter, QPointF at, bool codes) {
  drawLegendItems(painter, at,
                  {{kBandColor, false, ct::kChartGap},
                   {kOverlapColor, false, codes ? ct::kChartCodeOverlap : ct::kChartOverlap},
                   {kThresholdColor, true, codes ? ct::kChartAdcError : ct::kChartLargestError},
                   {kTightColor, false, ct::kChartTightest}},
                  false);
}

// The gap axis: log10 of the gap when every gap shown is positive, else linear around 0.
struct GapAxis {
  bool log = false;
  // These defaults remain when no column holds a gap, so the axis still has a span to divide by.
  double low = 0, high = 1;  // in axis units (log10 volts or volts)
  double top = 0, height = 1;
  // On a logarithmic axis the gap must be positive; gapAxis picks that kind only when the smallest
  // gap shown is.
  double unit(double gap) const { return log ? std::log10(gap) : gap; }
  double y(double gap) const {
    // Values beyond the axis land on its edge, so a gap cut off by the linear headroom still fills
    // its column to the top.
    const double u = std::clamp(unit(gap), low, high);
    return top + height - (u - low) / (high - low) * height;
  }
};

GapAxis gapAxis(const MarginColumns& columns, const LevelChart& chart, const QRectF& plot) {
  double smallest = std::numeric_limits<double>::infinity(), largest = -smallest;
  for (double gap : columns.gap) {
    // Columns without a gap hold infinity and mustn't influence the limits.
    if (!std::isfinite(gap)) continue;
    smallest = std::min(smallest, gap);
    largest = std::max(largest, gap);
  }
  GapAxis axis;
  axis.top = plot.top();
  axis.height = plot.height();
  if (!std::isfinite(smallest)) return axis;
  // The whole row decides the kind of axis, so panning keeps it.
  const double rowSmallest =
      chart.tightest >= 0 && chart.tightest + 1 < chart.size() ? chart.gapAfter(chart.tightest) : smallest;
  // One overlap or zero gap anywhere in the row makes the axis linear, even when the gaps in view
  // are all positive.
  axis.log = rowSmallest > 0 && smallest > 0;
  if (axis.log) {
    double high = largest;
    if (chart.largestAnalyserError > 0) high = std::max(high, chart.largestAnalyserError);
    // The limits are whole decades: gaps from 0.003 to 0.2 give floor(-2.52) = -3 and ceil(-0.70)
    // = 0, an axis from 0.001 to 1.
    axis.low = std::floor(std::log10(smallest));
    // The ADC's error is shown however wide the gaps are (how far the tight places lie above it), clear
    // of the axis' lower edge.
    if (inCodes(chart) && chart.largestAnalyserError > 0)
      axis.low = std::min(axis.low, std::floor(std::log10(chart.largestAnalyserError) - 0.25));
    // At least one decade is kept, so equal limits, such as a single gap of exactly 0.01, can't
    // give an axis of zero height.
    axis.high = std::max(axis.low + 1, std::ceil(std::log10(high)));
  } else {
    const double depth = std::max(-smallest, 0.0);
    // Tall positive gaps are cut off where overlaps would be squeezed to nothing.
    double high = std::max(largest, 0.0);
    // With an overlap 0.01 deep and a largest gap of 2, the top is cut to 0.03, leaving the
    // overlap a quarter of the height before padding.
    if (depth > 0) high = std::min(high, depth * kLinearHeadroom);
    // The error extends the axis if it is below four times the larger side. A greater one would
    // flatten the gaps, so it is left off the axis and drawMargins then omits its line.
    if (chart.largestAnalyserError > 0 && chart.largestAnalyserError < std::max(high, depth) * 4)
      high = std::max(high, chart.largestAnalyserError);
    // The tiny minimum keeps the span positive when the gaps shown are all zero; without it the
    // axis would have equal limits.
    const double span = std::max(high + depth, 1e-300);
    axis.low = -depth - span * 0.05;
    axis.high = high + span * 0.05;
  }
  return axis;
}

void drawGapTicks(QPainter& painter, const GapAxis& axis, const QRectF& plot, const std::string& separator) {
  painter.setFont(chartFont(11));
  QFontMetricsF metrics(painter.font());
  // Takes a value already in axis units, a power of ten on the logarithmic axis, so it computes
  // the height itself and doesn't go through y(), which would take the logarithm again.
  auto tick = [&](double unitValue, const QString& text) {
    const double y = axis.top + axis.height - (unitValue - axis.low) / (axis.high - axis.low) * axis.height;
    painter.setPen(QPen(kGridColor, 1));
    painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    painter.setPen(kAxisColor);
    painter.drawText(QRectF(plot.left() - kMarginAxisLeft + 2, y - metrics.height() / 2, kMarginAxisLeft - 8,
                            metrics.height()),
                     Qt::AlignRight | Qt::AlignVCenter, text);
  };
  if (axis.log) {
    const double decades = axis.high - axis.low;
    // Whole decades are skipped to keep numbers at least 28 pixels apart: 12 decades in 140 pixels
    // have room for 5 intervals, so the step is ceil(12 / 5) = 3.
    const double step = std::max(1.0, std::ceil(decades / std::max(1.0, axis.height / 28)));
    for (double k = axis.low; k <= axis.high + 1e-9; k += step)
      tick(k, shortNumber(std::pow(10.0, k), separator));
  } else {
    // tickStep assumes 90 pixels between numbers, which suits wide texts side by side. Scaling the
    // height by 90 / 40 brings the spacing down to about 40 pixels for lines of text above one
    // another.
    const double step = tickStep(axis.high - axis.low, axis.height * kTickSpacing / 40);
    // Rounding up a small negative quotient can give a negative zero, so the tick at 0 is passed
    // as a plain 0.0 to avoid "-0".
    for (double k = std::ceil(axis.low / step); k * step <= axis.high; k += 1)
      tick(k * step, shortNumber(std::abs(k) < 1e-9 ? 0.0 : k * step, separator));
  }
  painter.setPen(QPen(kAxisColor, 1));
  painter.drawLine(QPointF(plot.left(), plot.top()), QPointF(plot.left(), plot.bottom()));
}

// The pixel column of the margin view that gap i falls in (as marginColumns places it); -1 outside the range.
int gapColumn(const LevelChart& chart, const Axis& axis, int64_t i, int columns) {
  if (i < 0 || i + 1 >= chart.size()) return -1;
  const double x = gapPosition(chart, i);
  if (x < axis.from || x > axis.to) return -1;
  return std::min(columns - 1, static_cast<int>((x - axis.from) * (columns / (axis.to - axis.from))));
}

void drawMargins(QPainter& painter, const LevelChart& chart, const Axis& axis, const QRectF& plot,
                 int64_t selected, const std::atomic<bool>* cancel) {
  const int columns = static_cast<int>(axis.width);
  const MarginColumns found = marginColumns(chart, {axis.from, axis.to}, columns, cancel);
  const GapAxis gaps = gapAxis(found, chart, plot);
  drawGapTicks(painter, gaps, plot, chart.decimalSeparator);
  painter.save();
  painter.setClipRect(plot);
  const double base = gaps.log ? plot.bottom() : gaps.y(0);
  // The top and the bottom of column c's bar.
  auto barOf = [&](int c) {
    const double y = gaps.y(found.gap[static_cast<size_t>(c)]);
    return std::pair{std::min(y, base), std::min(y, base) + std::max(1.0, std::fabs(base - y))};
  };
  auto hasBar = [&](int c) {
    return c >= 0 && c < columns && std::isfinite(found.gap[static_cast<size_t>(c)]);
  };
  painter.setPen(Qt::NoPen);
  for (int c = 0; c < columns; ++c) {
    if (!hasBar(c)) continue;
    const auto [top, bottom] = barOf(c);
    painter.setBrush(found.overlap[static_cast<size_t>(c)] ? kOverlapColor : kBandColor);
    painter.drawRect(QRectF(axis.left + c, top, 1, bottom - top));
  }
  // The tightest pair's bar in the legend's colour, two pixels wide where its right neighbour is empty; an
  // overlap stays red, as the legend's overlap.
  const int tight = gapColumn(chart, axis, chart.tightest, columns);
  if (hasBar(tight) && !found.overlap[static_cast<size_t>(tight)]) {
    const auto [top, bottom] = barOf(tight);
    painter.setBrush(kTightColor);
    painter.drawRect(QRectF(axis.left + tight, top, hasBar(tight + 1) ? 1 : 2, bottom - top));
  }
  if (!gaps.log) {
    painter.setPen(QPen(kAxisColor, 1));
    painter.drawLine(QPointF(plot.left(), base), QPointF(plot.right(), base));
  }
  if (chart.largestAnalyserError > 0) {
    const double u = gaps.unit(chart.largestAnalyserError);
    if (u >= gaps.low && u <= gaps.high) {
      const double y = gaps.y(chart.largestAnalyserError);
      painter.setPen(QPen(kThresholdColor, 1.5, Qt::DashLine));
      painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    }
  }
  // The selection stands above and below the selected gap's bar, leaving the bar itself to be seen.
  const int chosen = gapColumn(chart, axis, selected, columns);
  if (chosen >= 0) {
    const double x = axis.left + chosen;
    double top = plot.bottom(), bottom = plot.bottom();
    if (hasBar(chosen)) std::tie(top, bottom) = barOf(chosen);
    constexpr double kClear = 4;
    painter.setPen(QPen(Qt::black, 1));
    if (top - kClear > plot.top()) painter.drawLine(QPointF(x, plot.top()), QPointF(x, top - kClear));
    if (bottom + kClear < plot.bottom())
      painter.drawLine(QPointF(x, bottom + kClear), QPointF(x, plot.bottom()));
  }
  painter.restore();
  if (chart.tightest >= 0 && chart.tightest + 1 < chart.size()) {
    const double x = axis.x(gapPosition(chart, chart.tightest));
    if (x >= plot.left() && x <= plot.right()) {
      painter.setPen(QPen(kTightColor.darker(140), 1));
      painter.setBrush(kTightColor);
      QPainterPath mark;
      mark.moveTo(x - 6, plot.top() - 12);
      mark.lineTo(x + 6, plot.top() - 12);
      mark.lineTo(x, plot.top() - 2);
      mark.closeSubpath();
      painter.drawPath(mark);
    }
  }
  painter.setFont(chartFont(11));
  painter.setPen(kAxisColor);
  painter.drawText(
      QRectF(plot.left() + 6, plot.top() + 2, plot.width() - 12, 16), Qt::AlignLeft | Qt::AlignTop,
      QString::fromUtf8(inCodes(chart) ? (gaps.log ? ct::kChartGapAxisLsbLog : ct::kChartGapAxisLsb)
                                       : (gaps.log ? ct::kChartGapAxisLog : ct::kChartGapAxis)));
}

}  // namespace

double readingAtX(const QRectF& area, const LevelRange& range, double x, ChartView view) {
  const double left = area.left() + leftMargin(view);
  // This is the inverse of Axis::x. In a level view 1000 pixels wide, x = 500 lies (500 - 16) /
  // 968 = 0.5 of the way through the range. Positions in the margins aren't clamped and give
  // readings outside the range.
  return range.from + (x - left) / plotWidth(area, view) * (range.to - range.from);
}

int64_t bandAt(const QRectF& area, const LevelChart& chart, const LevelRange& range, ChartView view,
               double x) {
  const int64_t n = chart.size();
  if (n == 0) return -1;
  if (view == ChartView::kLevels) {
    const double reading = readingAtX(area, range, x, view);
    // Past the last nominal reading the search returns n, which is limited to the last band.
    // Otherwise the nearer neighbour wins: between 1.0 and 2.0 a reading of 1.4 picks the lower
    // band, and 1.5, a tie, the upper.
    const int64_t above = std::min(firstNominalFrom(chart, reading), n - 1);
    if (above > 0 && reading - chart.nominal(above - 1) < chart.nominal(above) - reading) return above - 1;
    return above;
  }
  const int columns = static_cast<int>(plotWidth(area, view));
  // The columns are computed just as drawMargins does it, so the pair returned is the one whose
  // gap is drawn under the pointer.
  const MarginColumns found = marginColumns(chart, range, columns);
  // Rounding down matters left of the plot: -0.5 must become -1, where a plain cast would give
  // column 0.
  const int at = static_cast<int>(std::floor(x - (area.left() + leftMargin(view))));
  // The nearest column with a gap, a few pixels either way.
  for (int d = 0; d <= kPointerReach; ++d) {
    // At equal distance the left column is tried first. Both candidates are the same column when d
    // is 0.
    for (int c : {at - d, at + d}) {
      if (c >= 0 && c < columns && found.pair[static_cast<size_t>(c)] >= 0)
        return found.pair[static_cast<size_t>(c)];
    }
  }
  return -1;
}

std::string bandDescription(const LevelChart& chart, int64_t i) {
  // An index of -1, as bandAt returns for no hit, gives an empty description.
  if (i < 0 || i >= chart.size()) return {};
  const std::string& sep = chart.decimalSeparator;
  const bool codes = inCodes(chart);
  // Positions in codes keep two decimals, as four significant digits would round a large code.
  // Gaps use significant digits in either unit, since a small gap would vanish at two decimals.
  auto number = [&](double v) { return (codes ? codeNumber(v, sep) : shortNumber(v, sep)).toStdString(); };
  auto reading = [&](double v) { return number(v) + unitOf(chart); };
  auto gap = [&](double v) { return shortNumber(v, sep).toStdString() + unitOf(chart); };
  const bool next = i + 1 < chart.size();
  const std::vector<uint32_t> masks = next ? chart.masks({i, i + 1}) : chart.masks({i});
  std::string text = std::string(ct::kChartBandOf) + "«" + chart.conductorsOf(masks[0]) + "»" +
                     ct::kChartNominal + reading(chart.nominal(i)) + ct::kChartFrom + number(chart.lo(i)) +
                     ct::kChartTo + reading(chart.hi(i));
  if (codes)
    text += ct::kChartCodes + std::to_string(adcCode(chart.lo(i), chart.adcBits)) + ct::kChartCodesTo +
            std::to_string(adcCode(chart.hi(i), chart.adcBits)) + ct::kChartCodesEnd;
  if (next) {
    text += codes ? ct::kChartThresholdCode + std::to_string(static_cast<uint32_t>(chart.thresholdAfter(i)))
                  : ct::kChartThresholdAbove + reading(chart.thresholdAfter(i));
    text += ct::kChartGapTo + std::string("«") + chart.conductorsOf(masks[1]) + "» " + gap(chart.gapAfter(i));
    // The gap can be positive while both bounds fall on the same code, so the shared codes are
    // mentioned separately from the number.
    if (codes && !chart.toldApartAfter(i)) text += ct::kChartCodesShared;
  } else {
    text += ct::kChartNoThresholdAbove;
  }
  return text;
}

LevelDrawStats drawLevelChart(QPainter& painter, const QRectF& area, const LevelChart& chart,
                              const LevelRange& range) {
  return drawChart(painter, area, chart, range, ChartView::kLevels);
}

LevelDrawStats drawChart(QPainter& painter, const QRectF& area, const LevelChart& chart,
                         const LevelRange& range, ChartView view, int64_t selected,
                         const std::atomic<bool>* cancel) {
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
  // The chain's caption names every setting the chart was drawn with: it wraps rather than losing its end.
  for (const QString& text : wrappedLines(fromUtf8(chart.subtitle), QFontMetricsF(painter.font()), textWidth))
    line(text, kCaptionHeight);
  line(tightestCaption(chart), kCaptionHeight);
  if (view == ChartView::kMargins)
    drawMarginLegend(painter, QPointF(area.left() + kMarginLeft, y + 4), inCodes(chart));
  else
    drawLegend(painter, QPointF(area.left() + kMarginLeft, y + 4), inCodes(chart));
  y += kLegendHeight;

  const double axisTop = area.bottom() - kAxisHeight;
  const QRectF plot(area.left() + leftMargin(view), y, plotWidth(area, view), std::max(40.0, axisTop - y));
  const Axis axis{range.from, range.to, plot.left(), plot.width()};
  LevelDrawStats stats;
  if (view == ChartView::kMargins) {
    const QRectF gapsPlot = plot.adjusted(0, 16, 0, -4);
    drawAxis(painter, axis, gapsPlot, axisTop, chart.decimalSeparator,
             inCodes(chart) ? ct::kChartAxisCodes : ct::kChartAxis);
    drawMargins(painter, chart, axis, gapsPlot, selected, cancel);
    stats.aggregated = true;
    painter.restore();
    return stats;
  }
  // The visible bands lie within one index range.
  const int64_t first = chart.firstReaching(range.from), last = chart.lastReaching(range.to);
  // The conductor lists stand upright above the bands when there is room for them; their strip grows to
  // hold the longest shown (the open state's among them), up to half the plot.
  double labelHeight = kLabelHeight;
  const int64_t visible = std::max<int64_t>(0, last - first + 1);
  if (visible > 0 && visible * kMinPixelsPerLabel <= plot.width()) {
    const QFontMetricsF metrics(chartFont(11));
    std::vector<int64_t> shown;
    for (int64_t i = first; i <= last; ++i) shown.push_back(i);
    for (uint32_t mask : chart.masks(shown))
      labelHeight = std::max(labelHeight, metrics.horizontalAdvance(fromUtf8(chart.conductorsOf(mask))) + 4);
    labelHeight = std::min(labelHeight, std::max(kLabelHeight, plot.height() / 2));
  }
  const QRectF labels(plot.left(), plot.top(), plot.width(), labelHeight);
  Lanes lanes;
  lanes.top = labels.bottom() + 18;
  lanes.overlapTop = axisTop - kOverlapStrip - 3;
  lanes.height = std::max(20.0, lanes.overlapTop - 6 - lanes.top);
  drawAxis(painter, axis, plot, axisTop, chart.decimalSeparator,
           inCodes(chart) ? ct::kChartAxisCodes : ct::kChartAxis);

  stats.visibleBands = std::max<int64_t>(0, last - first + 1);
  painter.save();
  painter.setClipRect(plot.adjusted(0, -2, 0, 0));
  if (stats.visibleBands > 0) {
    stats.aggregated = stats.visibleBands * kMinPixelsPerBand > plot.width();
    if (stats.aggregated) {
      drawAggregated(painter, chart, axis, lanes, first, last, cancel);
    } else {
      drawDetailed(painter, chart, axis, lanes, labels, first, last);
    }
  }
  drawTightest(painter, chart, axis, lanes);
  if (selected >= 0 && selected < chart.size()) {
    const double x = axis.x(chart.nominal(selected));
    painter.setPen(QPen(Qt::black, 1));
    painter.drawLine(QPointF(x, lanes.top - 4), QPointF(x, lanes.top + lanes.height + 2));
  }
  painter.restore();
  if (stats.aggregated) {
    painter.setFont(chartFont(11));
    painter.setPen(kAxisColor);
    painter.drawText(labels, Qt::AlignLeft | Qt::AlignTop, QString::fromUtf8(ct::kChartAggregated));
  }
  painter.restore();
  return stats;
}

}  // namespace tarvelin
