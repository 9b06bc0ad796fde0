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
// The result list as a text file and on paper.
inline constexpr const char* kCommandSaveResults = "Сохранить результаты…";
inline constexpr const char* kCommandPrintResults = "Печать результатов…";
inline constexpr const char* kSaveResultsTitle = "Сохранить результаты";
inline constexpr const char* kFilterText = "Текст (*.txt)";
// Followed by the file and the cause.
inline constexpr const char* kResultsNotWritten = "Не удалось записать файл результатов ";

inline constexpr const char* kOpenTitle = "Открыть файл .XLS*";
inline constexpr const char* kOpenFilter = "Файлы Microsoft Excel|*.xls*; *.csv";
// The cause of a file named at the start that opens but is of no kind the open dialog offers.
inline constexpr const char* kStartNotATable = "это не таблица (файлы .xls*, .csv)";

inline constexpr const char* kNoApplication =
    "На вашем компьютере не обнаружен Microsoft Excel. Использование программы невозможно.";

inline constexpr const char* kSettingsFile = "Settings.ini";
// Said once at a save that the settings file refused; %1 is the file.
inline constexpr const char* kSettingsNotSaved =
    "Не удалось записать файл настроек %1. Настройки этого сеанса не сохранены.";
inline constexpr const char* kHelpFile = "Справка.txt";
inline constexpr const char* kProgramSettings = "Program_Settings";
inline constexpr const char* kFormLeft = "Form_Left";
inline constexpr const char* kFormTop = "Form_Top";
// The window's size, in the edges' unit; after the entries above, so that their order stays.
inline constexpr const char* kFormWidth = "Form_Width";
inline constexpr const char* kFormHeight = "Form_Height";
inline constexpr const char* kInitDir = "InitDir";  // the folder of the last table, where the dialog opens

// Failure description for a stored value outside a control's range.
inline constexpr const char* kInvalidPropertyValue = "Недопустимое значение свойства";
// The failure of a settings entry that did not restore: %1 the failure's description, %2 the entry
// (key=text); then the other entries that did not restore, %1 their keys.
inline constexpr const char* kSettingsBadEntry = "%1 в записи %2";
inline constexpr const char* kSettingsMoreBadEntries = "; не восстановлены также %1";
inline constexpr const char* kFileNotFound = "Файл не найден";

// The tolerance mode: its option, fields, buttons and the level chart window.
inline constexpr const char* kFrameTolerances = "Допуски";
inline constexpr const char* kOptionCalculateTolerances =
    "Расчет с учетом допусков резисторов, шунта и питания";
inline constexpr const char* kLabelResistorTolerance = "Допуск резисторов, %";
inline constexpr const char* kLabelPreciseTolerance = "Точный класс, %";
inline constexpr const char* kPreciseToleranceNone = "нет: все резисторы одного класса";
inline constexpr const char* kTipPreciseTolerance =
    "Допуск точных резисторов, процент от 0 и меньше допуска резисторов (запятая или точка); пусто — "
    "точного класса нет. Расчет находит наименьшее число проводников, которым нужны точные резисторы.";
inline constexpr const char* kLabelShuntTolerance = "Допуск шунта, %";
inline constexpr const char* kLabelSupplyTolerance = "Допуск питания, %";
inline constexpr const char* kLabelAnalyserError = "Погрешность анализатора, В";
inline constexpr const char* kAnalyserErrorAuto = "один шаг точности анализатора";
// The tester's path: the resistance in series with each conductor's resistor (from…to), the parts'
// temperature coefficients and the working temperatures (from…to); a message names an end as "label: от".
inline constexpr const char* kLabelPathResistance = "Сопротивление цепи проводника, Ом";
inline constexpr const char* kLabelTempco = "ТКС резисторов, ±ppm/K";
inline constexpr const char* kLabelShuntTempco = "ТКС шунта, ±ppm/K";
inline constexpr const char* kLabelTemperature = "Температура, °C";
inline constexpr const char* kLabelFrom = "от";
inline constexpr const char* kLabelTo = "до";
inline constexpr const char* kFieldEnd = "%1: %2";  // %1 the label, %2 kLabelFrom or kLabelTo
// %1 and %2 the range; the path's ends, the tempcos, the temperatures.
inline constexpr const char* kTipPathResistance =
    "Контакты разъёмов, провод жгута, ключ тестера: сопротивление последовательно с резистором каждого "
    "проводника, от %1 до %2 Ом (запятая или точка); у каждого проводника своё, от «от» до «до». Пустое "
    "«до» — то же, что «от».";
