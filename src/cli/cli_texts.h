// The checker's Russian texts: usage, option messages and statuses of its own. Texts the window shares live
// in common/texts.h, the settings' messages in session/session_texts.h.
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
    "  --shunt-tolerance P       допуск шунта, % (по умолчанию 0,1)\n"
    "  --supply-tolerance P      допуск напряжения питания, % (по умолчанию 0)\n"
    "  --analyser-error V        погрешность анализатора, В, 0 и больше (по умолчанию шаг точности\n"
    "                            анализатора: 0,001 при точности 3)\n"
    "  --shunt-value R           заданный шунт, Ом, больше 0, вместо поиска оптимального\n"
    "  --table ФАЙЛ.csv|ФАЙЛ.xlsx  записать таблицу порогов всех строк\n"
    "  --plot ФАЙЛ.svg|ФАЙЛ.png  нарисовать диаграмму уровней первой строки\n"
    "  --help                    эта справка\n"
    "  --version                 версия программы\n"
    "\n"
    "Коды завершения: 0 все строки проверены; 1 ошибка в ячейке; 2 неверные параметры, файл не читается\n"
    "или вывод не записан; 3 не хватает памяти, строка слишком длинна или ее значения переполняют\n"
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
    "  --voltage V               напряжение источника питания, В (по умолчанию 5)\n"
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

// The series search ended inside its first evaluations: %s the budget in seconds, %d the values per row.
inline constexpr const char* kNoRowInBudget =
    "tarvelin-check: за %s с не рассчитан ни один ряд из %d значений: увеличьте --seconds\n";

}  // namespace tarvelin::cli_texts
