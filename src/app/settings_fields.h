// The numeric settings fields: correction of a field's text when the user leaves it.
#pragma once

#include <QString>
#include <optional>

class QEvent;
class QLineEdit;

namespace tarvelin {

// The user's regional decimal separator.
QString regionalDecimalSeparator();

// The value of a field text under the user's regional number rules; nothing when it is no number.
std::optional<double> regionalValue(const QString& text);
// The value of a field text whose fractional part may follow a decimal comma or a decimal point, whatever
// the regional settings; nothing when it is no number.
std::optional<double> commaOrPointValue(const QString& text);
// A value as the window writes it into a field or a label.
QString regionalText(double value);

// Corrects the text of `Element` in place: a non-number becomes `dDefault_Value`; with dBegin_Value !=
// dEnd_Value the value is pulled into [dBegin_Value, dEnd_Value]; without bNegative a negative value loses
// its sign. A text that no step replaces stays exactly as typed.
void vNumeric(QLineEdit* Element, double dDefault_Value, bool bNegative, double dBegin_Value,
              double dEnd_Value);

// Whether `event` takes the focus from a field to another control of its window (not to another window, a
// popup or the menu bar): the moment a field's text is corrected.
bool leavesField(const QEvent* event);

}  // namespace tarvelin
