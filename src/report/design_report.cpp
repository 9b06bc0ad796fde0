// Laying out and drawing the design report into a PDF held in memory, then writing it as every other file.
#include "report/design_report.h"

#include <QBuffer>
#include <QDateTime>
#include <QFont>
#include <QFontMetricsF>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>
#include <functional>
#include <new>
#include <vector>

#include "common/ascii_case.h"
#include "common/failure.h"
#include "common/file_writer.h"
#include "common/texts.h"
#include "report/report_texts.h"
#include "session/output_rows.h"

namespace tarvelin {

namespace {

namespace rt = report_texts;

// Device units of a tenth of a point: fonts take whole device pixels, and 0.1 pt is fine enough for 8.5 pt.
constexpr int kResolution = 720;
// Must equal kResolution / 72, as a point is 1/72 inch: 720 / 72 = 10 units. The layout measures
// and draws in these units, so the two constants change together.
constexpr double kPoint = 10;
// In QMarginsF order: left, top, right, bottom.
const QMarginsF kPageMarginsMm(18, 14, 18, 12);
// The foot of each page, below the content: the page number.
constexpr double kFooter = 22 * kPoint;
// The chart is drawn at this size in the chart's own pixels and scaled to the text width: its fonts of 11 to
// 14 pixels become 6.5 to 8 points.
constexpr double kChartWidth = 840, kChartHeight = 440;

// Sizes the font in device pixels, so that measuring and drawing agree. The cast drops any
// fraction: 8.5 points give 85 pixels, while 8.55 would give 85 too.
QFont reportFont(double points, bool bold = false) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(static_cast<int>(points * kPoint));
  font.setBold(bold);
  return font;
}

QString qt(const std::string& text) {
  return QString::fromStdString(text);
}

using Draw = std::function<void(QPainter&)>;

// Blocks placed one under another onto pages; each page's drawing is kept until the number of pages is known.
class Pages {
 public:
  // Starts with one empty page, so pages_.back() is valid before the first block. `height` is the
  // whole area inside the margins; the footer's share is taken off here, and blocks are laid out
  // down to bottom_.
  Pages(QPdfWriter& writer, double width, double height)
      : writer_(writer), width_(width), bottom_(height - kFooter), pages_(1) {}

  double width() const { return width_; }
  int count() const { return static_cast<int>(pages_.size()); }
  const std::vector<Draw>& page(int i) const { return pages_[static_cast<size_t>(i)]; }

  // Measures against the writer rather than the screen, so lines wrap as they will in the PDF. The
  // rectangle is practically endless in height, which leaves `width` alone to decide the wrapping;
  // the drawing code must use the same font, width and wrap flag or the text will not fit its
  // block.
  double textHeight(const QFont& font, const QString& text, double width) const {
    QFontMetricsF metrics(font, &writer_);
    return metrics.boundingRect(QRectF(0, 0, width, 1e9), Qt::TextWordWrap, text).height();
  }
  // Makes room for `height`, on a new page when the page has too little left.
  void room(double height) {
    // A block taller than a whole page still goes onto a fresh one: without the test of y_ it
    // would leave a blank page before it. A block that ends exactly at bottom_ stays.
    if (y_ > 0 && y_ + height > bottom_) newPage();
  }
  void newPage() {
    pages_.emplace_back();
    y_ = 0;
  }
  void space(double height) {
    // No gap at the top of a page, where there is nothing to stand apart from.
    if (y_ > 0) y_ += height;
  }
  // Places a block of `height` at the current position; `draw` gets its top.
  void place(double height, std::function<void(QPainter&, double top)> draw) {
    room(height);
    // Read after room(), which may have started a new page and set y_ back to 0.
    const double top = y_;
    // Nothing is painted yet: the block is stored with its own copy of `top`, because y_ has moved
    // on by the time the page is drawn.
    pages_.back().push_back([draw, top](QPainter& painter) { draw(painter, top); });
    y_ += height;
  }

