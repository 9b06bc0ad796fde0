// Word-breaking text output onto the canvas of paper output.
#include "dialogs/print_canvas.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QTextCharFormat>
#include <QTextLayout>
#include <algorithm>

#include "dialogs/text_lines.h"

namespace tarvelin {

namespace {

// On the 96 dpi canvas this comes to 9.6 * 96 / 72 = 12.8 pixels.
constexpr double kCanvasFontPoints = 9.6;
constexpr double kMetresPerInch = 0.0254;

// Lays out one paragraph (a line of the text between line breaks) from `top` down; returns the top of the
// next paragraph. Lines wholly outside `rect` are not drawn.
qreal drawParagraph(QPainter& painter, const QRectF& rect, const QString& paragraph,
                    const QList<QTextLayout::FormatRange>& formats, const QFont& font, qreal top,
                    QPaintDevice* layoutDevice) {
  // Metrics come from `layoutDevice`, not from the painter's own device, so the line breaks do not
  // depend on the resolution painted at.
  QTextLayout layout(paragraph, font, layoutDevice);
  QTextOption option(Qt::AlignLeft | Qt::AlignTop);
  option.setWrapMode(QTextOption::WordWrap);
  layout.setTextOption(option);
  layout.setFormats(formats);
  layout.beginLayout();
  qreal y = top;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    // The width has to be set before the height is read: it decides which words the line takes.
    line.setLineWidth(rect.width());
    line.setPosition(QPointF(0, y));
    y += line.height();
  }
  layout.endLayout();
  // A paragraph that starts below the rectangle is still laid out, because the returned height
  // must count it; only the drawing is skipped. Line positions start at 0, so the rectangle's
  // corner is added here.
  if (top < rect.height()) layout.draw(&painter, rect.topLeft(), {}, rect);
  return y;
}

}  // namespace

QFont cyrillicSerifFont(double pointSize) {
  QFont font;
  font.setFamilies({QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"),
                    QStringLiteral("Tinos"), QStringLiteral("Nimbus Roman"), QStringLiteral("DejaVu Serif")});
  font.setStyleHint(QFont::Serif);
  font.setPointSizeF(pointSize);
  return font;
}

QFont printCanvasFont() {
  return cyrillicSerifFont(kCanvasFontPoints);
}

PrefixedText processPrefixes(const QString& text) {
  PrefixedText result;
  result.shown.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('&')) {
      if (i + 1 >= text.size()) break;  // a trailing prefix marks nothing
      ++i;
      // The size of `shown` before the append is the index the marked character is about to get:
      // "a&bc" gives "abc" with 1 underlined, while "a&&b" gives "a&b" with nothing underlined.
      if (text[i] != QLatin1Char('&')) result.underlined.append(int(result.shown.size()));
    }
    result.shown += text[i];
  }
  return result;
}

qreal drawWordBreakText(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
                        const QColor& ink, QPaintDevice* layoutDevice) {
  if (!layoutDevice) layoutDevice = painter.device();
  const qsizetype nul = text.indexOf(QChar(u'\0'));
  PrefixedText prefixed = processPrefixes(nul < 0 ? text : text.left(nul));
  // One character replaces one character, so the positions in `underlined` stay valid. The
  // no-break blank keeps a tab from becoming a place to break the line.
  prefixed.shown.replace(QLatin1Char('\t'), QChar(u'\u00A0'));
  const QString& shown = prefixed.shown;

  painter.save();
  painter.setClipRect(rect, Qt::IntersectClip);
  painter.setPen(ink);
  painter.setFont(font);
  QTextCharFormat underline;
  underline.setFontUnderline(true);

  qreal y = 0;
  qsizetype nextUnderlined = 0;
  for (const LineSpan& line : lineSpans(shown)) {
    QList<QTextLayout::FormatRange> formats;
    // The positions ascend, so one index runs on through all lines. Each is made relative to its
    // line: in "AB\r\nC&D" the mark is at 5, the second line starts at 4, and the range starts at
    // 1.
    for (; nextUnderlined < prefixed.underlined.size() && prefixed.underlined[nextUnderlined] < line.end;
         ++nextUnderlined)
      formats.append({int(prefixed.underlined[nextUnderlined] - line.start), 1, underline});
    y = drawParagraph(painter, rect, shown.mid(line.start, line.end - line.start), formats, font, y,
                      layoutDevice);
  }
  painter.restore();
  return y;
}

PageFit fitCanvasToPage(int resolution, QSize printable) {
  const double natural = resolution / kCanvasDpi;
  // At 600 dpi the natural scale is 6.25 and the canvas would be 4687.5 dots wide; a printable
  // width of 4500 lowers the scale to 6. A printable height of 6600 then holds 1100 canvas pixels.
  const double scale = std::min(natural, double(printable.width()) / kCanvasWidth);
  const int held = std::clamp(int(printable.height() / scale), 1, kCanvasHeight);
  return {scale, held};
}

PrintCanvas::PrintCanvas(int heldHeight)
    : heldHeight_(std::clamp(heldHeight, 1, kCanvasHeight)),
      font_(printCanvasFont()),
      layoutDevice_(1, 1, QImage::Format_RGB32) {
  // 96 / 0.0254 is about 3779.5, rounded to 3780. The image is one pixel in size because nothing
  // is painted on it; it only supplies the resolution for the layout.
  const int dotsPerMetre = qRound(kCanvasDpi / kMetresPerInch);
  layoutDevice_.setDotsPerMeterX(dotsPerMetre);
  layoutDevice_.setDotsPerMeterY(dotsPerMetre);
}

bool PrintCanvas::drawText(QPainter& page, const QString& chunk) {
  page.save();
  page.setRenderHint(QPainter::TextAntialiasing);
  // The drawing rectangle's width breaks the lines; its height beyond what the page holds cuts them.
  const qreal height =
      drawWordBreakText(page, QRectF(0, 0, kCanvasWidth, heldHeight_), chunk, font_,
                        QGuiApplication::palette().color(QPalette::WindowText), &layoutDevice_);
  page.restore();
  // The height covers lines that were clipped or skipped too, which is what reveals a cut. A line
  // end closing the chunk counts as one more empty line.
  return height <= heldHeight_;
}

}  // namespace tarvelin
