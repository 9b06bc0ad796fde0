// The session's Russian texts: the messages of settings that do not do, in the words of each front end, and
// of records the window cannot keep.
#pragma once

namespace tarvelin::session_texts {

// The window's tolerance fields: %1 the field's label, %2 the text as typed (trimmed), %3 the lowest value
// and %4 the limit the value stays below.
inline constexpr const char* kToleranceNotNumber =
    "Значение поля «%1» («%2») не является числом. Введите число от %3 и меньше %4; дробную часть можно "
    "отделить запятой или точкой.";
inline constexpr const char* kToleranceOutOfRange =
    "Значение поля «%1» (%2) вне допустимого диапазона: от %3 и меньше %4.";
// The window's analyser error: %1 the label, %2 the text, %3 the supply voltage.
inline constexpr const char* kAnalyserErrorNotNumber =
    "Значение поля «%1» («%2») не является числом. Введите число от 0 и меньше напряжения источника "
    "питания; дробную часть можно отделить запятой или точкой. Пустое поле — один шаг точности анализатора.";
inline constexpr const char* kAnalyserErrorOutOfRange =
    "Значение поля «%1» (%2) вне допустимого диапазона: от 0 и меньше напряжения источника питания (%3 В).";

// The window's ADC and yield fields: %1 the label, %2 the text as typed (trimmed), %3 and %4 the range or
// %3 the range in words ("от 0 и больше", "больше 0").
inline constexpr const char* kWholeOutOfRange =
    "Значение поля «%1» («%2») должно быть целым числом от %3 до %4.";
inline constexpr const char* kNumberNotNumber =
    "Значение поля «%1» («%2») не является числом. Введите число %3; дробную часть можно отделить запятой "
    "или точкой.";
inline constexpr const char* kNumberOutOfRange = "Значение поля «%1» (%2) вне допустимого диапазона: %3.";
inline constexpr const char* kRangeFromZero = "от 0 и больше";
inline constexpr const char* kRangeFromTo = "от %1 до %2";
// The window's range whose lower end passes its upper: %1 and %3 the labels of the ends, %2 and %4 their
// texts as typed (trimmed).
inline constexpr const char* kRangeReversed =
    "Значение поля «%1» (%2) больше значения поля «%3» (%4): нижняя граница диапазона не может быть больше "
    "верхней.";
inline constexpr const char* kRangeAboveZero = "больше 0";
// Added to the message of the window's fixed shunt that is no number.
inline constexpr const char* kShuntValueEmpty = "Пустое поле — шунт подбирается.";
inline constexpr const char* kReferenceNotNumber =
    "Значение поля «%1» («%2») не является числом. Введите опорное напряжение АЦП, В, больше 0; пустое поле "
    "— опорное напряжение равно напряжению питания.";
inline constexpr const char* kSeriesUnknown =
    "Значение поля «%1» («%2») не является стандартным рядом: E6, E12, E24, E48, E96 или E192.";
inline constexpr const char* kDistributionUnknown =
    "Значение поля «%1» («%2») неизвестно: uniform (равномерное) или normal (нормальное).";

// The window's precise class: added to its messages (its range ends below the resistor tolerance).
inline constexpr const char* kPreciseEmpty = "Пустое поле — без точного класса.";
inline constexpr const char* kPreciseBelowResistors = "Точный класс должен быть меньше допуска резисторов.";

// The checker's option values: "значение NAME «VALUE» " then one of these.
inline constexpr const char* kValueOf = "значение ";
inline constexpr const char* kNotNumber = " не является числом";
inline constexpr const char* kOutOfRange = " вне допустимого диапазона (";
inline constexpr const char* kOutOfRangeEnd = ")";
inline constexpr const char* kBelowHundred = " должно быть меньше 100";
inline constexpr const char* kNotWhole = " не является целым числом";
inline constexpr const char* kNotReference = " не является числом больше 0 и не supply";
inline constexpr const char* kNotSeries = " неизвестно: E6, E12, E24, E48, E96 или E192";
inline constexpr const char* kNotDistribution = " неизвестно: uniform или normal";
// A range "MIN..MAX" whose MIN passes its MAX: %1 MIN, %2 MAX as given.
inline constexpr const char* kLowAboveHigh = ": МИН (%1) больше МАКС (%2)";
// Ranges: "0…13", "больше 0", "0 и больше", "больше 0 и не больше 1000000", "0…100 без 100".
inline constexpr const char* kRangeTo = "…";
inline constexpr const char* kRangeAbove = "больше ";
inline constexpr const char* kRangeAndAbove = " и больше";
inline constexpr const char* kRangeNotAbove = " и не больше ";
inline constexpr const char* kRangeWithout = " без ";
// After the range of --precise-tolerance: ": меньше --resistor-tolerance".
inline constexpr const char* kRangeBelowResistors = ": меньше --resistor-tolerance";

inline constexpr const char* kTooManyRecords =
    "Результатов прогона слишком много, чтобы хранить их для таблицы порогов и диаграммы уровней: "
    "проверьте таблицу по частям.";

}  // namespace tarvelin::session_texts