  // Asks for room for the heading and `keepWithNext` units of what follows in one step, so that a
  // heading is not left alone at the foot of a page. The gap above is added first; if the page
  // then breaks, y_ returns to 0 and the gap vanishes with it.
  void heading(const std::string& text, double points, double keepWithNext) {
    const QFont font = reportFont(points, true);
    const QString line = qt(text);
    const double h = textHeight(font, line, width_);
    space(points * kPoint * 0.8);
    room(h + keepWithNext);
    // The font and text are copied because the drawing runs after this call has returned; width_
    // is read through `this`, so the Pages object must outlive the drawing.
    place(h + 3 * kPoint, [=, this](QPainter& painter, double top) {
      painter.setFont(font);
      painter.drawText(QRectF(0, top, width_, h), Qt::TextWordWrap, line);
    });
  }
  void paragraph(const std::string& text, const QFont& font) {
    const QString line = qt(text);
    const double h = textHeight(font, line, width_);
    place(h + 2 * kPoint, [=, this](QPainter& painter, double top) {
      painter.setFont(font);
      painter.drawText(QRectF(0, top, width_, h), Qt::TextWordWrap, line);
    });
  }
  // Captions take the left 45 % of the width less a gutter of 6 points, values the rest. Both may
  // wrap, so the taller of the two sets the height of the line, and a field is never split between
  // pages.
  void fields(const std::vector<ReportField>& fields) {
    const QFont caption = reportFont(9, true);
    const QFont value = reportFont(9);
    const double split = width_ * 0.45;
    for (const ReportField& field : fields) {
      const QString a = qt(field.first), b = qt(field.second);
      const double h =
          std::max(textHeight(caption, a, split - 6 * kPoint), textHeight(value, b, width_ - split));
      place(h + 2 * kPoint, [=, this](QPainter& painter, double top) {
        painter.setFont(caption);
        painter.drawText(QRectF(0, top, split - 6 * kPoint, h), Qt::TextWordWrap, a);
        painter.setFont(value);
        painter.drawText(QRectF(split, top, width_ - split, h), Qt::TextWordWrap, b);
      });
    }
  }
  // A table whose header is repeated on every page it runs onto.
  void table(const ReportTable& table, double points) {
    const QFont head = reportFont(points, true);
    const QFont body = reportFont(points);
    std::vector<double> lefts, widths;
    double x = 0;
    // The widths are shares of the text width, so they should add up to at most 1. Cells beyond
    // the last width are neither measured nor drawn.
    for (double share : table.widths) {
      lefts.push_back(x);
      widths.push_back(share * width_);
      x += share * width_;
    }
    const double pad = 2 * kPoint;
    // Wraps each cell at its column's width less the padding on both sides, exactly as drawRow
    // does; a change to one needs the same change in the other.
    auto rowHeight = [&](const std::vector<std::string>& cells, const QFont& font) {
      double h = 0;
      for (size_t c = 0; c < cells.size() && c < widths.size(); ++c)
        h = std::max(h, textHeight(font, qt(cells[c]), widths[c] - 2 * pad));
      return h + 2 * pad;
    };
    // Holds copies of the column positions and padding, since it is called long after table() has
    // returned.
    auto drawRow = [=, this](QPainter& painter, double top, double h, const std::vector<std::string>& cells,
                             const QFont& font, bool header) {
      if (header) painter.fillRect(QRectF(0, top, width_, h), QColor(232, 232, 232));
      painter.setPen(QPen(QColor(170, 170, 170), 0.5 * kPoint));
      painter.drawLine(QPointF(0, top + h), QPointF(width_, top + h));
      // Back to black after the grey rule, for the cells and for later blocks, which set no pen of
      // their own.
      painter.setPen(Qt::black);
      painter.setFont(font);
      for (size_t c = 0; c < cells.size() && c < widths.size(); ++c)
        painter.drawText(QRectF(lefts[c] + pad, top + pad, widths[c] - 2 * pad, h - 2 * pad),
                         Qt::TextWordWrap, qt(cells[c]));
    };
    const double headHeight = rowHeight(table.header, head);
    // May refer to the locals of table() because it is called only while table() runs; the stored
    // inner lambda takes copies.
    auto placeHeader = [&] {
      const std::vector<std::string> cells = table.header;
      place(headHeight,
            [=](QPainter& painter, double top) { drawRow(painter, top, headHeight, cells, head, true); });
    };
    // A table that fits on a page starts on one page; a longer one wherever its first row fits.
    double whole = headHeight;
    for (const std::vector<std::string>& row : table.rows) whole += rowHeight(row, body);
    // The header stands in for the first row when there are no rows, so front() is not called on
    // an empty vector.
    room(whole <= bottom_
             ? whole
             : headHeight + rowHeight(table.rows.empty() ? table.header : table.rows.front(), body));
    placeHeader();
    for (const std::vector<std::string>& row : table.rows) {
      const double h = rowHeight(row, body);
      // Tested here, ahead of the same test in place(), so that the repeated header gets onto the
      // new page before the row.
      if (y_ + h > bottom_) {
        newPage();
        placeHeader();
      }
      // `row` is a reference, but capturing it by value copies the cells themselves.
      place(h, [=](QPainter& painter, double top) { drawRow(painter, top, h, row, body, false); });
    }
  }

