// tarvelin-check --report: the design report of the first row with a result, read back with poppler's own
// tools (pdftotext, pdffonts, pdfinfo), which know nothing of how the program made the file. The text is
// taken in the order it was drawn (-raw): a caption, then its value.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>

#include "support/checker_run.h"

namespace {

using namespace tarvelin::checker;

bool haveCommand(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

std::string commandOutput(const std::string& command) {
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    pclose(pipe);
  }
  return text;
}

// Runs of blanks and line breaks as one blank: the report wraps long lines where the list does not, and
// a line's double blanks (before a conductor list) are one space on the page.
std::string collapsed(const std::string& text) {
  std::string out;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\n' || c == '\t' || c == '\f' || c == '\r';
    if (blank && (out.empty() || out.back() == ' ')) continue;
    out += blank ? ' ' : c;
  }
  return out;
}

struct Report {
  std::string text;  // pdftotext's, collapsed
  int pages = 0;
  std::string fonts;  // pdffonts' table
};

Report readReport(const fs::path& pdf) {
  Report report;
  report.text = collapsed(commandOutput("pdftotext -raw -enc UTF-8 " + quoted(pdf) + " - 2>/dev/null"));
  std::smatch pages;
  const std::string info = commandOutput("pdfinfo " + quoted(pdf) + " 2>/dev/null");
  if (std::regex_search(info, pages, std::regex("Pages:\\s+(\\d+)"))) report.pages = std::stoi(pages[1]);
  report.fonts = commandOutput("pdffonts " + quoted(pdf) + " 2>/dev/null");
  return report;
}

// The lines the checker printed for row `row`: its row line up to the row end.
std::vector<std::string> rowLines(const std::string& out, int row) {
  std::vector<std::string> lines;
  bool in = false;
  for (const std::string& line : linesOf(out)) {
    if (line.rfind("Строка №" + std::to_string(row) + ":", 0) == 0) in = true;
    if (in && line == ".") break;
    if (in) lines.push_back(line);
  }
  return lines;
}

#define SKIP_WITHOUT_POPPLER()                                                                             \
  if (!haveCommand("pdftotext") || !haveCommand("pdffonts") || !haveCommand("pdfinfo"))                    \
  GTEST_SKIP() << "poppler-utils (pdftotext, pdffonts, pdfinfo) is not installed: the report is not read " \
                  "back"

// Every font of the file embedded: the rows of pdffonts' table below its two heading lines, "yes" in the
// column "emb".
void expectFontsEmbedded(const std::string& fonts) {
  const std::vector<std::string> lines = linesOf(fonts);
  ASSERT_GT(lines.size(), 2u) << fonts;
  const size_t emb = lines[0].find("emb");
  ASSERT_NE(emb, std::string::npos) << fonts;
  for (size_t i = 2; i < lines.size(); ++i) EXPECT_EQ(lines[i].substr(emb, 3), "yes") << lines[i];
}

void expectPageNumbers(const Report& report) {
  ASSERT_GT(report.pages, 0);
  for (int p = 1; p <= report.pages; ++p)
    EXPECT_NE(report.text.find("Страница " + std::to_string(p) + " из " + std::to_string(report.pages)),
              std::string::npos)
        << "page " << p;
  EXPECT_EQ(report.text.find("Страница " + std::to_string(report.pages + 1)), std::string::npos);
}

