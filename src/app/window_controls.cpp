// Widgets and measures of the main window.
#include "app/window_controls.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <cmath>

namespace tarvelin {

namespace {

// Converts layout units to pixels and back, chooses the window's font and paints controls whose
// captions wrap. Conversions read the primary screen's logical resolution on each call, while the
// font family is chosen once. Check box and option button share one painting routine, which draws
// indicator, text and focus frame itself; the push button leaves its face to the style and adds
// only the text.
constexpr double kLayoutUnitsPerInch = 1440;

// Without a primary screen 96 dpi is assumed, which makes 15 layout units one pixel.
double screenDpiX() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->logicalDotsPerInchX() : 96.0;
}
double screenDpiY() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->logicalDotsPerInchY() : 96.0;
}

// Families closest to "MS Sans Serif" in width and line height, tried in this order; the condensed DejaVu
// keeps the window's wrapped captions within their boxes where the Windows fonts are missing.
const char* const kFamilies[] = {
    "MS Sans Serif",         "Microsoft Sans Serif", "Arial",     "Liberation Sans",
    "DejaVu Sans Condensed", "Nimbus Sans",          "Helvetica", "DejaVu Sans"};

// A family name without the foundry that the font database may add ("Nimbus Sans [urw]").
QString withoutFoundry(const QString& family) {
  int bracket = family.indexOf(QLatin1String(" ["));
  return bracket < 0 ? family : family.left(bracket);
}

// The lambda runs once, on the first call, so fonts installed later are not noticed. The first
// entry of kFamilies found among the Cyrillic families wins, ignoring case; failing that, the
// first Cyrillic family reported, and with none at all the first name in kFamilies.
QString cyrillicFamily() {
  static const QString family = [] {
    QStringList cyrillic = QFontDatabase::families(QFontDatabase::Cyrillic);
    for (QString& name : cyrillic) name = withoutFoundry(name);
    for (const char* name : kFamilies) {
      if (cyrillic.contains(QString::fromLatin1(name), Qt::CaseInsensitive)) return QString::fromLatin1(name);
    }
    return cyrillic.isEmpty() ? QString::fromLatin1(kFamilies[0]) : cyrillic.front();
  }();
  return family;
}

// Draws the caption of a check box or option button wrapped in the area right of its indicator.
void paintWrapped(QAbstractButton* button, QStyle::PrimitiveElement indicator,
                  QStyle::PixelMetric widthMetric, QStyle::PixelMetric spacingMetric) {
  QStylePainter painter(button);
  QStyleOptionButton option;
  // initFrom copies general state such as enabled and focus but not the check state, which is
  // added below.
  option.initFrom(button);
  if (button->isChecked()) option.state |= QStyle::State_On;
  if (auto* box = qobject_cast<QCheckBox*>(button)) {
    // isChecked() is also true for a greyed check box, so the On flag set above is cleared and
    // exactly one of the three states is chosen.
    option.state &= ~(QStyle::State_On | QStyle::State_Off | QStyle::State_NoChange);
    switch (box->checkState()) {
      case Qt::Checked:
        option.state |= QStyle::State_On;
        break;
      case Qt::PartiallyChecked:
        option.state |= QStyle::State_NoChange;
        break;
      case Qt::Unchecked:
        option.state |= QStyle::State_Off;
        break;
    }
  } else if (!button->isChecked()) {
    option.state |= QStyle::State_Off;
  }
  if (button->isDown()) option.state |= QStyle::State_Sunken;
  const int size = button->style()->pixelMetric(widthMetric, &option, button);
  const int spacing = button->style()->pixelMetric(spacingMetric, &option, button);
  // A square centred vertically: a 13 pixel indicator in a control 40 pixels high starts at y =
  // 13.
  option.rect = QRect(0, (button->height() - size) / 2, size, size);
  painter.drawPrimitive(indicator, option);
  QRect textRect = button->rect().adjusted(size + spacing, 0, 0, 0);
  painter.setPen(button->palette().color(button->isEnabled() ? QPalette::Active : QPalette::Disabled,
                                         QPalette::WindowText));
  painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, button->text());
  if (button->hasFocus()) {
    QStyleOptionFocusRect focus;
    focus.initFrom(button);
    // The flags must equal those of drawText above, or the focus frame would not fit the wrapped
    // text.
    focus.rect =
        painter.boundingRect(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, button->text());
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
  }
}

}  // namespace

double pixelsPerLayoutUnitX() {
  return screenDpiX() / kLayoutUnitsPerInch;
}
double pixelsPerLayoutUnitY() {
  return screenDpiY() / kLayoutUnitsPerInch;
}
// Rounds to the nearest pixel: at 96 dpi 288 units are 19.2 and give 19.
int layoutToPixelsX(double units) {
  return static_cast<int>(std::lround(units * pixelsPerLayoutUnitX()));
}
int layoutToPixelsY(double units) {
  return static_cast<int>(std::lround(units * pixelsPerLayoutUnitY()));
}
// The rounding is not undone: those 19 pixels come back as 285 units, not 288.
double pixelsToLayoutX(int pixels) {
  return pixels / pixelsPerLayoutUnitX();
}
double pixelsToLayoutY(int pixels) {
  return pixels / pixelsPerLayoutUnitY();
}

// Each measure is rounded by itself, so edges can be off by a pixel: at 96 dpi left 20 and width
// 20 give 1 and 1, a right edge at 2, while 40 units alone give 3.
QRect layoutRect(int left, int top, int width, int height) {
  return QRect(layoutToPixelsX(left), layoutToPixelsY(top), layoutToPixelsX(width), layoutToPixelsY(height));
}

QFont windowFont(double pointSize, bool bold) {
  QFont font(cyrillicFamily());
  // The floating-point setter is needed because the bold size is 7.8.
  font.setPointSizeF(pointSize);
  font.setBold(bold);
  font.setStyleHint(QFont::SansSerif);
  return font;
}

void WrapButton::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  // With the text removed the style draws only the button's face; otherwise the caption would
  // appear twice, once unwrapped.
  option.text.clear();
  painter.drawControl(QStyle::CE_PushButton, option);
  QRect textRect = rect().adjusted(3, 2, -3, -2);
  // The text moves by one pixel while the button is held down, to look pressed.
  if (isDown()) textRect.translate(1, 1);
  painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
  painter.drawText(textRect, Qt::AlignCenter | Qt::TextWordWrap, text());
}

void WrapCheckBox::paintEvent(QPaintEvent*) {
  paintWrapped(this, QStyle::PE_IndicatorCheckBox, QStyle::PM_IndicatorWidth,
               QStyle::PM_CheckBoxLabelSpacing);
}
// The inherited test follows the style's own click area, which need not cover a wrapped caption.
bool WrapCheckBox::hitButton(const QPoint& pos) const {
  return rect().contains(pos);
}
// A greyed box becomes ticked, since anything other than Checked leads to Checked.
void WrapCheckBox::nextCheckState() {
  setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

void WrapRadioButton::paintEvent(QPaintEvent*) {
  paintWrapped(this, QStyle::PE_IndicatorRadioButton, QStyle::PM_ExclusiveIndicatorWidth,
               QStyle::PM_RadioButtonLabelSpacing);
}
bool WrapRadioButton::hitButton(const QPoint& pos) const {
  return rect().contains(pos);
}

// Qt sends the release to the widget where the press began, so the position test lets the user
// cancel by dragging off the label.
void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
  QLabel::mouseReleaseEvent(event);
}

}  // namespace tarvelin
