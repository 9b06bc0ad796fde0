// Captions and failure descriptions of the help window and of paper output.
#pragma once

namespace tarvelin::dialog_texts {

inline constexpr const char* kHelpCaptionSuffix = " - Справка";
inline constexpr const char* kCommandPrintHelp = "Печать справки";
inline constexpr const char* kFindPlaceholder = "Найти в справке (Ctrl+F; F3 — далее, Shift+F3 — назад)";

// Failure descriptions, with the numbers the standard failure message gives them.
inline constexpr int kPrinterErrorNumber = 482;
inline constexpr const char* kPrinterError = "Ошибка принтера";
inline constexpr int kInvalidPropertyNumber = 380;
inline constexpr const char* kInvalidPropertyValue = "Недопустимое значение свойства";

}  // namespace tarvelin::dialog_texts
