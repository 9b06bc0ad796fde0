// Texts of the written charts.
#pragma once

namespace tarvelin::chart_texts {

inline constexpr const char* kChartAxis = "Показание анализатора, В";
inline constexpr const char* kChartBand = "полоса показаний соединения";
inline constexpr const char* kChartThreshold = "порог";
inline constexpr const char* kChartTightest = "самая тесная пара";
inline constexpr const char* kChartOverlap = "перекрытие полос";
// Followed by the two conductor lists and the margin: «1 3» и «2», запас 0,0012 В.
inline constexpr const char* kChartTightestPair = "Самая тесная пара: ";
inline constexpr const char* kChartAnd = " и ";
inline constexpr const char* kChartMargin = ", запас ";
inline constexpr const char* kChartVolt = " В";
// The margin view.
inline constexpr const char* kChartGap = "наименьший запас до следующей полосы";
inline constexpr const char* kChartLargestError = "наибольшая погрешность анализатора";
inline constexpr const char* kChartGapAxis = "Запас до следующей полосы, В";
inline constexpr const char* kChartGapAxisLog = "Запас до следующей полосы, В (логарифмическая шкала)";
// One band: Полоса «1 3»: номинал 2,345 В, от 2,301 до 2,389 В; порог выше 2,4 В; запас до «2» 0,0012 В.
inline constexpr const char* kChartBandOf = "Полоса ";
inline constexpr const char* kChartNominal = ": номинал ";
inline constexpr const char* kChartFrom = ", от ";
inline constexpr const char* kChartTo = " до ";
inline constexpr const char* kChartThresholdAbove = "; порог выше ";
inline constexpr const char* kChartGapTo = "; запас до ";
inline constexpr const char* kChartNoThresholdAbove = "; выше порогов нет";
// With the ADC: the same in codes and LSB. One band: Полоса «1 3»: номинал 123,4 ЕМР, от 120,1 до 126,7 ЕМР
// (коды 120…126); порог выше: код 131; запас до «2» 3,2 ЕМР.
inline constexpr const char* kChartAxisCodes = "Код АЦП";
inline constexpr const char* kChartLsb = " ЕМР";
inline constexpr const char* kChartCodes = " (коды ";
inline constexpr const char* kChartCodesTo = "…";
inline constexpr const char* kChartCodesEnd = ")";
inline constexpr const char* kChartThresholdCode = "; порог выше: код ";
inline constexpr const char* kChartCodesShared = "; коды перекрываются";
inline constexpr const char* kChartStateBand = "полоса кодов состояния";
inline constexpr const char* kChartCodeOverlap = "общие коды соседей";
inline constexpr const char* kChartAdcError = "погрешность АЦП";
inline constexpr const char* kChartGapAxisLsb = "Запас до следующей полосы, ЕМР";
inline constexpr const char* kChartGapAxisLsbLog = "Запас до следующей полосы, ЕМР (логарифмическая шкала)";
inline constexpr const char* kChartAggregated = "полосы сгруппированы по столбцам точек; увеличьте масштаб";

// Captions: "Строка №3: 1000 2200 4700" and "Шунт 1500 Ом; допуски: резисторы 1 %, шунт 0,1 %, питание 0 %
// (5 В); погрешность анализатора 0,001 В".
inline constexpr const char* kChartRow = "Строка №";
inline constexpr const char* kChartShunt = "Шунт ";
inline constexpr const char* kChartResistors = " Ом; допуски: резисторы ";
inline constexpr const char* kChartShuntTolerance = ", шунт ";
inline constexpr const char* kChartSupply = ", питание ";
inline constexpr const char* kChartSupplyVoltage = " (";
inline constexpr const char* kChartAnalyserError = " В); погрешность анализатора ";

// With the ADC: "Шунт 560 Ом (E24); АЦП 10 бит, опорное напряжение — питание, погрешность 1 ЕМР, ошибка
// усиления 0 %; допуски: резисторы 1 %, шунт 0,1 %, питание 0 % (5 В)"; a fixed reference "опорное
// напряжение 2,5 В ± 0,1 %".
inline constexpr const char* kChartAdcBits = "; АЦП ";
inline constexpr const char* kChartAdcBitsEnd = " бит";
inline constexpr const char* kChartAdcReferenceSupply = ", опорное напряжение — питание";
inline constexpr const char* kChartAdcReference = ", опорное напряжение ";
inline constexpr const char* kChartAdcReferenceTolerance = " В ± ";
inline constexpr const char* kChartAdcErrorIs = ", погрешность ";
inline constexpr const char* kChartAdcGainError = " ЕМР, ошибка усиления ";
inline constexpr const char* kChartAdcTolerances = "; допуски: резисторы ";
inline constexpr const char* kChartAdcSupplyEnd = " В)";

// The tester's path after either caption, each part only where it applies: "; цепь проводника 0…0,2 Ом;
// уход от температуры: резисторы ±0,65 %, шунт ±0,13 % (от −40 до 85 °C); точные резисторы 0,1 %: проводники
// 1 2 5".
inline constexpr const char* kChartPath = "; цепь проводника ";
inline constexpr const char* kChartPathTo = "…";
inline constexpr const char* kChartPathEnd = " Ом";
inline constexpr const char* kChartDrift = "; уход от температуры: резисторы ±";
inline constexpr const char* kChartDriftShunt = " %, шунт ±";
inline constexpr const char* kChartDriftFrom = " % (от ";
inline constexpr const char* kChartDriftTo = " до ";
inline constexpr const char* kChartDriftEnd = " °C)";
inline constexpr const char* kChartPrecise = "; точные резисторы ";
inline constexpr const char* kChartPreciseConductors = " %: проводники ";

inline constexpr const char* kChartUnknownFormat = "Диаграмму можно сохранить только как .svg или .png: ";
inline constexpr const char* kChartNotWritten = "Не удалось записать файл ";

}  // namespace tarvelin::chart_texts
