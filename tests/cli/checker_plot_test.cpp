// tarvelin-check --plot: the level chart of the first row with a result, written without a display.
#include <gtest/gtest.h>

#include "support/checker_run.h"

namespace {

using namespace tarvelin::checker;

// Runs tarvelin-check as a separate process with --plot and judges it by exit status, output
// streams and the picture left in the temporary folder. SVG pictures are searched for captions, in
// the ADC test after svgTexts has joined their pieces; the size of a PNG picture is read from its
// header bytes. A chart needs the tolerance mode and a row of at least two values, and a refusal
// ends with status 2. Where runs share a picture path, a failed status ends the test before an
// earlier picture could be read as the new one.
TEST(CheckerPlot, ChartOfTheFirstRowWithAResultWithoutADisplay) {
  const fs::path table = writeTable("rows.csv", "47\n100,200,400\n100,150\n");
  const std::string noDisplay = "env -u DISPLAY -u QT_QPA_PLATFORM ";
  // The upper-case extension must be taken as SVG too. The row of 47 has no two connections to
  // tell apart and is skipped, yet it still counts in the numbering, so the chart is of row 2.
  CheckerRun svg = check("--mode tolerance --plot " + quoted(tempDir() / "d.SVG") + " " + quoted(table),
                         "ru_RU.UTF-8", noDisplay);
  EXPECT_EQ(svg.status, 0) << svg.err;
  EXPECT_EQ(svg.err, "Расчеты окончены.\n") << "no notes of Qt on stderr";
  const std::string picture = readAll(tempDir() / "d.SVG");
  EXPECT_EQ(picture.find("<?xml"), 0u);
  EXPECT_NE(picture.find("Строка №2: 100 200 400"), std::string::npos) << "row 1 has one value and no bands";
  EXPECT_NE(picture.find("допуски: резисторы 1 %, шунт 0,1 %"), std::string::npos);

  CheckerRun png = check(
      "--mode tolerance --resistor-tolerance 0,5 --plot " + quoted(tempDir() / "d.png") + " " + quoted(table),
      "ru_RU.UTF-8", noDisplay);
  EXPECT_EQ(png.status, 0) << png.err;
  const std::string image = readAll(tempDir() / "d.png");
  ASSERT_GT(image.size(), 24u);
  EXPECT_EQ(image.substr(1, 3), "PNG");
  // A PNG file keeps width and height as big-endian 32-bit numbers at bytes 16 and 20: 1400 is 0,
  // 0, 5, 120, that is 5 * 256 + 120. The last byte read is 23, within the size checked above.
  auto big = [&](size_t at) {
    return (static_cast<unsigned char>(image[at]) << 24) | (static_cast<unsigned char>(image[at + 1]) << 16) |
           (static_cast<unsigned char>(image[at + 2]) << 8) | static_cast<unsigned char>(image[at + 3]);
  };
  EXPECT_EQ(big(16), 1400u);
  EXPECT_EQ(big(20), 560u);
}

TEST(CheckerPlot, RefusedPlots) {
  const fs::path table = writeTable("rows.csv", "100,200\n");
  // An extension that is not taken, a plot without the tolerance mode, and a missing file name.
  // The last is wrapped in std::string because a braced list in a range for needs elements of one
  // type.
  for (const std::string& usage : {"--mode tolerance --plot d.bmp " + quoted(table),
                                   "--plot d.svg " + quoted(table), std::string("--mode tolerance --plot")}) {
    CheckerRun run = check(usage);
    EXPECT_EQ(run.status, 2) << usage;
    EXPECT_TRUE(run.out.empty()) << usage;
  }
  // The options are right here, but the only row has one value, so the run fails for want of a
  // chart.
  CheckerRun single = check("--mode tolerance --plot " + quoted(tempDir() / "d.svg") + " " +
                            quoted(writeTable("one.csv", "47\n")));
  EXPECT_EQ(single.status, 2);
  EXPECT_NE(single.err.find("диаграмма уровней не записана"), std::string::npos) << single.err;
  CheckerRun unwritable =
      check("--mode tolerance --plot " + quoted(tempDir() / "нет" / "d.svg") + " " + quoted(table));
  EXPECT_EQ(unwritable.status, 2);
  EXPECT_NE(unwritable.err.find("Не удалось записать файл"), std::string::npos) << unwritable.err;
  EXPECT_FALSE(fs::exists(tempDir() / "нет"));
}

}  // namespace

