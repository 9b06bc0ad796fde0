// The drawing surface of paper output: text drawn word-wrapped into a fixed rectangle of a page.
#pragma once

#include <QFont>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>

class QPaintDevice;
class QPainter;

namespace tarvelin {

// Characters of the text that go on one page.
inline constexpr int kPageChunkLength = 5800;
// The drawing rectangle, in canvas pixels: (0, 0) to (750, 3232).
inline constexpr int kCanvasWidth = 750;
inline constexpr int kCanvasHeight = 3232;
// A canvas pixel is a screen pixel of a 96 dpi display; on paper it keeps that size.
inline constexpr double kCanvasDpi = 96.0;

// "Times New Roman" of `pointSize`, or the nearest serif face with Cyrillic letters where it is not
// installed.
QFont cyrillicSerifFont(double pointSize);
// The canvas font: that face at 9.6 pt.
QFont printCanvasFont();

// A text after prefix processing: a single "&" is not shown and underlines the character after it, "&&"
// shows one "&".
struct PrefixedText {
  QString shown;
  QList<int> underlined;  // positions in `shown`
};
PrefixedText processPrefixes(const QString& text);

// Draws `text` into `rect` the way the system's word-breaking text output does: lines break between words at
// the right edge and at CR LF, CR or LF; prefixes are processed; tabs are not expanded (a tab takes the room
// of one blank and is no break point); the text ends at its first NUL; everything is clipped to `rect`, and
// lines wholly below it are not drawn at all. The text is laid out for `layoutDevice` (the painter's own
// device when null) and drawn as text through the painter's transform. Returns the height the whole text
// takes, drawn or not.
qreal drawWordBreakText(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
                        const QColor& ink, QPaintDevice* layoutDevice = nullptr);

// How the canvas goes on a page whose printable area is `printable` device pixels at `resolution` dots per
// inch: a canvas pixel keeps its 1/96 inch unless the drawing rectangle would be wider than the printable
// area, which then shrinks it to fit; the page holds as much of the rectangle's height as the area shows.
struct PageFit {
  double devicePerCanvasPixel;
  int heldHeight;  // canvas pixels
};
PageFit fitCanvasToPage(int resolution, QSize printable);

// The canvas: the drawing rectangle of kCanvasWidth by `heldHeight` canvas pixels (at most kCanvasHeight) on
// a page. Text is laid out as on a 96 dpi screen, so that every page breaks its lines the same way on every
// printer, and goes to the page as text (searchable, copyable, sharp at any resolution).
class PrintCanvas {
 public:
  explicit PrintCanvas(int heldHeight);

  // Draws one page chunk into the drawing rectangle (0, 0)-(kCanvasWidth, kCanvasHeight) through `page`,
  // whose transform maps canvas pixels to the page, clipped to the part of the rectangle the page holds.
  // False when some of the chunk was cut off.
  bool drawText(QPainter& page, const QString& chunk);
  int heldHeight() const { return heldHeight_; }

 private:
  int heldHeight_;
  QFont font_;
  QImage layoutDevice_;  // the 96 dpi surface whose font metrics the text is laid out with
};

}  // namespace tarvelin
