// The measuring chain's controls of Form_Main, beside the tolerance fields: the ADC (bits, reference, its
// errors), the shunt (a standard series or a fixed value), the yield (testers, distribution), and the
// button of the firmware header.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/field_problem.h"
#include "session/settings.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace tarvelin {

class LastRun;
class ToleranceControls;
struct WindowControl;

class AdcControls : public QObject {
  Q_OBJECT

 public:
  // Creates the controls on `window`, in the row and the frames the window lays out beside the tolerance
  // column; they are enabled with `tolerance`'s mode. The firmware header is written for the row of the line
  // selected in the results list among the records of `last`.
  AdcControls(QWidget& window, ToleranceControls& tolerance, const LastRun& last,
              std::function<QString()> folder);

  // The width of the column, in layout units.
  static constexpr int kColumnWidth = 3600;

  // The row of the button and the prefix, and the frames of the fields under it; the window lays them out.
  QWidget* header() const { return header_; }
  QWidget* pane() const { return pane_; }

  // The Tab stops among the window's buttons, and those of the frames, each in their order.
  std::vector<QWidget*> buttonTabStops() const;
  std::vector<QWidget*> frameTabStops() const;
  // The controls in their order after the tolerance controls, with the values that entries missing from
  // settings files of earlier versions stand for.
  std::vector<WindowControl> controls() const;

  // The fields keep what the user typed; they are resolved with the tolerance fields (resolveSettings, whose
  // rules and order of fields they follow). The ADC's fields (the shunt series among them) are entered only
  // when the code model is on, the reference tolerance only with a fixed reference; an empty field is not
  // given (the reference: the supply; the testers: no yield), but for the bits, which the code model needs.
  // A field that is not entered is disabled, its text kept.
  void enter(EnteredSettings& settings) const;
  // How the window names the fields in its messages, into `names`.
  void nameFields(FieldNames& names) const;
  // The first field that holds no valid value, named with its range; nothing when every field does.
  std::optional<FieldProblem> fieldProblem() const;
  // True when every field holds a valid value; otherwise shows the first problem's message, puts the focus
  // into that field with its text as typed, and returns false.
  bool checkFields(QWidget* messageParent);

  // The header's prefix the field holds (empty: "tarvelin"), or the message naming the field and what a
  // prefix may be.
  std::variant<std::string, QString> firmwarePrefix() const;
  // Whether the header holds the states' bands and the checked decoder (the check box beside the button);
  // a tolerance run with the ADC takes it too, for its yield.
  bool firmwareBands() const;

  void Command_Save_Firmware_Click();
  // A run starts (the frames are disabled while it lasts) or ends, or a search was shown: the button
  // follows the records kept.
  void setRunning(bool running);

 private:
  void enableFields(bool toleranceMode);
  // Whether the reference field names a fixed reference (not empty and not "supply").
  bool fixedReference() const;
  // The field of `problem` when it is one of these, with its message.
  std::optional<FieldProblem> problemOf(const SettingsProblem& problem) const;

  QWidget* header_;
  QWidget* pane_;
  QPushButton* Command_Save_Firmware;
  QLabel* Label_Firmware_Prefix;
  QLineEdit* Text_Firmware_Prefix;
  QCheckBox* Check_Firmware_Bands;
  QGroupBox* Frame_Adc;
  QCheckBox* Check_Adc_Codes;
  QLabel* Label_Adc_Bits;
  QLineEdit* Text_Adc_Bits;
  QLabel* Label_Adc_Reference;
  QLineEdit* Text_Adc_Reference;
  QLabel* Label_Adc_Reference_Tolerance;
  QLineEdit* Text_Adc_Reference_Tolerance;
  QLabel* Label_Adc_Error;
  QLineEdit* Text_Adc_Error;
  QLabel* Label_Adc_Gain_Error;
  QLineEdit* Text_Adc_Gain_Error;
  QLabel* Label_Shunt_Series;
  QComboBox* Combo_Shunt_Series;
  QLabel* Label_Shunt_Value;
  QLineEdit* Text_Shunt_Value;
  QGroupBox* Frame_Yield;
  QLabel* Label_Yield_Testers;
  QLineEdit* Text_Yield_Testers;
  QLabel* Label_Yield_Distribution;
  QComboBox* Combo_Yield_Distribution;
  QLabel* Label_Yield_Hint;

  QWidget& window_;
  ToleranceControls& tolerance_;
  const LastRun& last_;
  std::function<QString()> folder_;
  bool toleranceMode_ = false;
};

}  // namespace tarvelin
