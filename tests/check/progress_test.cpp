// Progress texts: the share done is never shown as all before the end, the time left reads as m:ss or
// h:mm:ss, and the yield's caption carries both.
#include "check/progress.h"

#include <gtest/gtest.h>

namespace tarvelin {
namespace {

TEST(Progress, ShareDoneIsRoundedDownAndWholeOnlyAtTheEnd) {
  const struct {
    double share;
    int percent;
  } cases[] = {{-1, 0}, {0, 0}, {1422e-8, 0}, {0.0099, 0}, {0.5, 50}, {0.996, 99}, {1 - 1e-12, 99}, {1, 100}};
  for (const auto& c : cases) EXPECT_EQ(percentDone(c.share), c.percent) << c.share;
}

TEST(Progress, TimeLeftInMinutesAndFromAnHourInHours) {
  const struct {
    double seconds;
    const char* text;
  } cases[] = {{-3, "0:00"},      {0.4, "0:00"},     {59.4, "0:59"},     {61, "1:01"},
               {3599.4, "59:59"}, {3600, "1:00:00"}, {36125, "10:02:05"}};
  for (const auto& c : cases) EXPECT_EQ(timeLeftText(c.seconds), c.text) << c.seconds;
}

TEST(Progress, YieldCaptionTellsTheShareAndOnceKnownTheTimeLeft) {
  Progress yield{Progress::Stage::kYield, 1033.97159658214, 0, 1422, 100000000};
  EXPECT_EQ(yield.caption(","), "Расчет выхода годных, шунт 1033,9715965821Ом: 1422 / 100000000, 0 %");
  EXPECT_TRUE(yield.showsTimeLeft());
  yield.k = 99990000;
  yield.secondsLeft = 8.2;
  EXPECT_EQ(yield.caption("."),
            "Расчет выхода годных, шунт 1033.9715965821Ом: 99990000 / 100000000, 99 %, "
            "осталось 0:08");
  const Progress row{Progress::Stage::kToleranceRow, 0, 0, 0, 1023};
  EXPECT_EQ(row.caption(","), "Расчет запасов с учетом допусков: 0 / 1023");
  EXPECT_FALSE(row.showsTimeLeft());
}

}  // namespace
}  // namespace tarvelin