inline constexpr const char* kTipTempco =
    "Наибольший температурный коэффициент сопротивления, ±ppm/K, от %1 до %2; уход добавляется к допуску "
    "при 25 °C.";
inline constexpr const char* kTipTemperature =
    "Рабочие температуры тестера, °C, от %1 до %2; «от» не больше «до». Пустое «до» — то же, что «от».";
inline constexpr const char* kToleranceHint =
    "Полосы показаний считаются по краям допусков: все резисторы соединения на одном краю, шунт и питание "
    "на другом. Пустая погрешность — один шаг поля «Точность цифрового анализатора».";
inline constexpr const char* kTipTolerance =
    "Процент от 0 и меньше %1 (запятая или точка); по умолчанию %2 %.";
// The messages of a tolerance field that holds no valid value: session/session_texts.h.
inline constexpr const char* kTipAnalyserError =
    "Вольты, от 0 и меньше напряжения источника питания; пусто — один шаг поля «Точность цифрового "
    "анализатора» (10^−N В).";
inline constexpr const char* kCommandChart = "Диаграмма уровней…";
inline constexpr const char* kCommandSaveThresholds = "Сохранить таблицу порогов…";
inline constexpr const char* kCommandSaveFirmware = "Сохранить для прошивки…";
inline constexpr const char* kSaveFirmwareTitle = "Сохранить заголовок для прошивки";
inline constexpr const char* kFilterHeader = "Заголовок C (*.h)";
inline constexpr const char* kLabelFirmwarePrefix = "Префикс имен";
inline constexpr const char* kTipFirmwarePrefix =
    "Начало имен заголовка для прошивки (защиты от повторного включения, макросов, таблиц и функции): %1; "
    "пусто — tarvelin.";
inline constexpr const char* kCheckFirmwareBands = "Полосы кодов и проверка по ним";
inline constexpr const char* kTipFirmwareBands =
    "Заголовок получает полосы кодов каждого состояния и функцию …_decode_checked: код между полосами — не "
    "чужое соединение, а «нет состояния» (неисправность жгута). Доля годных тестеров тогда считает и такие "
    "тестеры (со следующего расчета).";
// The field's caption, what it holds, what a prefix may be.
inline constexpr const char* kFirmwarePrefixBad = "Значение поля «%1» (%2) не подходит: нужно %3.";
inline constexpr const char* kFirmwareNoRow =
    "Выберите в списке результатов строку последнего расчета в кодах АЦП.";
inline constexpr const char* kSaveThresholdsTitle = "Сохранить таблицу порогов";
inline constexpr const char* kFilterCsv = "Текст CSV (*.csv)";
inline constexpr const char* kFilterXlsx = "Книга Excel (*.xlsx)";

inline constexpr const char* kChartWindowTitle = "Диаграмма уровней";
inline constexpr const char* kCommandZoomIn = "Крупнее";
inline constexpr const char* kCommandZoomOut = "Мельче";
inline constexpr const char* kCommandZoomWhole = "Вся диаграмма";
inline constexpr const char* kCommandSaveChart = "Сохранить…";
inline constexpr const char* kChartHint =
    "Колесо мыши — масштаб, перетаскивание — сдвиг, двойной щелчок — вся диаграмма";
