// Correction of the numeric settings fields.
#include "app/settings_fields.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QLocale>

#include "common/number_text.h"

namespace tarvelin {

QString regionalDecimalSeparator() {
  return QLocale::system().decimalPoint();
}

std::optional<double> regionalValue(const QString& text) {
  // Text that does not parse gives no value rather than zero.
  return parseRegionalNumber(text.toStdString(), regionalDecimalSeparator().toStdString());
}

std::optional<double> commaOrPointValue(const QString& text) {
  QString point = text;
  // "1,5" and "1.5" both give 1.5, whatever the system's separator.
  point.replace(QLatin1Char(','), QLatin1Char('.'));
  return parseRegionalNumber(point.toStdString(), ".");
}

QString regionalText(double value) {
  return QString::fromStdString(numberText(value, regionalDecimalSeparator().toStdString()));
}

void vNumeric(QLineEdit* Element, double dDefault_Value, bool bNegative, double dBegin_Value,
              double dEnd_Value) {
  std::optional<double> value = regionalValue(Element->text());
  // The default is written without a range or sign check, so the caller must pass one that fits.
  if (!value) {
    Element->setText(regionalText(dDefault_Value));
    return;
  }
  // Equal bounds switch the range check off.
  if (dBegin_Value != dEnd_Value) {
    if (*value < dBegin_Value) Element->setText(regionalText(dBegin_Value));
    value = regionalValue(Element->text());
    if (value && *value > dEnd_Value) Element->setText(regionalText(dEnd_Value));
  }
  // Read again because the range check may have rewritten the text. With negatives not allowed and
  // equal bounds, -5 becomes 5.
  value = regionalValue(Element->text());
  if (!bNegative && value && *value < 0) Element->setText(regionalText(-*value));
}

bool leavesField(const QEvent* event) {
  if (event->type() != QEvent::FocusOut) return false;
  // The cast relies on the type check above.
  const Qt::FocusReason reason = static_cast<const QFocusEvent*>(event)->reason();
  // Switching windows or opening a popup or menu takes the focus only for a while, so it does not
  // count as leaving.
  return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
         reason != Qt::MenuBarFocusReason;
}

}  // namespace tarvelin
