// The main window's controls as the tests reach them: by the names the window gives them (their object
// names, which the settings file's entries carry too), each found once among the window's own controls.
#pragma once

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <iostream>
#include <vector>

namespace tarvelin {

// The window `object` belongs to: a dialog's controls are no controls of the window that owns the dialog.
inline const QObject* windowOf(const QObject* object) {
  // The walk starts at the object itself, so a window passed in is its own answer. It goes up
  // through QObject parents, not widgets, because a timer is no widget but may have one as an
  // ancestor; whatever is not a widget fails the cast and is stepped over.
  for (; object; object = object->parent())
    if (auto* widget = qobject_cast<const QWidget*>(object); widget && widget->isWindow()) return widget;
  // Reached when no ancestor is a window, or for a null object; null never equals the address of a
  // real window, so controlOf drops such an object.
  return nullptr;
}

// The one control of `window` named `name`; a missing or doubled name ends the test program, naming it.
template <typename T>
T* controlOf(const QWidget& window, const char* name) {
  std::vector<T*> found;
  // findChildren descends through all levels, into the dialogs the window owns as well, so a
  // dialog's control of the same name turns up here and windowOf has to sort it out. `window` must
  // itself be a top-level window: for a nested widget the comparison never holds and nothing is
  // found.
  for (T* control : window.findChildren<T*>(QString::fromLatin1(name)))
    if (windowOf(control) == &window) found.push_back(control);
  // Zero also covers a control that has the name but another class, since findChildren filters by
  // T; hence "of that type" in the message.
  if (found.size() != 1) {
    std::cerr << "the window has " << found.size() << " controls named " << name << " of that type\n";
    // Ending here keeps the promise that the result is never null, so tests use the pointers
    // without checking them.
    std::abort();
  }
  return found.front();
}

struct FormControls {
  explicit FormControls(const QWidget& form) : form_(form) {}
  // Also open to tests, for a control that has no field below or is wanted as another class.
  template <typename T>
  T* get(const char* name) const {
    return controlOf<T>(form_, name);
  }
  const QWidget& form_;  // first: the controls below are looked up in it