inline constexpr const char* kSaveChartTitle = "Сохранить диаграмму уровней";
inline constexpr const char* kFilterPng = "Рисунок PNG (*.png)";
inline constexpr const char* kFilterSvg = "Рисунок SVG (*.svg)";
// The design report of a row.
inline constexpr const char* kCommandReport = "Отчёт…";
inline constexpr const char* kSaveReportTitle = "Сохранить отчёт";
inline constexpr const char* kFilterPdf = "Документ PDF (*.pdf)";
inline constexpr const char* kReportNoRow =
    "У выбранной строки нет результата расчета допусков: выберите строку ряда из двух значений или больше.";
inline constexpr const char* kReportNoFile = "строки подбора ряда, без файла";
inline constexpr const char* kChartViewLevels = "Уровни";
inline constexpr const char* kChartViewMargins = "Запасы";
inline constexpr const char* kCommandTightestPair = "К самой узкой паре";
inline constexpr const char* kChartSelectionHint = "Щелкните полосу или провал, чтобы выбрать его";
inline constexpr const char* kSaveExtentWhole = "Вся строка";
inline constexpr const char* kSaveExtentView = "Текущий вид";
inline constexpr const char* kSaveSizeTip = "Размер рисунка в точках: ШИРИНАxВЫСОТА, от 200x150 до 8192x8192";
inline constexpr const char* kSaveSizeBad =
    "Размер рисунка задается как ШИРИНАxВЫСОТА в точках, от 200x150 до 8192x8192, например 1920x1080.";
inline constexpr const char* kChartNoRow =
    "Выберите в списке результатов строку последнего расчета с учетом допусков.";

// The measuring chain beside the tolerance fields: the ADC, the shunt and the yield.
inline constexpr const char* kFrameAdc = "АЦП и шунт";
inline constexpr const char* kCheckAdcCodes = "Считать в кодах АЦП";
inline constexpr const char* kLabelAdcBits = "Разрядность АЦП, бит";
inline constexpr const char* kLabelAdcReference = "Опорное напряжение АЦП, В";
inline constexpr const char* kAdcReferenceSupply = "питание (ратиометрически)";
inline constexpr const char* kLabelAdcReferenceTolerance = "Допуск опорного напряжения, %";
inline constexpr const char* kLabelAdcError = "Погрешность АЦП, ЕМР";
inline constexpr const char* kLabelAdcGainError = "Ошибка усиления АЦП, %";
inline constexpr const char* kLabelShuntSeries = "Ряд шунта";
inline constexpr const char* kShuntSeriesNone = "любой (не из ряда)";
inline constexpr const char* kLabelShuntValue = "Шунт, Ом";
inline constexpr const char* kShuntValueChosen = "подбирается";
inline constexpr const char* kFrameYield = "Выход годных";
inline constexpr const char* kLabelYieldTesters = "Число тестеров в выборке";
inline constexpr const char* kYieldOff = "не считать";
inline constexpr const char* kLabelYieldDistribution = "Распределение отклонений";
inline constexpr const char* kDistributionUniform = "равномерное";
inline constexpr const char* kDistributionNormal = "нормальное (σ = допуск / 3)";
inline constexpr const char* kYieldHint =
    "Доля тестеров, верно читающих каждое соединение и обрыв при случайных отклонениях деталей в пределах "
    "допусков; не больше 20 резисторов в строке.";
inline constexpr const char* kTipWhole = "Целое число от %1 до %2.";
inline constexpr const char* kTipAdcReference =
    "Вольты (запятая или точка); пусто — опорным служит напряжение питания, и его допуск сокращается.";
inline constexpr const char* kTipAdcError =
    "Смещение и интегральная нелинейность в ЕМР (единицах младшего разряда), от 0 и больше (запятая или "
    "точка).";
inline constexpr const char* kTipShuntSeries =
    "Шунт выбирается из значений этого ряда; «любой» — наилучшее значение без округления.";
inline constexpr const char* kTipShuntValue = "Ом (запятая или точка); пусто — шунт подбирается.";
inline constexpr const char* kTipYieldDistribution = "Как детали отклоняются от номинала в пределах допуска.";

