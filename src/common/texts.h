// Every text of the core that a user reads: result lines, progress captions, statuses and messages.
#pragma once

namespace tarvelin::texts {

// Product name, shown as the title of every message box.
inline constexpr const char* kProductName = "Тарвелин v.1.2 FINAL";

// Statuses at the end of a run.
inline constexpr const char* kStatusFinished = "Расчеты окончены.";
// Shares its opening word with kStatusFinished; both are whole sentences with their own full stop,
// so neither takes a value or further punctuation.
inline constexpr const char* kStatusCancelled = "Расчеты остановлены.";

// Result list.
inline constexpr const char* kRowLinePrefix = "Строка №";
// Opens with the full stop that closes the row number: kRowLinePrefix, 3 and this piece read
// "Строка №3. Шунт: ".
inline constexpr const char* kRowLineShunt = ". Шунт: ";
// Has no leading space, so a value put straight before it reads "100Ом."; kToleranceOhmEnd carries
// the space, and swapping the two changes the spacing of the line.
inline constexpr const char* kOhmEnd = "Ом.";
inline constexpr const char* kRowEnd = ".";
inline constexpr int kSeparatorLength = 110;  // underscores between runs that keep earlier results

// The unit stands in the label, so both numbers stay bare: with kMinMaxMiddle the line reads
// "Параллельные соединения (в омах): минимальное - 5, максимальное - 10".
inline constexpr const char* kMinMaxPrefix = "Параллельные соединения (в омах): минимальное - ";
inline constexpr const char* kMinMaxMiddle = ", максимальное - ";
inline constexpr const char* kMinDiffOhms = "Минимальная разница сопротивлений (в омах): ";
inline constexpr const char* kMinDiffSets = "Соединения проводников с минимальной разницей: ";
// Joins the two sets whose resistances differ least; the spaces on both sides belong to the
// literal, so the sets need none of their own.
inline constexpr const char* kMinDiffSetsAnd = " и ";
inline constexpr const char* kMinDiffPercent = "Минимальная разница сопротивлений (в %): ";
// A difference of 0 ohms means that two connections have equal resistance and cannot be told apart
// by measuring, hence the verdict against the whole row of resistors.
inline constexpr const char* kZeroDifference =
    "Присутствует разница в омах, равная 0! Использование ряда сопротивлений невозможно!";
// A difference needs two connections; a single resistance gives one, so this sentence stands where
// no smallest difference exists.
inline constexpr const char* kSingleValue = "В строке одно сопротивление: сравнивать соединения не с чем.";

inline constexpr const char* kAccuracyPrefix = "Измерит. точность шунта ";
inline constexpr const char* kAccuracyShunt = " при шунте ";
// Asks for the voltage that reaches a set accuracy; kAnalyserPrefix asks the reverse, the accuracy
// that a set voltage needs. Each goes with its own unit, kVoltageUnit or kAnalyserUnit.
inline constexpr const char* kVoltagePrefix = "Минимальное напряжение для достижения выставленной точности: ";
inline constexpr const char* kVoltageUnit = "В.";
inline constexpr const char* kAnalyserPrefix =
    "Минимальная точность для достижения выставленного напряжения: ";
inline constexpr const char* kAnalyserUnit = "зн.";
// One visible character but three bytes in UTF-8 (E2 88 9E), so padding or cutting by the length
// of the char string would miscount it.
inline constexpr const char* kUnreachable = "∞";  // no finite value reaches the measuring accuracy
inline constexpr const char* kVerdictGood = "Вывод: заданные параметры ПОДХОДЯТ для использования.";
inline constexpr const char* kVerdictBad = "Вывод: заданные параметры НЕ подходят для использования.";

inline constexpr const char* kToleranceBestShunt = "Оптимальный шунт: ";
inline constexpr const char* kToleranceFixedShunt = "Заданный шунт: ";
inline constexpr const char* kToleranceMarginPrefix = "Наименьший запас: ";
inline constexpr const char* kToleranceMarginSets = " В между соединениями проводников ";
inline constexpr const char* kToleranceResistorPrefix = "Наибольший допуск резисторов: ";
inline constexpr const char* kTolerancePercentEnd = " %.";
inline constexpr const char* kToleranceAnalyserPrefix = "Наибольшая погрешность анализатора: ";
inline constexpr const char* kToleranceVoltEnd = " В.";
inline constexpr const char* kToleranceOhmEnd = " Ом.";
inline constexpr const char* kToleranceVerdictGood = "Вывод: ряд ПОДХОДИТ при заданных допусках.";
inline constexpr const char* kToleranceVerdictBad = "Вывод: ряд НЕ подходит при заданных допусках.";
// With a precise class: "Точные резисторы (0,1 %) нужны для проводников: 1 2 5.", the fewest; a long row's
// best found says so after the numbers.
inline constexpr const char* kPreciseNeeded = "Точные резисторы (";
inline constexpr const char* kPreciseNeededConductors = " %) нужны для проводников: ";
inline constexpr const char* kPreciseBestFound = " (лучший найденный выбор, меньший не исключен).";
inline constexpr const char* kPreciseNotNeeded = "Точные резисторы не нужны.";
inline constexpr const char* kPreciseUnsuitable =
    "Ряд не подходит даже с точными резисторами на всех проводниках.";

// The tolerance mode with an ADC: the standard shunt ("Шунт 3,01 кОм (E96)."), the margin in LSB at N bits
// between two states, the fewest bits; then the yield.
inline constexpr const char* kAdcStandardShunt = "Шунт ";
inline constexpr const char* kOhm = "Ом";
inline constexpr const char* kKiloOhm = "кОм";
inline constexpr const char* kMegaOhm = "МОм";
inline constexpr const char* kAdcMarginPrefix = "Наименьший запас: ";
inline constexpr const char* kAdcMarginBits = " ЕМР при разрядности АЦП ";
inline constexpr const char* kAdcMarginStates = " бит между состояниями ";
inline constexpr const char* kAdcOpenState = "«нет соединения»";
inline constexpr const char* kAdcFewestBits = "Наименьшая разрядность АЦП: ";
inline constexpr const char* kAdcBitsEnd = " бит.";
inline constexpr const char* kAdcNoBits = "Наименьшая разрядность АЦП: больше 32 бит.";
// The tester's path when it is given, after the verdict: the path resistance per conductor ("от 0 до 0,2
// Ом" or one value), and the drift of the resistors and the shunt over the working temperatures.
inline constexpr const char* kPathPrefix = "Сопротивление цепи проводника: ";
inline constexpr const char* kPathFrom = "от ";
inline constexpr const char* kPathTo = " до ";
inline constexpr const char* kPathEnd = " Ом.";
inline constexpr const char* kDriftPrefix = "Уход от температуры: резисторы ±";
inline constexpr const char* kDriftShunt = " %, шунт ±";
inline constexpr const char* kDriftFrom = " % (от ";
inline constexpr const char* kDriftTo = " до ";
inline constexpr const char* kDriftEnd = " °C).";
inline constexpr const char* kMinusSign = "−";  // in temperatures below 0
inline constexpr const char* kYieldPrefix = "Доля годных тестеров: ";
inline constexpr const char* kYieldInterval = " % (95 %-й интервал ";
inline constexpr const char* kYieldSamples = " %) из ";
inline constexpr const char* kYieldMisread = " испытанных; чаще всего неверно читается ";
inline constexpr const char* kYieldNoMisread = " испытанных; все состояния читаются верно.";
// With the firmware's bands, after the testers: the shares of those that report a fault and of those that
// read another state, then the state misread most or that every state reads right.
inline constexpr const char* kYieldFlagged = " испытанных; сообщают о неисправности ";
inline constexpr const char* kYieldMisreadShare = " %, читают чужое состояние ";
inline constexpr const char* kYieldMostMisreadAfter = " %; чаще всего неверно читается ";
inline constexpr const char* kYieldAllRightAfter = " %; все состояния читаются верно.";

// Threshold table: the header and the failure to write it.
inline constexpr const char* kTableRow = "Строка";
inline constexpr const char* kTableConductors = "Проводники";
inline constexpr const char* kTableResistance = "Сопротивление, Ом";
inline constexpr const char* kTableReading = "Показание, В";
inline constexpr const char* kTableLow = "Нижняя граница, В";
inline constexpr const char* kTableHigh = "Верхняя граница, В";
inline constexpr const char* kTableThreshold = "Порог до следующего, В";
inline constexpr const char* kTableMargin = "Запас до следующего, В";
inline constexpr const char* kTableSheet = "Пороги";
// With an ADC: the codes beside the volts, the open state's name, and the sheet of the settings.
inline constexpr const char* kTableCodeLow = "Код от";
inline constexpr const char* kTableCodeHigh = "Код до";
inline constexpr const char* kTableCodeThreshold = "Порог до следующего, код";
inline constexpr const char* kTableOpenState = "нет соединения";
inline constexpr const char* kTableSettingsSheet = "Параметры";
inline constexpr const char* kTableShunt = "Шунт, Ом";
inline constexpr const char* kTableShuntSeries = "Ряд шунта";
inline constexpr const char* kTableSupply = "Напряжение питания, В";
inline constexpr const char* kTableResistorTolerance = "Допуск резисторов, %";
inline constexpr const char* kTableShuntTolerance = "Допуск шунта, %";
inline constexpr const char* kTableSupplyTolerance = "Допуск питания, %";
inline constexpr const char* kTableAdcBits = "Разрядность АЦП, бит";
inline constexpr const char* kTableAdcReference = "Опорное напряжение АЦП, В";
inline constexpr const char* kTableAdcReferenceSupply = "питание";
inline constexpr const char* kTableAdcReferenceTolerance = "Допуск опорного, %";
inline constexpr const char* kTableAdcError = "Погрешность АЦП, ЕМР";
inline constexpr const char* kTableAdcGainError = "Ошибка усиления АЦП, %";
// The tester's path, when a row takes it: the settings sheet's last columns (and the .csv's).
inline constexpr const char* kTablePathMin = "Сопротивление цепи от, Ом";
inline constexpr const char* kTablePathMax = "Сопротивление цепи до, Ом";
inline constexpr const char* kTableTempco = "ТКС резисторов, ppm/K";
inline constexpr const char* kTableShuntTempco = "ТКС шунта, ppm/K";
inline constexpr const char* kTableTemperatureMin = "Температура от, °C";
inline constexpr const char* kTableTemperatureMax = "Температура до, °C";
inline constexpr const char* kTableWriteFailed = "Не удается записать таблицу порогов ";
// Names both accepted extensions and ends ready for the file name; a new format needs this text
// and kRowTableUnknownType changed together.
inline constexpr const char* kTableUnknownType = "Таблица порогов записывается в файл .csv или .xlsx: ";
inline constexpr const char* kRowTableWriteFailed = "Не удается записать таблицу рядов ";
inline constexpr const char* kRowTableUnknownType = "Таблица рядов записывается в файл .csv или .xlsx: ";

// Progress captions; each is followed by "k / total".
inline constexpr const char* kProgressEnumerate = "Расчет параллельных соединений (в омах) с шунтом ";
inline constexpr const char* kProgressEnumerateStep = "Ом, шагом ";
inline constexpr const char* kProgressEnumerateEnd = "Ом: ";
inline constexpr const char* kProgressSortConnections = "Сортировка параллельных соединений (в омах): ";
inline constexpr const char* kProgressDiffOhms = "Расчет разниц соединений (в омах): ";
inline constexpr const char* kProgressSortDiffs = "Сортировка разниц (в омах): ";
inline constexpr const char* kProgressMinuend = "Поиск уменьшаемого минимальной разницы в омах: ";
inline constexpr const char* kProgressSubtrahend = "Поиск вычитаемого минимальной разницы в омах: ";
inline constexpr const char* kProgressDiffPercent = "Расчет разниц (в %): ";
inline constexpr const char* kProgressSortPercent = "Сортировка разниц сопротивлений (в %): ";
inline constexpr const char* kProgressAccuracy = "Расчет измерительной точности с шунтом ";
inline constexpr const char* kProgressAccuracyEnd = "Ом (в зн): ";
inline constexpr const char* kProgressTolerance = "Расчет запасов с учетом допусков, шунт ";
inline constexpr const char* kProgressToleranceEnd = "Ом: ";
inline constexpr const char* kProgressToleranceRow = "Расчет запасов с учетом допусков: ";
inline constexpr const char* kProgressYield = "Расчет выхода годных, шунт ";
inline constexpr const char* kProgressYieldEnd = "Ом: ";
// After the yield's counter: ", P %" done, then ", осталось m:ss" once the time left can be told.
inline constexpr const char* kProgressShareGap = ", ";
inline constexpr const char* kProgressPercent = " %";
inline constexpr const char* kProgressTimeLeft = ", осталось ";
inline constexpr const char* kProgressCounter = " / ";

// Messages.
inline constexpr const char* kBadCellPrefix = "Ошибка: в строке ";
inline constexpr const char* kBadCellColumn = " стоблце ";
// "Not positive" covers zero as well as negative numbers.
inline constexpr const char* kBadCellEnd =
    " указано не положительное число. Операция прервана, результаты на экране.";
inline constexpr const char* kMemoryTitle = "Ошибка!";
// The text stays one literal, so that it can be found as the user reads it.
// clang-format off
inline constexpr const char* kMemoryMessage =
    "Произошло переполнение памяти. Необходимо уменьшить количество чисел в анализируемой строке сопротивлений.";
// clang-format on
inline constexpr const char* kFailurePrefix = "Ошибка функции ";
// A procedure's name, not prose: it fits after kFailurePrefix as "Ошибка функции
// Command_Check_Click" and stays untranslated.
inline constexpr const char* kRunProcedure = "Command_Check_Click";

// Why a file cannot be opened or read: follows the file's name in a message.
inline constexpr const char* kFileNotFound = "файл не найден";
// These reasons start in lower case and have no full stop, since they continue a message after the
// file's name.
inline constexpr const char* kFileNoPermission = "нет прав на чтение";
inline constexpr const char* kFileNotRegular = "это не обычный файл";
inline constexpr const char* kFileReadError = "ошибка чтения";
// Differs from a missing file: a name in the middle of the path exists but is, say, an ordinary
// file, as in "a.txt/b.csv".
inline constexpr const char* kFilePathNotFolder = "часть пути к файлу не является папкой";
inline constexpr const char* kFileLinkLoop = "в пути слишком много символических ссылок";
inline constexpr const char* kFileNameTooLong = "слишком длинное имя файла";
inline constexpr const char* kFileInvalidName = "недопустимое имя файла";
// The limit of this process; kFileSystemTooManyOpen is about the limit of the whole system, which
// closing files here may not cure.
inline constexpr const char* kFileTooManyOpen = "открыто слишком много файлов";
inline constexpr const char* kFileSystemTooManyOpen = "в системе открыто слишком много файлов";
inline constexpr const char* kFileBusy = "файл занят другой программой";
inline constexpr const char* kFileNoMemory = "недостаточно памяти";
inline constexpr const char* kFileDeviceError = "ошибка ввода-вывода";
inline constexpr const char* kFileTooLarge = "файл слишком велик";
inline constexpr const char* kFileNoDrive = "диск не найден";
inline constexpr const char* kFileNotReady = "устройство не готово";
inline constexpr const char* kFileNoNetworkPath = "сетевой путь не найден";
inline constexpr const char* kFileErrorCode = "код ошибки ";  // an error without a text of its own
// Why a file cannot be written: follows the file's name in a message.
inline constexpr const char* kFileNoFolder = "папка не найдена";
inline constexpr const char* kFileNoWritePermission = "нет прав на запись";
// Concerns one file, while kFileReadOnlyDisk concerns the whole disk, where choosing another name
// on it does not help.
inline constexpr const char* kFileReadOnly = "файл только для чтения";
inline constexpr const char* kFileReadOnlyDisk = "диск только для чтения";
inline constexpr const char* kFileDiskFull = "на диске нет места";
inline constexpr const char* kFileWriteError = "ошибка записи";
// Tells the user that the earlier file is intact, so it fits only a write that was stopped before
// that file was replaced or changed.
inline constexpr const char* kFileWriteCancelled = "запись прервана, прежний файл сохранен";

// Failure descriptions.
inline constexpr const char* kFailureOverflow = "Переполнение";
// Starts with a capital as a description of its own; kFileNoMemory says the same in lower case to
// follow a file's name.
inline constexpr const char* kFailureMemory = "Недостаточно памяти";
inline constexpr const char* kFailureIndex = "Индекс вне допустимого диапазона";
inline constexpr const char* kFailureDivisionByZero = "Деление на ноль";
inline constexpr const char* kFailureTypeMismatch = "Несоответствие типа";
inline constexpr const char* kFailureObject = "Переменная объекта не задана";
inline constexpr const char* kFailureClosed = "Окно уже закрыто";
inline constexpr const char* kFailureNoApplication = "Не удается запустить чтение таблиц";
inline constexpr const char* kFailureFile = "Не удается открыть файл";
// General description for a failure that none of the more specific ones above fits.
inline constexpr const char* kFailureOther = "Непредвиденная ошибка";

}  // namespace tarvelin::texts