  QTimer* const Timer_Unload = get<QTimer>("Timer_Unload");
  QPushButton* const Command_Copy = get<QPushButton>("Command_Copy");
  QGroupBox* const Frame_Settings = get<QGroupBox>("Frame_Settings");
  QCheckBox* const Check_Good_Results_Only = get<QCheckBox>("Check_Good_Results_Only");
  QLineEdit* const Text_Shunt_Accuracy_Needed = get<QLineEdit>("Text_Shunt_Accuracy_Needed");
  QLineEdit* const Text_Voltage_Needed = get<QLineEdit>("Text_Voltage_Needed");
  QLineEdit* const Text_Accuracy_Needed = get<QLineEdit>("Text_Accuracy_Needed");
  QRadioButton* const Option_Calculate_Accuracy_Voltage =
      get<QRadioButton>("Option_Calculate_Accuracy_Voltage");
  QRadioButton* const Option_Check_Matrix = get<QRadioButton>("Option_Check_Matrix");
  QCheckBox* const Check_Clear_Listbox_Results = get<QCheckBox>("Check_Clear_Listbox_Results");
  QCheckBox* const Check_Use_R_Measurement = get<QCheckBox>("Check_Use_R_Measurement");
  QLabel* const Label_Shunt_Accuracy_Needed = get<QLabel>("Label_Shunt_Accuracy_Needed");
  QLabel* const Label_Voltage_D_Needed = get<QLabel>("Label_Voltage_D_Needed");
  QLabel* const Label_Accuracy_U_Needed = get<QLabel>("Label_Accuracy_U_Needed");
  QPushButton* const Command_Cancel = get<QPushButton>("Command_Cancel");
  QListView* const List_Results = get<QListView>("List_Results");
  QWidget* const Picture_Print = get<QWidget>("Picture_Print");
  QPushButton* const Command_Help = get<QPushButton>("Command_Help");
  QPushButton* const Command_Check = get<QPushButton>("Command_Check");
  QLabel* const Label_Process = get<QLabel>("Label_Process");
  QLabel* const Label_Rows = get<QLabel>("Label_Rows");
  QLabel* const Label_Label_Process = get<QLabel>("Label_Label_Process");
  QLabel* const Label_Label_Rows = get<QLabel>("Label_Label_Rows");
  QLabel* const Label_Results = get<QLabel>("Label_Results");
  QLabel* const Label_URL = get<QLabel>("Label_URL");
  QProgressBar* const Progress_Run = get<QProgressBar>("Progress_Run");
  QPushButton* const Command_Suggest = get<QPushButton>("Command_Suggest");
  QPushButton* const Command_Save_Results = get<QPushButton>("Command_Save_Results");
  QPushButton* const Command_Print_Results = get<QPushButton>("Command_Print_Results");
  QPushButton* const Command_Save_Thresholds = get<QPushButton>("Command_Save_Thresholds");
  QPushButton* const Command_Level_Chart = get<QPushButton>("Command_Level_Chart");
  QGroupBox* const Frame_Tolerances = get<QGroupBox>("Frame_Tolerances");
  QRadioButton* const Option_Calculate_Tolerances = get<QRadioButton>("Option_Calculate_Tolerances");
  QLabel* const Label_Resistor_Tolerance = get<QLabel>("Label_Resistor_Tolerance");
  QLineEdit* const Text_Resistor_Tolerance = get<QLineEdit>("Text_Resistor_Tolerance");
  QLabel* const Label_Shunt_Tolerance = get<QLabel>("Label_Shunt_Tolerance");
  QLineEdit* const Text_Shunt_Tolerance = get<QLineEdit>("Text_Shunt_Tolerance");
  QLabel* const Label_Supply_Tolerance = get<QLabel>("Label_Supply_Tolerance");
  QLineEdit* const Text_Supply_Tolerance = get<QLineEdit>("Text_Supply_Tolerance");
  QLabel* const Label_Analyser_Error = get<QLabel>("Label_Analyser_Error");
  QLineEdit* const Text_Analyser_Error = get<QLineEdit>("Text_Analyser_Error");
  QLineEdit* const Text_Precise_Tolerance = get<QLineEdit>("Text_Precise_Tolerance");
  QLabel* const Label_Tolerance_Hint = get<QLabel>("Label_Tolerance_Hint");
  QLineEdit* const Text_Path_Resistance_Min = get<QLineEdit>("Text_Path_Resistance_Min");
  QLineEdit* const Text_Path_Resistance_Max = get<QLineEdit>("Text_Path_Resistance_Max");
  QLineEdit* const Text_Tempco = get<QLineEdit>("Text_Tempco");
  QLineEdit* const Text_Shunt_Tempco = get<QLineEdit>("Text_Shunt_Tempco");
  QLineEdit* const Text_Temperature_Min = get<QLineEdit>("Text_Temperature_Min");
  QLineEdit* const Text_Temperature_Max = get<QLineEdit>("Text_Temperature_Max");
  QPushButton* const Command_Save_Firmware = get<QPushButton>("Command_Save_Firmware");
  QLineEdit* const Text_Firmware_Prefix = get<QLineEdit>("Text_Firmware_Prefix");
  QCheckBox* const Check_Firmware_Bands = get<QCheckBox>("Check_Firmware_Bands");
  QGroupBox* const Frame_Adc = get<QGroupBox>("Frame_Adc");
  QCheckBox* const Check_Adc_Codes = get<QCheckBox>("Check_Adc_Codes");
  QLineEdit* const Text_Adc_Bits = get<QLineEdit>("Text_Adc_Bits");
  QLineEdit* const Text_Adc_Reference = get<QLineEdit>("Text_Adc_Reference");
  QLineEdit* const Text_Adc_Reference_Tolerance = get<QLineEdit>("Text_Adc_Reference_Tolerance");
  QLineEdit* const Text_Adc_Error = get<QLineEdit>("Text_Adc_Error");
  QLineEdit* const Text_Adc_Gain_Error = get<QLineEdit>("Text_Adc_Gain_Error");
  QComboBox* const Combo_Shunt_Series = get<QComboBox>("Combo_Shunt_Series");
  QLineEdit* const Text_Shunt_Value = get<QLineEdit>("Text_Shunt_Value");
  QGroupBox* const Frame_Yield = get<QGroupBox>("Frame_Yield");
  QLineEdit* const Text_Yield_Testers = get<QLineEdit>("Text_Yield_Testers");
  QComboBox* const Combo_Yield_Distribution = get<QComboBox>("Combo_Yield_Distribution");
};

// Where `widget` stands in its window, in the window's coordinates.
inline QRect rectInWindow(const QWidget* widget) {
  return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}

// Shows `form` at `size` with its layout done (the side panes rearrange after a resize).
inline void layOut(QWidget& form, QSize size) {
  form.resize(size);
  form.show();
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
  }
}

// The controls of the main window that never scroll: every button and field outside the scrolled frames, the
// list, the settings frame, the status labels, and the area the frames scroll in. Each is expected inside the
// window and clear of the others.
inline std::vector<QWidget*> fixedControls(const QWidget& form) {
  std::vector<QWidget*> found;
  const QScrollArea* scroll = form.findChild<QScrollArea*>();
  for (QWidget* w : form.findChildren<QWidget*>()) {
    if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")) || w->isWindow() ||
        windowOf(w) != &form || !w->isVisibleTo(&form))
      continue;
    if (scroll && scroll->widget()->isAncestorOf(w)) continue;
    if (w->parentWidget() && w->parentWidget()->objectName() == QLatin1String("Frame_Settings")) continue;
    found.push_back(w);
  }
  if (scroll) found.push_back(const_cast<QScrollArea*>(scroll));
  return found;
}

// The controls of the main window `form`, looked up now.
inline FormControls ui(const QWidget& form) {
  // Each call repeats every lookup. A pointer taken from the temporary, as in
  // ui(form).Command_Check, outlives it, because the control belongs to the window.
  return FormControls(form);
}

}  // namespace tarvelin
