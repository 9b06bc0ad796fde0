// tarvelin-check --plot: the level chart of the first row with a result, written without a display.
#include <gtest/gtest.h>

#include "support/checker_run.h"

namespace {

using namespace tarvelin::checker;

TEST(CheckerPlot, ChartOfTheFirstRowWithAResultWithoutADisplay) {
  const fs::path table = writeTable("rows.csv", "47\n100,200,400\n100,150\n");
  const std::string noDisplay = "env -u DISPLAY -u QT_QPA_PLATFORM ";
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
  auto big = [&](size_t at) {
    return (static_cast<unsigned char>(image[at]) << 24) | (static_cast<unsigned char>(image[at + 1]) << 16) |
           (static_cast<unsigned char>(image[at + 2]) << 8) | static_cast<unsigned char>(image[at + 3]);
  };
  EXPECT_EQ(big(16), 1400u);
  EXPECT_EQ(big(20), 560u);
}

TEST(CheckerPlot, RefusedPlots) {
  const fs::path table = writeTable("rows.csv", "100,200\n");
  for (const std::string& usage : {"--mode tolerance --plot d.bmp " + quoted(table),
                                   "--plot d.svg " + quoted(table), std::string("--mode tolerance --plot")}) {
    CheckerRun run = check(usage);
    EXPECT_EQ(run.status, 2) << usage;
    EXPECT_TRUE(run.out.empty()) << usage;
  }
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