 private:
  QPdfWriter& writer_;
  double width_;
  double bottom_;
  // Top of the next block, measured from the top of the text area; 0 means that nothing stands on
  // the current page yet, which room() and space() rely on.
  double y_ = 0;
  std::vector<std::vector<Draw>> pages_;
};

void chartBlock(Pages& pages, const std::string& caption, const LevelChart& chart, ChartView view) {
  // Keeps the chart's proportions, so both scale factors below are equal: a text width of 4932
  // units gives a height of about 2583 and a factor of about 5.87.
  const double height = pages.width() * kChartHeight / kChartWidth;
  pages.heading(caption, 11, height);
  const double width = pages.width();
  // The chart is held by reference, not copied: the report content must live until the pages are
  // drawn.
  pages.place(height + 4 * kPoint, [&chart, view, width, height](QPainter& painter, double top) {
    // Saved and restored so that the shift and scale do not carry over to the blocks and footer
    // drawn after the chart.
    painter.save();
    painter.translate(0, top);
    painter.scale(width / kChartWidth, height / kChartHeight);
    drawChart(painter, QRectF(0, 0, kChartWidth, kChartHeight), chart, fullRange(chart), view);
    painter.restore();
  });
}

void layOut(Pages& pages, const ReportContent& content) {
  const QFont body = reportFont(9);
  const QFont note = reportFont(8);
  pages.heading(content.title, 15, 0);
  pages.fields(content.about);
  pages.heading(rt::kConductors, 11, 40 * kPoint);
  pages.table(content.conductors, 8.5);
  pages.heading(rt::kSettings, 11, 40 * kPoint);
  pages.fields(content.settings);
  pages.heading(rt::kResult, 11, 40 * kPoint);
  pages.paragraph(rt::kResultNote, note);
  for (const std::string& line : content.lines) pages.paragraph(line, body);
  // Firmware and yield are optional parts: with no fields, the heading is left out as well.
  if (!content.firmware.empty()) {
    pages.heading(rt::kFirmware, 11, 40 * kPoint);
    pages.fields(content.firmware);
    pages.paragraph(rt::kFirmwareCrcNote, note);
  }
  if (!content.yield.empty()) {
    pages.heading(rt::kYield, 11, 40 * kPoint);
    pages.fields(content.yield);
  }
  // The pairs' heading, note and table on one page.
  pages.heading(rt::kPairs, 11, 200 * kPoint);
  pages.paragraph(rt::kPairsNote, note);
  pages.table(content.pairs, 8.5);
  chartBlock(pages, rt::kLevelView, content.chart, ChartView::kLevels);
  chartBlock(pages, rt::kMarginView, content.chart, ChartView::kMargins);
  pages.heading(rt::kTable, 11, 100 * kPoint);
  // A cut table is introduced by its own text and the note on rounding; an uncut one gets the note
  // on digits instead.
  if (content.tableCut) pages.paragraph(*content.tableCut, note);
  pages.paragraph(content.tableCut ? rt::kTableRounded : rt::kTableDigits, note);
  pages.table(content.table, 7.5);
}

[[noreturn]] void notDrawn(const std::string& what) {
  throw FailureError(makeFailure(FailureKind::kFile, rt::kNotDrawn + what));
}

}  // namespace

