// Word-breaking text output onto the hidden canvas of paper output.
#include "dialogs/print_canvas.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QTextCharFormat>
#include <QTextLayout>
#include <QtMath>
#include <algorithm>

#include "dialogs/text_lines.h"

namespace tarvelin {

namespace {

constexpr double kCanvasFontPoints = 9.6;
constexpr double kMetresPerInch = 0.0254;
// Image pixels per inch of paper at most: sharp enough for 9.6 pt text, and one page image stays near 30 MB.
constexpr double kMaxCanvasImageDpi = 300.0;

// Lays out one paragraph (a line of the text between line breaks) from `top` down; returns the top of the
// next paragraph.
qreal drawParagraph(QPainter& painter, const QRectF& rect, const QString& paragraph,
                    const QList<QTextLayout::FormatRange>& formats, const QFont& font, qreal top) {
  QTextLayout layout(paragraph, font, painter.device());
  QTextOption option(Qt::AlignLeft | Qt::AlignTop);
  option.setWrapMode(QTextOption::WordWrap);
  layout.setTextOption(option);
  layout.setFormats(formats);
  layout.beginLayout();
  qreal y = top;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(rect.width());
    line.setPosition(QPointF(0, y));
    y += line.height();
  }
  layout.endLayout();
  layout.draw(&painter, rect.topLeft());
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
      if (text[i] != QLatin1Char('&')) result.underlined.append(int(result.shown.size()));
    }
    result.shown += text[i];
  }
  return result;
}

qreal drawWordBreakText(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
                        const QColor& ink) {
  const qsizetype nul = text.indexOf(QChar(u'\0'));
  PrefixedText prefixed = processPrefixes(nul < 0 ? text : text.left(nul));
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
    for (; nextUnderlined < prefixed.underlined.size() && prefixed.underlined[nextUnderlined] < line.end;
         ++nextUnderlined)
      formats.append({int(prefixed.underlined[nextUnderlined] - line.start), 1, underline});
    y = drawParagraph(painter, rect, shown.mid(line.start, line.end - line.start), formats, font, y);
  }
  painter.restore();
  return y;
}

PageFit fitCanvasToPage(int resolution, QSize printable) {
  const double natural = resolution / kCanvasDpi;
  const double scale = std::min(natural, double(printable.width()) / kCanvasWidth);
  const int held = std::clamp(int(printable.height() / scale), 1, kCanvasHeight);
  return {scale, std::min(scale, kMaxCanvasImageDpi / kCanvasDpi), held};
}

PrintCanvas::PrintCanvas(int heldHeight, double pixelRatio)
    : heldHeight_(std::clamp(heldHeight, 1, kCanvasHeight)),
      pixelRatio_(pixelRatio),
      font_(printCanvasFont()),
      image_(qCeil(kCanvasWidth * pixelRatio), qCeil(heldHeight_ * pixelRatio), QImage::Format_RGB32) {
  if (image_.isNull()) return;
  // Fonts are sized for a 96 dpi surface; the painter's scale then fills the finer image.
  const int dotsPerMetre = qRound(kCanvasDpi / kMetresPerInch);
  image_.setDotsPerMeterX(dotsPerMetre);
  image_.setDotsPerMeterY(dotsPerMetre);
  clear();
}

bool PrintCanvas::drawText(const QString& chunk) {
  if (image_.isNull()) return false;
  QPainter painter(&image_);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.scale(pixelRatio_, pixelRatio_);
  const qreal height = drawWordBreakText(painter, QRectF(0, 0, kCanvasWidth, kCanvasHeight), chunk, font_,
                                         QGuiApplication::palette().color(QPalette::WindowText));
  return height <= heldHeight_;
}

void PrintCanvas::clear() {
  image_.fill(Qt::white);
}

}  // namespace tarvelin
