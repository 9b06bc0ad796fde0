// Texts of the written tables and charts.
#pragma once

namespace tarvelin::export_texts {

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
inline constexpr const char* kChartAggregated = "полосы сгруппированы по столбцам точек; увеличьте масштаб";

inline constexpr const char* kChartUnknownFormat = "Диаграмму можно сохранить только как .svg или .png: ";
inline constexpr const char* kChartNotWritten = "Не удалось записать файл ";

}  // namespace tarvelin::export_texts
