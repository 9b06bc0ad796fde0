// The window's own captions and messages (result lines and run messages live in common/texts.h).
#pragma once

namespace tarvelin::window_texts {

inline constexpr const char* kCommandCopy = "Скопировать в буфер";
inline constexpr const char* kFrameSettings = "Настройки";
inline constexpr const char* kCheckGoodResultsOnly = "Показывать только подходящие результаты";
inline constexpr const char* kOptionCalculateAccuracyVoltage =
    "Расчет точности цифрового анализатора, напряжения источника питания и оптимального шунта";
inline constexpr const char* kOptionCheckMatrix = "Проверка строк сопротивлений";
inline constexpr const char* kCheckClearListboxResults = "Стирать предыдущие результаты";
inline constexpr const char* kCheckUseRMeasurement = "Шунт используется";
inline constexpr const char* kLabelShuntAccuracyNeeded = "Точность шунта, зн";
inline constexpr const char* kLabelVoltageNeeded = "Напряжение источника питания, В";
inline constexpr const char* kLabelAccuracyNeeded = "Точность цифрового анализатора, зн";
inline constexpr const char* kCommandCancel = "Отмена";
inline constexpr const char* kCommandCancelling = "Отменяю...";
inline constexpr const char* kCommandHelp = "Справка";
inline constexpr const char* kCommandCheck = "Проверить сопротивления";
inline constexpr const char* kLabelRowsInitial = "0 строк";
inline constexpr const char* kLabelLabelProcess = "Текущая операция";
inline constexpr const char* kLabelLabelRows = "Обработано строк";
inline constexpr const char* kLabelResults = "Результаты";

inline constexpr const char* kOpenTitle = "Открыть файл .XLS*";
inline constexpr const char* kOpenFilter = "Файлы Microsoft Excel|*.xls*; *.csv";

inline constexpr const char* kNoApplication =
    "На вашем компьютере не обнаружен Microsoft Excel. Использование программы невозможно.";

inline constexpr const char* kSettingsFile = "Settings.ini";
inline constexpr const char* kHelpFile = "Справка.txt";
inline constexpr const char* kProgramSettings = "Program_Settings";
inline constexpr const char* kFormLeft = "Form_Left";
inline constexpr const char* kFormTop = "Form_Top";
inline constexpr const char* kInitDir = "InitDir";  // the folder of the last table, where the dialog opens

// Failure description for a stored value outside a control's range.
inline constexpr const char* kInvalidPropertyValue = "Недопустимое значение свойства";
inline constexpr const char* kFileNotFound = "Файл не найден";

}  // namespace tarvelin::window_texts
