// Widgets and measures of the main window: the named list of its controls, layout units, fonts, and controls
// whose captions wrap.
#pragma once

#include <QCheckBox>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRect>
#include <QString>
#include <optional>

namespace tarvelin {

// The kinds of control the settings file distinguishes.
enum class ControlKind {
  kTimer,
  kButton,
  kFrame,
  kCheckBox,
  kTextBox,
  kOptionButton,
  kLabel,
  kListBox,
  kPicture,
  kComboBox  // keeps the data of its current item
};

struct WindowControl {
  QString name;
  QObject* control;
  ControlKind kind;
  // Entries that earlier versions did not write: the value a missing or empty entry stands for.
  std::optional<QString> whenMissing = std::nullopt;
};

// Layout units are 1/1440 inch; pixels follow the primary screen's logical resolution.
double pixelsPerLayoutUnitX();
double pixelsPerLayoutUnitY();
QRect layoutRect(int left, int top, int width, int height);
int layoutToPixelsX(double units);
int layoutToPixelsY(double units);
double pixelsToLayoutX(int pixels);
double pixelsToLayoutY(int pixels);

// The window's font sizes: normal captions and fields, and bold captions.
inline constexpr double kNormalPointSize = 8;
inline constexpr double kBoldPointSize = 7.8;

// "MS Sans Serif" of `pointSize`, or the nearest installed sans-serif family that has Cyrillic letters.
QFont windowFont(double pointSize, bool bold);

// A caption of the window's texts (UTF-8) as Qt text.
inline QString fromUtf8(const char* text) {
  return QString::fromUtf8(text);
}

// Names a control, gives it its place and font; returns it.
template <typename W>
W* place(W* widget, const char* name, QRect rect, const QFont& font) {
  widget->setObjectName(QString::fromLatin1(name));
  widget->setGeometry(rect);
  widget->setFont(font);
  return widget;
}

// A push button whose caption wraps onto further lines, as the window's captions need.
class WrapButton : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A check box and an option button whose caption wraps beside the indicator; the whole area is clickable.
// A click on the check box ticks or clears it: the greyed state is set by the program only, never by a click.
class WrapCheckBox : public QCheckBox {
 public:
  using QCheckBox::QCheckBox;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool hitButton(const QPoint& pos) const override;
  void nextCheckState() override;
};

class WrapRadioButton : public QRadioButton {
 public:
  using QRadioButton::QRadioButton;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool hitButton(const QPoint& pos) const override;
};

// A label that reports a click with the left button (the web link).
class ClickLabel : public QLabel {
  Q_OBJECT
 public:
  using QLabel::QLabel;

 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace tarvelin
