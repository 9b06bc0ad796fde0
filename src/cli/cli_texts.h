// The checker's Russian texts: usage, option messages and statuses of its own. Texts the window shares live
// in common/texts.h, the settings' messages in session/session_texts.h. Patterns take their parts as %1, %2,
// … (common/filled_text.h) unless marked as printf formats.
#pragma once

namespace tarvelin::cli_texts {

// --help: the check of a table, then the series search.
inline constexpr const char* kUsage =
    "Использование: tarvelin-check [параметры] ФАЙЛ\n"
    "Проверяет ряды сопротивлений таблицы (.xlsx, .xlsm, .xlsb, .xls, .csv) и печатает строки результатов.\n"
    "\n"
    "  --mode rows|accuracy|tolerance\n"
    "                            rows: проверка строк сопротивлений (по умолчанию);\n"
    "                            accuracy: расчет точности анализатора, напряжения и оптимального шунта;\n"
    "                            tolerance: расчет с учетом допусков резисторов, шунта и питания\n"
    "  --shunt-accuracy N        точность шунта, знаков после запятой, 0…13 (по умолчанию 3)\n"
    "  --analyser-accuracy N     точность анализатора, знаков после запятой, 0…21 (по умолчанию 3)\n"
    "  --voltage V               напряжение источника питания, В, больше 0 (по умолчанию 5)\n"
    "  --good-only               показывать только подходящие результаты\n"
    "  --shunt on|off            шунт последовательно с соединениями (по умолчанию off для rows, on для "
    "accuracy)\n"
    "  --threads N               число потоков вычислений (по умолчанию все ядра)\n"
    "  --json                    вместо строк результатов по одному объекту JSON на строку таблицы\n"
    "\n"
    "Режим tolerance:\n"
    "  --resistor-tolerance P    допуск резисторов, %, 0…100 без 100 (по умолчанию 1)\n"
    "  --shunt-tolerance P       допуск шунта, % (по умолчанию 0.1)\n"
    "  --supply-tolerance P      допуск напряжения питания, % (по умолчанию 0)\n"
    "  --analyser-error V        погрешность анализатора, В, от 0 и меньше --voltage (по умолчанию шаг\n"
    "                            точности анализатора: 0.001 при точности 3)\n"
    "  --shunt-value R           заданный шунт, Ом, больше 0, вместо поиска оптимального\n"
    "  --precise-tolerance P     точный класс, %, 0…допуск резисторов без него: найти наименьшее число\n"
    "                            проводников с точными резисторами, при котором ряд подходит\n"
    "  --path-resistance R|МИН..МАКС  сопротивление цепи каждого проводника последовательно с его\n"
    "                            резистором (контакты, провод жгута, ключ тестера), Ом, 0…1000000\n"
    "                            (по умолчанию 0)\n"
    "  --tempco PPM              ТКС резисторов, ±ppm/K, 0…1000 (по умолчанию 0)\n"
    "  --shunt-tempco PPM        ТКС шунта, ±ppm/K, 0…1000 (по умолчанию 0)\n"
    "  --temperature МИН..МАКС   рабочие температуры тестера, °C, -100…200 (по умолчанию 25..25); допуски\n"
    "                            резисторов и шунта — при 25 °C, уход от температуры добавляется к ним\n"
    "  --table ФАЙЛ.csv|ФАЙЛ.xlsx  записать таблицу порогов всех строк\n"
    "  --plot ФАЙЛ.svg|ФАЙЛ.png  нарисовать диаграмму уровней первой строки\n"
    "  --plot-view levels|margins  полосы показаний или запасы между соседями (по умолчанию levels\n"
    "                            для строк до 10 значений, margins для более длинных)\n"
    "  --plot-size ШxВ           размер рисунка в точках, 200x150…8192x8192 (по умолчанию 1400x560)\n"
    "  --report ФАЙЛ.pdf         записать отчёт о первой строке с результатом (с --good-only — о первой\n"
    "                            подходящей): параметры, строки результата, диаграммы, таблица порогов\n"
    "\n"
    "Режим tolerance с АЦП (коды вместо вольт):\n"
    "  --adc-bits N              разрядность АЦП, 1…32; включает расчет в кодах АЦП\n"
    "  --adc-reference supply|V  опорное напряжение АЦП: напряжение питания (по умолчанию) или V вольт\n"
    "  --adc-reference-tolerance P  допуск опорного напряжения, %, 0…100 без 100 (по умолчанию 0)\n"
    "  --adc-error LSB           смещение и интегральная нелинейность АЦП, ЕМР, 0 и больше (по умолчанию 1)\n"
    "  --adc-gain-error P        ошибка усиления АЦП, %, 0…100 без 100 (по умолчанию 0)\n"
    "  --shunt-series E6|E12|E24|E48|E96|E192  шунт из стандартного ряда\n"
    "  --firmware ФАЙЛ.h         записать заголовок C99 с порогами первой строки с результатом\n"
    "  --force                   записать заголовок и для непригодной строки\n"
    "  --firmware-prefix ИМЯ     начало имен заголовка (защиты от повторного включения, макросов, таблиц\n"
    "                            и функции), имя C; по умолчанию tarvelin\n"
    "  --firmware-bands          полосы кодов состояний в заголовке и проверка по ним: код между полосами\n"
    "                            — нет состояния (неисправность жгута); доля годных считает такие тестеры\n"
    "Доля годных тестеров (режим tolerance, с АЦП или без):\n"
    "  --yield K                 испытать K случайных тестеров, 1…100000000 (обычно 10000); строки до 20\n"
    "                            значений\n"
    "  --distribution uniform|normal  распределение отклонений (по умолчанию uniform)\n"
    "  --seed X                  начальное число, 0…2147483647 (по умолчанию 1)\n"
    "  --help                    эта справка\n"
    "  --version                 версия программы\n"
    "\n"
    "Коды завершения: 0 все строки проверены; 1 ошибка в ячейке; 2 неверные параметры, файл не читается\n"
    "или вывод не записан (в том числе заголовок для непригодной строки без --force); 3 не хватает памяти, "
    "строка слишком длинна или ее значения переполняют\n"
    "вычисления; 130 прервано (Ctrl-C).\n";

inline constexpr const char* kSuggestUsage =
    "Подбор ряда: tarvelin-check --suggest N [--series E6|E12|E24|E48|E96|E192 | --stock ФАЙЛ] "
    "[--range МИН..МАКС] [параметры]\n"
    "  --suggest N               подобрать ряды из N стандартных сопротивлений, 2…30\n"
    "  --series ИМЯ              стандартный ряд (по умолчанию E24)\n"
    "  --stock ФАЙЛ              номиналы из таблицы (.xlsx, .xlsm, .xlsb, .xls, .csv) вместо ряда: каждое\n"
    "                            положительное число таблицы в диапазоне --range\n"
    "  --range МИН..МАКС         диапазон сопротивлений, Ом (по умолчанию 100..100000)\n"
    "  --resistor-tolerance P    допуск резисторов, % (по умолчанию 1)\n"
    "  --shunt-tolerance P       допуск шунта, % (по умолчанию 0.1)\n"
    "  --supply-tolerance P      допуск напряжения питания, % (по умолчанию 0)\n"
    "  --analyser-error V        ошибка анализатора, В (по умолчанию 0.001)\n"
    "  --precise-tolerance P     точный класс, % (меньше допуска резисторов): ряды выше, чем меньше\n"
    "                            проводников им нужно точных резисторов\n"
    "  --voltage V               напряжение источника питания, В (по умолчанию 5)\n"
    "  --path-resistance R|МИН..МАКС  сопротивление цепи каждого проводника, Ом (по умолчанию 0): ряды\n"
    "                            подбираются с ним, как в режиме tolerance\n"
    "  --tempco PPM              ТКС резисторов, ±ppm/K (по умолчанию 0)\n"
    "  --shunt-tempco PPM        ТКС шунта, ±ppm/K (по умолчанию 0)\n"
    "  --temperature МИН..МАКС   рабочие температуры тестера, °C (по умолчанию 25..25)\n"
    "  --adc-bits N              разрядность АЦП, 1…32: ряды подбираются и показываются в кодах АЦП, как\n"
    "                            в режиме tolerance; тогда без --analyser-error\n"
    "  --adc-reference supply|V  опорное напряжение АЦП, как в режиме tolerance (по умолчанию supply)\n"
    "  --adc-reference-tolerance P  допуск опорного напряжения, % (по умолчанию 0)\n"
    "  --adc-error LSB           смещение и интегральная нелинейность АЦП, ЕМР (по умолчанию 1)\n"
    "  --adc-gain-error P        ошибка усиления АЦП, % (по умолчанию 0)\n"
    "  --shunt-series E6|E12|E24|E48|E96|E192  шунт каждого ряда из стандартного ряда\n"
    "  --count K                 сколько лучших рядов показать, 1…1000 (по умолчанию 10)\n"
    "  --seconds S               время поиска, с (по умолчанию 10)\n"
    "  --seed X                  начальное число поиска, 0…2147483647 (по умолчанию 1)\n"
    "  --threads N               число потоков вычислений, 1…256 (по умолчанию все ядра)\n"
    "  --max-conductors          увеличивать N (от 2 или от --suggest), пока находится подходящий ряд;\n"
    "                            показать наибольшее N\n"
    "  --out ФАЙЛ.csv|ФАЙЛ.xlsx  записать ряды таблицей для проверки (по ряду в строке, со столбца A)\n"
    "  --json                    по объекту JSON на ряд (поля режима tolerance) вместо строк\n"
    "Ctrl-C останавливает поиск: печатаются лучшие ряды, найденные до остановки, код завершения 130.\n";

inline constexpr const char* kStockAndSeries =
    "--stock и --series вместе не указываются: номиналы берутся "
    "либо из файла, либо из ряда";
inline constexpr const char* kStockEmpty = "после --stock нужно имя файла таблицы";
// --out naming the stock list (%1 the option, %2 the list as given).
inline constexpr const char* kOutputIsTheStock =
    "%1 указывает на файл номиналов --stock «%2»: он не перезаписывается, укажите другой файл";

// The series search ended inside its first evaluations: %s the budget in seconds, %d the values per row.
inline constexpr const char* kNoRowInBudget =
    "tarvelin-check: за %s с не рассчитан ни один ряд из %d значений: увеличьте --seconds\n";

// The series search's values overflow the computation (a double's range), whatever the memory.
inline constexpr const char* kSuggestOverflow =
    "tarvelin-check: значения подбора переполняют вычисления: сопротивления --range или напряжение "
    "--voltage слишком велики\n";

// The chart options; %1 the value as given, or the option.
inline constexpr const char* kPlotViewBad = "--plot-view принимает levels или margins, а не «%1»";
// %1 is the size as typed. The bounds repeat those of --plot-size in kUsage and must change
// together with them; the default there, 1400x560, lies within both.
inline constexpr const char* kPlotSizeBad =
    "--plot-size задает размер рисунка как ШИРИНАxВЫСОТА в точках, от 200x150 до 8192x8192, а не «%1»";
// Here %1 is the option, not its value: --plot-size gives "--plot-size задает вид диаграммы
// --plot: укажите --plot ФАЙЛ". The view and the size have no effect without a chart to draw.
inline constexpr const char* kPlotOptionAlone = "%1 задает вид диаграммы --plot: укажите --plot ФАЙЛ";

// A usage error on stderr (printf: %s the message), then status 2.
inline constexpr const char* kUsageError = "tarvelin-check: %s\nПодробнее: tarvelin-check --help\n";
// The usage errors of the arguments; %1 an option or an argument as given, %2 its value.
inline constexpr const char* kNeedsValue = "после %1 нужно значение";
inline constexpr const char* kNeedsFileName = "после %1 нужно имя файла";
inline constexpr const char* kUnknownOption = "неизвестный параметр %1";
inline constexpr const char* kUnknownMode = "режим «%1» неизвестен: rows, accuracy или tolerance";
inline constexpr const char* kShuntOnOff = "--shunt принимает on или off, а не «%1»";
inline constexpr const char* kSecondFile = "указано больше одного файла";
inline constexpr const char* kNoFile = "не указан файл таблицы";
inline constexpr const char* kTableNeedsTolerance =
    "--table записывает таблицу порогов режима tolerance: укажите --mode tolerance";
inline constexpr const char* kPlotNeedsTolerance =
    "--plot рисует диаграмму уровней режима tolerance: укажите --mode tolerance";
inline constexpr const char* kReportNeedsTolerance =
    "--report записывает отчёт режима tolerance: укажите --mode tolerance";
// An output option naming the table being checked (%1 the option, %2 the table as given).
inline constexpr const char* kOutputIsTheTable =
    "%1 указывает на проверяемую таблицу «%2»: она не перезаписывается, укажите другой файл";
inline constexpr const char* kTableFormat = "--table записывает таблицу порогов в файл .csv или .xlsx";
inline constexpr const char* kPlotFormat = "--plot записывает диаграмму в файл .svg или .png";
inline constexpr const char* kReportFormat = "--report записывает отчёт в файл .pdf";
// A value of an option that takes whole numbers only (the settings' other value messages:
// session/session_texts.h).
inline constexpr const char* kNotWholeNumber = "значение %1 «%2» не является целым числом";
// A number of an option that no double holds ("1e400"); %3 the largest double.
inline constexpr const char* kBeyondDouble =
    "значение %1 «%2» вне допустимого диапазона (числа не больше %3 по величине)";

// The series search's arguments.
inline constexpr const char* kRangeForm = "диапазон «%1» нужно указать как МИН..МАКС";
// A range option's value that is neither one number nor two (%1 the option, %2 the value as given).
inline constexpr const char* kRangeOptionForm = "значение %1 «%2» нужно указать как число или МИН..МАКС";
// %1 is the name as typed. The six series also stand in kUsage at --shunt-series and twice in
// kSuggestUsage, so a change to the list touches all of these.
inline constexpr const char* kUnknownSeries = "ряд «%1» неизвестен: E6, E12, E24, E48, E96 или E192";
// An option can be valid for a check and still be unknown here: --mode is in kUsage but not in
// kSuggestUsage.
inline constexpr const char* kUnknownSuggestOption = "параметр %1 неизвестен при подборе ряда";
// %1 is the stray argument, quoted after the colon. Resistances from a file are given through
// --stock instead.
inline constexpr const char* kSuggestNeedsNoFile = "при подборе ряда файл таблицы не нужен: «%1»";
// N is literal text, not a part to fill in; kSuggestUsage gives its range as 2…30.
inline constexpr const char* kNoConductors = "не указано число проводников: --suggest N";
// The same two formats as --table, but a different content: the rows found, one per line, in a
// form that can be checked as a table again.
inline constexpr const char* kOutFormat = "--out записывает ряды в файл .csv или .xlsx";

// The progress line on a terminal after the caption (printf: %s the gap after the caption, the whole percent
// done, then the time left as m:ss or h:mm:ss).
inline constexpr const char* kProgressShareLeft = "%s%d%%, осталось %s";
inline constexpr const char* kProgressShare = "%s%d%%";

// The level chart of --plot when no row has one.
inline constexpr const char* kNoChartRow =
    "диаграмма уровней не записана: в таблице нет строки из двух значений";
// The same with --good-only, which keeps the suitable rows only.
inline constexpr const char* kNoSuitableChartRow =
    "диаграмма уровней не записана: в таблице нет подходящей строки (--good-only)";

// The report of --report when no row has a result.
inline constexpr const char* kNoReportRow =
    "отчёт не записан: в таблице нет строки из двух значений с результатом";
// The same with --good-only, which keeps the suitable rows only.
inline constexpr const char* kNoSuitableReportRow =
    "отчёт не записан: в таблице нет подходящей строки (--good-only)";

// A write to stdout that failed: %1 the cause, one of those below (or texts::kFileDeviceError,
// texts::kFileTooLarge).
inline constexpr const char* kStdoutFailed =
    "tarvelin-check: не удалось записать стандартный вывод (stdout): %1";
// This and the causes below carry no program name or final punctuation, because they end the line
// of kStdoutFailed.
inline constexpr const char* kStdoutNoSpace = "нет места на диске";
// Kept apart from kStdoutNoSpace: a quota can be used up while the disk still has room.
inline constexpr const char* kStdoutQuota = "превышена дисковая квота";
// One text names two causes because a failed write cannot tell them apart: POSIX reports EBADF for
// a closed descriptor and for one not open for writing.
inline constexpr const char* kStdoutClosed = "он закрыт или открыт только для чтения";
// Under POSIX a write to a pipe without a reader returns an error only if SIGPIPE is ignored,
// blocked or handled; by default the signal ends the process before a message can be printed.
inline constexpr const char* kStdoutPipeClosed = "программа, читавшая вывод, закрыла канал";
// Unlike kStdoutClosed, this is about a refused right, not about the state of the descriptor.
inline constexpr const char* kStdoutNoPermission = "нет права на запись";
// The case of a non-blocking stdout whose reader is too slow: the write fails at once instead of
// waiting for room.
inline constexpr const char* kStdoutWouldBlock = "вывод не принимает данные";
// The fallback for causes without a text of their own. It is a pattern inside a pattern: errno 5
// first gives "системная ошибка №5", and that text then stands for %1 of kStdoutFailed.
inline constexpr const char* kStdoutSystemError = "системная ошибка №%1";  // %1 the errno value

// Usage errors of the ADC, yield and firmware options.
inline constexpr const char* kNeedsTolerance = " действует в режиме tolerance: укажите --mode tolerance";
inline constexpr const char* kNeedsAdcBits = " действует только вместе с --adc-bits";
inline constexpr const char* kNeedsYield = " действует только вместе с --yield";
inline constexpr const char* kNeedsFixedReference =
    "--adc-reference-tolerance действует только с опорным напряжением в вольтах (--adc-reference V)";
inline constexpr const char* kAnalyserErrorWithAdc =
    "--analyser-error задает погрешность в вольтах и не сочетается с --adc-bits: погрешность АЦП задает "
    "--adc-error";
inline constexpr const char* kFirmwareWithoutAdc =
    "--firmware записывает пороги кодов АЦП: укажите --adc-bits";
inline constexpr const char* kForceWithoutFirmware = "--force действует только вместе с --firmware";
inline constexpr const char* kFirmwareFormat = "--firmware записывает заголовок C в файл .h";
inline constexpr const char* kPrefixWithoutFirmware =
    "--firmware-prefix действует только вместе с --firmware";
inline constexpr const char* kBandsAlone =
    "--firmware-bands действует только вместе с --firmware, --yield или --report";
// The prefix given, then what a prefix may be.
inline constexpr const char* kFirmwarePrefixBad = "--firmware-prefix «%1» не подходит: нужно %2";
inline constexpr const char* kFirmwareNoRow =
    "заголовок для прошивки не записан: в таблице нет строки из двух значений";
inline constexpr const char* kFirmwareNoSuitableRow =
    "заголовок для прошивки не записан: в таблице нет подходящей строки (--good-only)";

}  // namespace tarvelin::cli_texts