// The series search dialog.
inline constexpr const char* kSuggestTitle = "Подбор ряда сопротивлений";
inline constexpr const char* kCommandSuggest = "Подобрать ряд…";
inline constexpr const char* kSuggestConductors = "Число проводников:";
inline constexpr const char* kSuggestLargest = "Найти наибольшее число проводников (начиная с указанного)";
inline constexpr const char* kSuggestSeries = "Стандартный ряд:";
inline constexpr const char* kSuggestLow = "Сопротивление от, Ом:";
inline constexpr const char* kSuggestHigh = "Сопротивление до, Ом:";
inline constexpr const char* kSuggestCount = "Сколько рядов показать:";
inline constexpr const char* kSuggestSeconds = "Время поиска, с:";
inline constexpr const char* kSuggestTolerances =
    "Допуски (из главного окна): резисторы %1 %, шунт %2 %, питание %3 %; ошибка "
    "анализатора %4 В; напряжение питания %5 В.";
// With the main window's ADC on, whose own error takes the analyser's place: %1 … %3 the tolerances, %4 the
// supply voltage.
inline constexpr const char* kSuggestTolerancesAdc =
    "Допуски (из главного окна): резисторы %1 %, шунт %2 %, питание %3 %; напряжение питания %4 В.";
// After the tolerances when the main window's ADC is on; %1 its bits.
inline constexpr const char* kSuggestAdcCodes = " Ряды подбираются в кодах АЦП главного окна (%1 бит).";
// After them when the main window has a precise class; %1 its tolerance.
inline constexpr const char* kSuggestPreciseClass =
    " Точный класс %1 %: выше ряды, которым нужно меньше проводников с точными резисторами.";
inline constexpr const char* kSuggestStart = "Подобрать";
inline constexpr const char* kSuggestSave = "Сохранить таблицу…";
inline constexpr const char* kSuggestClose = "Закрыть";
inline constexpr const char* kSuggestSaveTitle = "Сохранить ряды таблицей";
inline constexpr const char* kSuggestBadNumber = "Значение поля «%1» не является положительным числом.";
// The search time beyond its longest: %1 the field, %2 the text, %3 the longest time.
inline constexpr const char* kSuggestSecondsTooLong =
    "Значение поля «%1» (%2) вне допустимого диапазона: больше 0 и не больше %3.";
inline constexpr const char* kSuggestStock = "Номиналы из файла…";
inline constexpr const char* kSuggestStockTitle = "Открыть файл номиналов";
inline constexpr const char* kSuggestStockItem = "Номиналы из файла %1";  // the file's name
inline constexpr const char* kSuggestCheckInMain = "Проверить в главном окне";
inline constexpr const char* kSuggestCheckAllInMain = "Проверить все в главном окне";
inline constexpr const char* kSuggestMemoryFailure = "Недостаточно памяти для рядов такой длины.";
// The columns of the rows' table (a header of two lines where it would be wide) and its verdicts.
inline constexpr const char* kSuggestColumnRank = "№";
inline constexpr const char* kSuggestColumnValues = "Номиналы, Ом";
inline constexpr const char* kSuggestColumnTolerance = "Наибольший допуск\nрезисторов, %";
inline constexpr const char* kSuggestColumnMarginVolts = "Наименьший\nзапас, В";
inline constexpr const char* kSuggestColumnMarginLsb = "Наименьший\nзапас, ЕМР";
inline constexpr const char* kSuggestColumnShunt = "Шунт, Ом";
inline constexpr const char* kSuggestColumnVerdict = "Вывод";
inline constexpr const char* kSuggestSuitable = "подходит";
inline constexpr const char* kSuggestUnsuitable = "не подходит";
// A search and a check run both fill the result list: one waits for the other.
inline constexpr const char* kSuggestMainBusy =
    "Подбор не начат: в главном окне идет проверка. Дождитесь ее окончания или отмените ее.";
inline constexpr const char* kRunWhileSearching =
    "Проверка не начата: идет подбор ряда. Дождитесь его окончания или отмените его в окне «Подбор ряда "
    "сопротивлений».";

}  // namespace tarvelin::window_texts
