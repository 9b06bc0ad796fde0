// Every text of the series search that a user reads: the result lines of suggested rows and the progress.
#pragma once

namespace tarvelin::texts {

inline constexpr const char* kSuggestHeader = "Подбор ряда ";              // series name follows
inline constexpr const char* kSuggestHeaderOf = ": проводников ";          // n follows
inline constexpr const char* kSuggestHeaderRange = ", сопротивления от ";  // Rmin follows
inline constexpr const char* kSuggestHeaderTo = " до ";                    // Rmax follows
inline constexpr const char* kSuggestHeaderEvaluated = " Ом; рассчитано рядов: ";
inline constexpr const char* kSuggestHeaderSeconds = " за ";
inline constexpr const char* kSuggestHeaderSecondsEnd = " с";
inline constexpr const char* kSuggestHeaderExhaustive = " (перебраны все ряды).";
inline constexpr const char* kSuggestHeaderEnd = ".";
inline constexpr const char* kSuggestHeaderStopped =
    " (поиск остановлен досрочно: показаны лучшие ряды, найденные до остановки).";
inline constexpr const char* kSuggestStockName = "номиналы из файла";  // in place of the series name
inline constexpr const char* kSuggestMaxConductors = "Наибольшее число проводников с подходящим рядом: ";
inline constexpr const char* kSuggestNoSuitable =
    "Подходящий ряд не найден ни для одного числа проводников; показан лучший ряд для ";
inline constexpr const char* kSuggestNoSuitableEnd = " проводников.";

// Why a search cannot start.
inline constexpr const char* kSuggestRangeNotPositive =
    "границы диапазона должны быть положительными числами";
inline constexpr const char* kSuggestRangeEmpty = "диапазон ";
inline constexpr const char* kSuggestRangeEmptyEnd = " пуст: минимум больше максимума";
inline constexpr const char* kSuggestConductorsOutside =
    "число проводников должно быть от 2 до 30: одно сопротивление не с чем сравнивать";
inline constexpr const char* kSuggestFewValues = "в диапазоне ";
inline constexpr const char* kSuggestFewValuesSeries = " ряд ";
// In place of the series and its count: "в диапазоне 100..1000 номиналы из файла дают значений: 2 — …".
inline constexpr const char* kSuggestFewValuesStock = " номиналы из файла дают значений: ";
inline constexpr const char* kSuggestFewValuesCount = " даёт стандартных значений: ";
inline constexpr const char* kSuggestFewValuesLess = " — меньше, чем проводников (";

inline constexpr const char* kSuggestRowPrefix = "Подобранный ряд №";
inline constexpr const char* kSuggestScaledCopies = " (также ×10)";  // before the row's final stop
inline constexpr const char* kSuggestExactMargin = "Запас при точных резисторах: ";  // volts follow
// What would make the best row suitable, the other settings kept.
inline constexpr const char* kSuggestShuntChange = "Ряд подойдет при допуске шунта до ";  // percent follows
inline constexpr const char* kSuggestShuntNone = "Ряд не подойдет даже с точным шунтом.";
inline constexpr const char* kSuggestAnalyserChange =
    "Ряд подойдет при погрешности анализатора до ";  // volts follow
inline constexpr const char* kSuggestAnalyserNone = "Ряд не подойдет даже с точным анализатором.";
inline constexpr const char* kSuggestAdcChange = "Ряд подойдет при разрядности АЦП от ";  // bits follow
inline constexpr const char* kSuggestAdcBits = " бит.";
inline constexpr const char* kSuggestAdcNone = "Ряд не подойдет ни при какой разрядности АЦП до 32 бит.";
// With the ADC the margin with exact resistors is in LSB: "Запас при точных резисторах: 0,5 ЕМР.".
inline constexpr const char* kSuggestExactMarginLsb = " ЕМР.";

// Progress: "Подбор ряда (проводников N): 3,2 / 10 с, рассчитано рядов 1234, лучший допуск 1,234 %".
inline constexpr const char* kSuggestProgress = "Подбор ряда (проводников ";
inline constexpr const char* kSuggestProgressTime = "): ";
inline constexpr const char* kSuggestProgressSeconds = " с, рассчитано рядов ";
inline constexpr const char* kSuggestProgressBest = ", лучший допуск ";
inline constexpr const char* kSuggestProgressPercent = " %";

}  // namespace tarvelin::texts