TEST(CheckerReport, TheFirstRowsLinesSettingsAndFiguresInEmbeddedFonts) {
  SKIP_WITHOUT_POPPLER();
  // Row 1 has one value and no result; row 3 is not in the report.
  const fs::path table = writeTable("ряды.csv", "47\n1000,2200,4700,10000\n100,150,220\n");
  struct Case {
    std::string options;
    std::vector<std::string> settings;  // texts the settings block shows
  };
  const Case cases[] = {
      {"", {"Допуск резисторов 1 %", "Погрешность анализатора 0,001 В", "подбирается программой"}},
      {"--resistor-tolerance 0,5 --shunt-value 1500 --analyser-error 0,002",
       {"Допуск резисторов 0,5 %", "заданный, 1500 Ом", "0,002 В"}},
      {"--adc-bits 10 --shunt-series E24 --adc-error 0,5 --yield 2000 --seed 7",
       {"Разрядность АЦП 10 бит", "стандартное значение ряда E24", "0,5 ЕМР",
        "Доля годных: начальное число 7", "CRC-32 таблиц 0x"}},
      {"--precise-tolerance 0,1", {"Точный класс 0,1 %", "Точные резисторы не нужны."}},
      {"--adc-bits 12 --path-resistance 0..0,2 --tempco 100 --shunt-tempco 20 --temperature -40..85",
       {"Сопротивление цепи проводника от 0 до 0,2 Ом", "ТКС резисторов ±100 ppm/K (уход ±0,65 %)",
        "ТКС шунта ±20 ppm/K (уход ±0,13 %)", "Рабочие температуры от −40 до 85 °C"}},
      // 16 states' bands: a low and a high code of 2 bytes each.
      {"--adc-bits 10 --yield 500 --firmware-bands",
       {"маски 16, полосы 64)", "Сообщают о неисправности 0 %", "Читают чужое состояние 0 %"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    const fs::path pdf = tempDir() / "отчёт.pdf";
    fs::remove(pdf);
    const CheckerRun run =
        check("--mode tolerance " + c.options + " --report " + quoted(pdf) + " " + quoted(table));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "Расчеты окончены.\n") << "no notes of Qt on stderr";
    const Report report = readReport(pdf);
    const std::vector<std::string> lines = rowLines(run.out, 2);
    ASSERT_GE(lines.size(), 6u) << run.out;  // the lines of the path among them, when it is given
    for (const std::string& line : lines)
      EXPECT_NE(report.text.find(collapsed(line)), std::string::npos) << line;
    EXPECT_EQ(report.text.find("Строка №3"), std::string::npos);
    EXPECT_NE(report.text.find("Отчёт о ряде резисторов: строка №2"), std::string::npos);
    EXPECT_NE(report.text.find("ряды.csv"), std::string::npos) << "the table file in the title block";
    EXPECT_NE(report.text.find("версия 1.2.0"), std::string::npos);
    EXPECT_TRUE(
        std::regex_search(report.text, std::regex("Дата отчёта \\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d")))
        << report.text.substr(0, 400);
    for (const std::string& setting : c.settings)
      EXPECT_NE(report.text.find(setting), std::string::npos) << setting;
    // The tightest pair of the lines heads the list of the tightest pairs, with the margin's digits.
    EXPECT_NE(report.text.find("Самые тесные пары соседних состояний"), std::string::npos);
    EXPECT_NE(report.text.find("Диаграмма уровней"), std::string::npos);
    EXPECT_NE(report.text.find("Диаграмма запасов"), std::string::npos);
    EXPECT_EQ(report.text.find("Показаны состояния"), std::string::npos) << "16 states: the whole table";
    expectFontsEmbedded(report.fonts);
    expectPageNumbers(report);
  }
}

// The first row of the pairs' table is the pair and margin the lines name.
TEST(CheckerReport, TightestPairHeadsThePairs) {
  SKIP_WITHOUT_POPPLER();
  const fs::path table = writeTable("rows.csv", "1000,2200,4700,10000\n");
  const fs::path pdf = tempDir() / "r.pdf";
  const CheckerRun run =
      check("--mode tolerance --adc-bits 10 --report " + quoted(pdf) + " " + quoted(table));
  ASSERT_EQ(run.status, 0) << run.err;
  std::smatch margin;
  ASSERT_TRUE(std::regex_search(
      run.out, margin, std::regex("Наименьший запас: ([-0-9,]+) ЕМР .* состояниями «([^»]*)» и «([^»]*)»")))
      << run.out;
  const Report report = readReport(pdf);
  const std::string first = "1 «" + margin[2].str() + "» «" + margin[3].str() + "» " + margin[1].str() + " ";
  EXPECT_NE(report.text.find("Порог, код " + first), std::string::npos) << first << "\n" << report.text;
}

// Up to 256 states the whole table; beyond, the states around the tightest pair and where the whole is.
TEST(CheckerReport, LongRowsGetTheTightestPartOfTheTable) {
  SKIP_WITHOUT_POPPLER();
  struct Case {
    std::string row, options;
    std::string cut;  // "" for the whole table
  };
  const Case cases[] = {
      {"100,200,300,400,500,600,700,800", "", ""},                     // 255 connections
      {"100,200,300,400,500,600,700,800", "--adc-bits 12", ""},        // 256 states with the open one
      {"100,200,300,400,500,600,700,800,900", "", " из 511, вокруг"},  // 511 connections
      {"100,200,300,400,500,600,700,800,900", "--adc-bits 12", " из 512, вокруг"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row + " " + c.options);
    const fs::path pdf = tempDir() / "r.pdf";
    const CheckerRun run = check("--mode tolerance " + c.options + " --report " + quoted(pdf) + " " +
                                 quoted(writeTable("rows.csv", c.row + "\n")));
    ASSERT_EQ(run.status, 0) << run.err;
    const Report report = readReport(pdf);
    if (c.cut.empty()) {
      EXPECT_EQ(report.text.find("Показаны состояния"), std::string::npos);
    } else {
      EXPECT_NE(report.text.find(c.cut), std::string::npos) << report.text;
      // (pdftotext joins "tarvelin-check" where the line breaks at its hyphen.)
      EXPECT_NE(report.text.find("вся таблица — в файле таблицы порогов (tarvelin"), std::string::npos);
      EXPECT_NE(report.text.find("check --table ФАЙЛ.csv"), std::string::npos);
    }
    expectPageNumbers(report);
    expectFontsEmbedded(report.fonts);
  }
}

// CRC-32 of IEEE 802.3 computed bit by bit, apart from the program's.
uint32_t crc32Of(const std::vector<unsigned char>& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// The header's two tables as the microcontroller holds them: each value of `name`'s array in the size of
// its declared type, least significant byte first.
void appendTable(const std::string& header, const std::string& name, std::vector<unsigned char>& bytes) {
  std::smatch match;
  ASSERT_TRUE(std::regex_search(
      header, match,
      std::regex("static const uint(8|16|32)_t " + name + "\\[[A-Z_]+\\] = \\{\\n#endif([^}]*)\\}")))
      << name;
  const int size = std::stoi(match[1]) / 8;
  const std::string values = match[2];
  const std::regex number("(\\d+)u");
  for (auto it = std::sregex_iterator(values.begin(), values.end(), number); it != std::sregex_iterator();
       ++it) {
    const unsigned long value = std::stoul((*it)[1]);
    for (int b = 0; b < size; ++b) bytes.push_back(static_cast<unsigned char>(value >> (8 * b)));
  }
}

TEST(CheckerReport, TheHeadersCrcIsTheReports) {
  SKIP_WITHOUT_POPPLER();
  const fs::path table = writeTable("rows.csv", "1000,2200,4700,10000,22000,47000,100000,220000,470000\n");
  for (const std::string bits : {"8", "10", "20"}) {
    SCOPED_TRACE(bits + " bits");
    const fs::path pdf = tempDir() / "r.pdf", header = tempDir() / "t.h";
    const CheckerRun run = check("--mode tolerance --adc-bits " + bits + " --force --firmware " +
                                 quoted(header) + " --report " + quoted(pdf) + " " + quoted(table));
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string text = readAll(header);
    std::vector<unsigned char> bytes;
    appendTable(text, "tarvelin_thresholds", bytes);
    appendTable(text, "tarvelin_masks", bytes);
    char crc[16];
    std::snprintf(crc, sizeof crc, "0x%08X", crc32Of(bytes));
    EXPECT_NE(text.find(std::string(" * CRC-32 of the tables: ") + crc), std::string::npos)
        << text.substr(0, 1200);
    const Report report = readReport(pdf);
    EXPECT_NE(report.text.find(std::string("CRC-32 таблиц ") + crc), std::string::npos);
    EXPECT_NE(report.text.find("Размер таблиц " + std::to_string(bytes.size()) + " байт"), std::string::npos);
  }
}

TEST(CheckerReport, GoodOnlyReportsTheFirstSuitableRow) {
  SKIP_WITHOUT_POPPLER();
  const fs::path pdf = tempDir() / "r.pdf";
  const CheckerRun run = check("--mode tolerance --good-only --report " + quoted(pdf) + " " +
                               quoted(writeTable("rows.csv", "100,101\n1000,2200,4700\n")));
  ASSERT_EQ(run.status, 0) << run.err;
  const Report report = readReport(pdf);
  EXPECT_NE(report.text.find("строка №2"), std::string::npos);
  EXPECT_NE(report.text.find("Только подходящие ряды да"), std::string::npos);
}

TEST(CheckerReport, RefusedReports) {
  const fs::path table = writeTable("rows.csv", "100,200\n");
  struct Case {
    std::string args, message;
  };
  const Case cases[] = {
      {"--mode tolerance --report " + quoted(tempDir() / "r.png") + " " + quoted(table), "файл .pdf"},
      {"--report " + quoted(tempDir() / "r.pdf") + " " + quoted(table), "укажите --mode tolerance"},
      {"--mode accuracy --report " + quoted(tempDir() / "r.pdf") + " " + quoted(table),
       "укажите --mode tolerance"},
      {"--mode tolerance --report " + quoted(tempDir() / "нет" / "r.pdf") + " " + quoted(table),
       "Не удалось записать отчёт"},
      {"--mode tolerance --report " + quoted(table) + " " + quoted(table), "файл .pdf"},
      {"--mode tolerance --report", "--report"},
  };
  for (const Case& c : cases) {
    const CheckerRun run = check(c.args);
    EXPECT_EQ(run.status, 2) << c.args;
    EXPECT_TRUE(run.out.empty()) << c.args << ": refused before any work";
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.args << "\n" << run.err;
  }
  const fs::path same = writeTable("rows.pdf", "100,200\n");
  const CheckerRun itself = check("--mode tolerance --report " + quoted(same) + " " + quoted(same));
  EXPECT_EQ(itself.status, 2);
  EXPECT_NE(itself.err.find("указывает на проверяемую таблицу"), std::string::npos) << itself.err;
  // A table without a row of two values runs and then says there is nothing to report.
  const CheckerRun none = check("--mode tolerance --report " + quoted(tempDir() / "r.pdf") + " " +
                                quoted(writeTable("one.csv", "47\n")));
  EXPECT_EQ(none.status, 2);
  EXPECT_NE(none.err.find("отчёт не записан"), std::string::npos) << none.err;
  // With --good-only and no suitable row, it says so, as the chart and the header do.
  const CheckerRun unsuitable = check("--mode tolerance --good-only --report " + quoted(tempDir() / "r.pdf") +
                                      " " + quoted(writeTable("equal.csv", "100,100\n")));
  EXPECT_EQ(unsuitable.status, 2);
  EXPECT_NE(unsuitable.err.find("нет подходящей строки (--good-only)"), std::string::npos) << unsuitable.err;
  EXPECT_FALSE(fs::exists(tempDir() / "r.pdf"));
  EXPECT_FALSE(fs::exists(tempDir() / "r.png"));
}

}  // namespace