bool isReportPath(const std::string& path) {
  return endsWithNoCase(path, ".pdf");
}

std::string reportDate() {
  return QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm")).toStdString();
}

// Works in two passes: layOut() measures and stores the blocks, which settles the number of pages,
// then the loop paints them with that number in each footer. The resolution and page layout must
// be set before Pages is built, because its measurements depend on them.
QByteArray designReportPdf(const ReportContent& content) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&buffer);
    writer.setResolution(kResolution);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, kPageMarginsMm,
                                     QPageLayout::Millimeter));
    writer.setTitle(qt(content.title));
    writer.setCreator(QString::fromUtf8(rt::kPdfCreator));
    // The area inside the margins, about 4932 by 7682 units. Just its size is used: the painter's
    // origin already lies at the margins' corner.
    const QRect area = writer.pageLayout().paintRectPixels(kResolution);
    Pages pages(writer, area.width(), area.height());
    layOut(pages, content);
    QPainter painter;
    if (!painter.begin(&writer)) notDrawn(content.title);
    const QFont foot = reportFont(8);
    for (int p = 0; p < pages.count(); ++p) {
      // begin() has opened the first page, so a new one is asked for from the second on.
      if (p > 0 && !writer.newPage()) notDrawn(content.title);
      // The previous footer left the pen grey, and text blocks do not set a colour.
      painter.setPen(Qt::black);
      for (const Draw& draw : pages.page(p)) draw(painter);
      painter.setPen(QColor(90, 90, 90));
      painter.setFont(foot);
      // The lowest 154 of the 220 units kept free below the content, which leaves a gap of 66. The
      // title and page number share this rectangle, aligned to opposite sides.
      const QRectF footer(0, area.height() - kFooter * 0.7, area.width(), kFooter * 0.7);
      painter.drawText(footer, Qt::AlignLeft | Qt::AlignBottom, qt(content.title));
      painter.drawText(footer, Qt::AlignRight | Qt::AlignBottom,
                       QString::fromUtf8(rt::kPage) + QString::number(p + 1) +
                           QString::fromUtf8(rt::kPageOf) + QString::number(pages.count()));
    }
    if (!painter.end()) notDrawn(content.title);
  }
  // Read after the inner block has ended, when the painter and writer are gone and the PDF in the
  // buffer is complete.
  return buffer.data();
}

void writeDesignReport(const std::string& path, const RowRecord& record, const RunSettings& settings,
                       const ReportSource& source, const FirmwareTables* header) {
  // Both checks come before the costly work of computing the bands and drawing.
  if (!isReportPath(path)) throw FailureError(makeFailure(FailureKind::kFile, rt::kFormat + path));
  if (!hasRowResult(record, settings)) throw FailureError(makeFailure(FailureKind::kFile, rt::kNoResult));
  QByteArray bytes;
  try {
    // The whole PDF is built in memory before the output is touched, so a failure here leaves an
    // existing file at `path` as it was. A FailureError passes through unchanged; running out of
    // memory is turned into one that names the path.
    bytes = designReportPdf(reportContent(record, settings, source, header));
  } catch (const std::bad_alloc&) {
    throw FailureError(
        makeFailure(FailureKind::kMemory, rt::kNotDrawn + path + ": " + texts::kMemoryMessage));
  }
  const WriteOutcome outcome = writeFileWhole(
      path, [&](OutputFile& file) { file.write(bytes.constData(), static_cast<size_t>(bytes.size())); });
  if (!outcome.ok())
    throw FailureError(makeFailure(FailureKind::kFile, writeFailureMessage(rt::kNotWritten, path, outcome)));
}

}  // namespace tarvelin
