// The hidden drawing surface of paper output: text drawn word-wrapped into a fixed rectangle, kept as an
// image.
#pragma once

#include <QFont>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>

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
// of one blank and is no break point); the text ends at its first NUL; everything is clipped to `rect`.
// Returns the height the whole text takes, drawn or not.
qreal drawWordBreakText(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
                        const QColor& ink);

// How the canvas goes on a page whose printable area is `printable` device pixels at `resolution` dots per
// inch: a canvas pixel keeps its 1/96 inch unless the drawing rectangle would be wider than the printable
// area, which then shrinks it to fit; the image holds as much of the rectangle's height as the area shows.
struct PageFit {
  double devicePerCanvasPixel;
  double imagePerCanvasPixel;  // at most 300 dpi on paper
  int heldHeight;              // canvas pixels
};
PageFit fitCanvasToPage(int resolution, QSize printable);

// The canvas: a white image of kCanvasWidth by `heldHeight` canvas pixels (at most kCanvasHeight), stored
// with `pixelRatio` image pixels per canvas pixel so that printed text stays sharp.
class PrintCanvas {
 public:
  PrintCanvas(int heldHeight, double pixelRatio);

  // False when the image could not be allocated.
  bool isValid() const { return !image_.isNull(); }
  // Draws one page chunk into the drawing rectangle (0, 0)-(kCanvasWidth, kCanvasHeight), clipped to the
  // part of it that the image holds. False when some of the chunk was cut off.
  bool drawText(const QString& chunk);
  // Back to the white background.
  void clear();
  const QImage& image() const { return image_; }
  int heldHeight() const { return heldHeight_; }

 private:
  int heldHeight_;
  double pixelRatio_;
  QFont font_;
  QImage image_;
};

}  // namespace tarvelin