namespace {

// The width and height of a PNG file.
std::pair<unsigned, unsigned> pngSize(const std::string& image) {
  // The casts keep bytes from 128 up positive where char is signed: 1920 is 0, 0, 7, 128, and 128
  // read as -128 would fill the upper bits with ones.
  auto big = [&](size_t at) {
    return (static_cast<unsigned char>(image[at]) << 24) | (static_cast<unsigned char>(image[at + 1]) << 16) |
           (static_cast<unsigned char>(image[at + 2]) << 8) | static_cast<unsigned char>(image[at + 3]);
  };
  // A file too short for the header gives 0 by 0, which fails the comparison without a read past
  // the end.
  return image.size() > 24 ? std::pair<unsigned, unsigned>(big(16), big(20))
                           : std::pair<unsigned, unsigned>();
}

TEST(CheckerPlot, ViewAndSize) {
  struct Case {
    std::string row, options;
    bool margins;  // the margin view's axis caption is in the picture
  };
  const Case cases[] = {
      {"100,200,400", "", false},
      {"1,2,4,8,16,32,64,128,256,512,1024", "", true},  // 11 values: margins by default
      {"1,2,4,8,16,32,64,128,256,512,1024", "--plot-view levels", false},
      {"100,200,400", "--plot-view margins", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row + " " + c.options);
    const fs::path table = writeTable("rows.csv", c.row + "\n");
    CheckerRun run = check("--mode tolerance " + c.options + " --plot " + quoted(tempDir() / "v.svg") + " " +
                           quoted(table));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readAll(tempDir() / "v.svg").find("Запас до следующей полосы") != std::string::npos, c.margins);
  }
  const fs::path table = writeTable("rows.csv", "100,200,400\n");
  CheckerRun sized = check("--mode tolerance --plot-size 1920x1080 --plot " + quoted(tempDir() / "s.png") +
                           " " + quoted(table));
  ASSERT_EQ(sized.status, 0) << sized.err;
  EXPECT_EQ(pngSize(readAll(tempDir() / "s.png")), std::make_pair(1920u, 1080u));
}

// The texts of an SVG file one after another: Qt writes a line in runs of one script each.
std::string svgTexts(const std::string& svg) {
  std::string texts;
  // Each round skips the attributes, takes the text up to the end tag and goes on from there; the
  // end tag has a slash after its bracket, so it is not matched as a new start. With no end tag
  // the rest of the file is taken and the loop ends.
  for (size_t at = svg.find("<text"); at != std::string::npos; at = svg.find("<text", at)) {
    const size_t from = svg.find('>', at) + 1;
    const size_t to = svg.find("</text>", from);
    texts += svg.substr(from, to - from);
    at = to;
  }
  return texts;
}

// With --adc-bits the chart is in the ADC's codes, both views; the lines stay those of the run without it.
TEST(CheckerPlot, ChartInTheAdcsCodes) {
  const fs::path table = writeTable("rows.csv", "47\n1000,2200,4700,10000\n");
  const std::string adc = "--mode tolerance --adc-bits 10 --shunt-series E24 ";
  const CheckerRun plain = check(adc + quoted(table));
  ASSERT_EQ(plain.status, 0) << plain.err;
  for (const char* view : {"levels", "margins"}) {
    SCOPED_TRACE(view);
    const fs::path picture = tempDir() / "codes.svg";
    const CheckerRun run =
        check(adc + "--plot-view " + view + " --plot " + quoted(picture) + " " + quoted(table));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, plain.out);
    const std::string svg = svgTexts(readAll(picture));
    EXPECT_NE(svg.find("Строка №2: 1000 2200 4700 10000"), std::string::npos);
    EXPECT_NE(svg.find("Шунт 560 Ом (E24); АЦП 10 бит, опорное напряжение — питание, погрешность 1 ЕМР"),
              std::string::npos);
    // 1000, 2200 and 4700 Ohm in parallel make about 599.8 Ohm, with 10000 added about 565.8:
    // neighbours, and the two lowest values of the row.
    EXPECT_NE(svg.find("Самая тесная пара: «1 2 3» и «1 2 3 4», запас 7,275 ЕМР"), std::string::npos)
        << "the pair and the margin of the lines";
    EXPECT_NE(svg.find("Код АЦП"), std::string::npos);
    EXPECT_EQ(svg.find("Запас до следующей полосы, ЕМР") != std::string::npos, view[0] == 'm');
  }
}

TEST(CheckerPlot, RefusedViewsAndSizesBeforeAnyWork) {
  const fs::path table = writeTable("rows.csv", "100,200\n");
  const std::string plot = " --plot " + quoted(tempDir() / "r.svg") + " ";
  // 100x100 and 9000x1000 are well formed, so it is their magnitude that is refused. The last two
  // cases leave --plot out, and the message then names the missing chart instead of a bad value.
  const std::pair<std::string, std::string> cases[] = {
      {"--mode tolerance --plot-view bars" + plot, "--plot-view принимает levels или margins"},
      {"--mode tolerance --plot-size 1920" + plot, "--plot-size задает размер"},
      {"--mode tolerance --plot-size 100x100" + plot, "--plot-size задает размер"},
      {"--mode tolerance --plot-size 9000x1000" + plot, "--plot-size задает размер"},
      {"--mode tolerance --plot-size 800x-6" + plot, "--plot-size задает размер"},
      {"--mode tolerance --plot-view margins ", "--plot-view задает вид диаграммы --plot"},
      {"--mode tolerance --plot-size 800x600 ", "--plot-size задает вид диаграммы --plot"},
  };
  for (const auto& [options, message] : cases) {
    CheckerRun run = check(options + quoted(table));
    EXPECT_EQ(run.status, 2) << options;
    EXPECT_TRUE(run.out.empty()) << options << ": no row was checked";
    EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
  }
  EXPECT_FALSE(fs::exists(tempDir() / "r.svg"));
}

}  // namespace
