// Texts of the design report.
#pragma once

namespace tarvelin::report_texts {

// Followed by the row number.
inline constexpr const char* kTitle = "Отчёт о ряде резисторов: строка №";
inline constexpr const char* kPdfCreator = "Тарвелин";
// «Страница 2 из 5».
inline constexpr const char* kPage = "Страница ";
// Has a space on both sides, as the numbers are joined to it directly.
inline constexpr const char* kPageOf = " из ";

// The title block.
inline constexpr const char* kTableFile = "Таблица сопротивлений";
inline constexpr const char* kRowNumber = "Строка таблицы";
inline constexpr const char* kDate = "Дата отчёта";
inline constexpr const char* kProgram = "Программа";
// Joins the product name and the version, so it starts with the comma and ends with a space.
inline constexpr const char* kProgramVersion = ", версия ";
inline constexpr const char* kConductors = "Проводники ряда";
inline constexpr const char* kConductor = "Проводник";
inline constexpr const char* kResistorOhm = "Резистор, Ом";

// The settings the figures depend on.
inline constexpr const char* kSettings = "Параметры расчета";
inline constexpr const char* kMode = "Режим";
// Shown when the settings have no ADC; the next text takes its place when they do.
inline constexpr const char* kModeTolerance = "расчет допусков";
inline constexpr const char* kModeToleranceAdc = "расчет допусков в кодах АЦП";
inline constexpr const char* kResistorTolerance = "Допуск резисторов";
// Its line appears only when a precise tolerance is set.
inline constexpr const char* kPreciseTolerance = "Точный класс";
inline constexpr const char* kShuntTolerance = "Допуск шунта";
inline constexpr const char* kSupply = "Напряжение питания";
inline constexpr const char* kSupplyTolerance = "Допуск питания";
// Given in volts and listed only without the ADC, whose own errors replace it.
inline constexpr const char* kAnalyserError = "Погрешность анализатора";
inline constexpr const char* kAdcBits = "Разрядность АЦП";
// Like the other units here it starts with a space, because it is appended straight to a number:
// 12 becomes «12 бит».
inline constexpr const char* kBits = " бит";
inline constexpr const char* kAdcReference = "Опорное напряжение АЦП";
// Stands for the whole value when no reference voltage is set, so no voltage or tolerance follows
// it.
inline constexpr const char* kAdcReferenceSupply = "питание (ратиометрическое измерение)";
// Joins the voltage and its tolerance: «3,3 В, допуск 1 %».
inline constexpr const char* kAdcReferenceTolerance = ", допуск ";
inline constexpr const char* kAdcError = "Погрешность АЦП (смещение и нелинейность)";
inline constexpr const char* kAdcGainError = "Ошибка усиления АЦП";
inline constexpr const char* kShunt = "Шунт";
// The three shunt texts are alternatives. This one is followed by a resistance and its unit, the
// next by the name of the series, and the last is complete in itself.
inline constexpr const char* kShuntFixed = "заданный, ";
inline constexpr const char* kShuntSeries = "стандартное значение ряда ";
inline constexpr const char* kShuntFree = "подбирается программой";
// The tester's path, when it is given: "от 0 до 0,2 Ом", "±100 ppm/K (уход ±0,65 %)", "от −40 до 85 °C".
inline constexpr const char* kPathResistance = "Сопротивление цепи проводника";
inline constexpr const char* kTempco = "ТКС резисторов";
inline constexpr const char* kShuntTempco = "ТКС шунта";
inline constexpr const char* kTemperature = "Рабочие температуры";
// Shared by the path resistance and the temperatures, so a change of wording shows in both fields.
inline constexpr const char* kFrom = "от ";
inline constexpr const char* kTo = " до ";
// Used for the coefficient only; the sign before the drift is part of kDrift.
inline constexpr const char* kPlusMinus = "±";
inline constexpr const char* kPpm = " ppm/K";
// Opens a bracket that settingsFields closes after the percent sign.
inline constexpr const char* kDrift = " (уход ±";
inline constexpr const char* kCelsius = " °C";
inline constexpr const char* kGoodOnly = "Только подходящие ряды";
// The only value of the field above: with the setting off the line is left out, so there is no
// word for "no".
inline constexpr const char* kYes = "да";
// The yield settings repeat their subject in each caption, because they stand among the other
// settings without a heading of their own.
inline constexpr const char* kYieldTesters = "Доля годных: испытываемых тестеров";
inline constexpr const char* kYieldDistribution = "Доля годных: отклонения деталей";
inline constexpr const char* kYieldUniform = "равномерно в пределах допуска";
// The tolerance limits lie at three sigma: a tolerance of 3 % means a sigma of 1 %.
inline constexpr const char* kYieldNormal = "нормально, σ = допуск / 3";
inline constexpr const char* kYieldSeed = "Доля годных: начальное число";
inline constexpr const char* kVolt = " В";
inline constexpr const char* kLsb = " ЕМР";
inline constexpr const char* kOhm = " Ом";
inline constexpr const char* kPercent = " %";

// The result.
inline constexpr const char* kResult = "Результат";
// Holds because the report takes these lines from toleranceRecordLines and does not word them
// itself.
inline constexpr const char* kResultNote = "Строки результата в том виде, в каком их выдаёт программа.";

// With the ADC: the firmware header.
inline constexpr const char* kFirmware = "Заголовок для прошивки";
// Counts all combinations of conductors, the open state included: 512 for nine conductors.
inline constexpr const char* kFirmwareStates = "Состояний";
inline constexpr const char* kFirmwareBytes = "Размер таблиц";
// The pieces join into one value, for example «2046 байт (пороги 1022, маски 1024)»: the total
// first, then its parts.
inline constexpr const char* kFirmwareBytesUnit = " байт (пороги ";
inline constexpr const char* kFirmwareMasks = ", маски ";
// Optional, hence the comma at its start and the closing bracket kept apart below.
inline constexpr const char* kFirmwareBands = ", полосы ";
inline constexpr const char* kFirmwareBytesEnd = ")";
inline constexpr const char* kFirmwareCrc = "CRC-32 таблиц";
// The quoted English words must stay the same as in the comment of the generated header, or a
// reader searching for them will not find the checksum. Low byte first means that the 16-bit value
// 0x0123 is fed as 23 and then 01.
inline constexpr const char* kFirmwareCrcNote =
    "Та же контрольная сумма стоит в комментарии заголовка («CRC-32 of the tables»): по ней прошитый тестер "
    "находит свой отчёт. Она считается по порогам, затем по маскам, каждое значение младшим байтом вперёд "
    "(IEEE 802.3, как crc32 из zlib).";

// The yield.
inline constexpr const char* kYield = "Доля годных тестеров";
inline constexpr const char* kYieldShare = "Доля годных";
// The two ends are joined by an ellipsis and share one percent sign: «97,2…98,1 %».
inline constexpr const char* kYieldIntervalLabel = "95 %-й интервал";
inline constexpr const char* kYieldSamples = "Испытано тестеров";
// With the firmware's bands: the testers that report a fault, and those that read another state.
inline constexpr const char* kYieldFlagged = "Сообщают о неисправности";
inline constexpr const char* kYieldOtherState = "Читают чужое состояние";
inline constexpr const char* kYieldMisread = "Чаще всего неверно читается";
// The count comes after a colon, so the wording fits any number without Russian case endings.
inline constexpr const char* kYieldMisreadBy = ", у тестеров: ";
// Takes the place of a state and its count when no state was misread.
inline constexpr const char* kYieldNone = "все состояния читаются верно";

// The tightest pairs.
inline constexpr const char* kPairs = "Самые тесные пары соседних состояний";
inline constexpr const char* kPairsNote =
    "Соседние по показанию соединения с наименьшими запасами между полосами показаний; отрицательный запас — "
    "перекрытие.";
// Heads different numbers: the rank by tightness in the pairs table, the state's own number in the
// threshold table.
inline constexpr const char* kNumber = "№";
// Lower and upper refer to the reading: the pair is a band and the one that follows it on the
// scale.
inline constexpr const char* kLower = "Ниже";
inline constexpr const char* kUpper = "Выше";
// Margins and thresholds have a heading for volts and one for ADC codes; the chart's adcBits picks
// between them.
inline constexpr const char* kMarginVolt = "Запас, В";
inline constexpr const char* kMarginLsb = "Запас, ЕМР";
inline constexpr const char* kThresholdVolt = "Порог, В";
inline constexpr const char* kThresholdCode = "Порог, код";
// In tables in codes this fills the threshold cell of neighbours that cannot be told apart. Tables
// in volts show a number there and a negative margin.
inline constexpr const char* kOverlap = "перекрытие";

// The charts.
inline constexpr const char* kLevelView = "Диаграмма уровней: полосы показаний";
inline constexpr const char* kMarginView = "Диаграмма запасов до следующей полосы";

// The threshold table.
inline constexpr const char* kTable = "Таблица порогов";
// Heads the tables in codes, where a row can also be the open state; tables in volts use the next
// text.
inline constexpr const char* kStates = "Состояние";
inline constexpr const char* kTableConductors = "Проводники";
inline constexpr const char* kResistanceOhm = "Сопротивление, Ом";
inline constexpr const char* kReadingVolt = "Показание, В";
inline constexpr const char* kLowVolt = "От, В";
inline constexpr const char* kHighVolt = "До, В";
inline constexpr const char* kCodeLow = "Код от";
inline constexpr const char* kCodeHigh = "Код до";
// The 6 is written out here and in the next text. It has to agree with the constant of the same
// name in report_content.cpp that does the rounding.
inline constexpr const char* kTableDigits =
    "Числа округлены до 6 значащих цифр; все цифры — в таблице порогов (tarvelin-check --table ФАЙЛ.csv или "
    ".xlsx, в окне «Сохранить таблицу порогов…»).";
inline constexpr const char* kTableRounded = "Числа округлены до 6 значащих цифр.";
// "Показаны состояния 200–263 из 511, вокруг самой тесной пары; вся таблица — …".
inline constexpr const char* kTableCut = "Показаны состояния ";
// An en dash without spaces, as it stands between the first and the last number of a range.
inline constexpr const char* kTableCutTo = "–";
inline constexpr const char* kTableCutOf = " из ";
// Continues the sentence after the total, so it starts with a comma and ends with the full stop.
inline constexpr const char* kTableCutEnd =
    ", вокруг самой тесной пары; вся таблица — в файле таблицы порогов (tarvelin-check --table ФАЙЛ.csv или "
    ".xlsx, в окне «Сохранить таблицу порогов…»).";
// Printed for mask 0, which has no conductor numbers to list.
inline constexpr const char* kOpenState = "нет соединения";

// The checker's and the window's messages.
inline constexpr const char* kNotWritten = "Не удалось записать отчёт ";
inline constexpr const char* kNotDrawn = "Не удалось составить отчёт ";
inline constexpr const char* kNoResult = "Отчёт не записан: у строки нет результата расчета допусков";
inline constexpr const char* kFormat = "Отчёт можно сохранить только как .pdf: ";

}  // namespace tarvelin::report_texts
