// The tolerance mode's yield in the run: the same lines for any number of threads whether a row's yield
// runs alone on all threads or beside other rows, its progress (captions, the share of the run), and a cancel
// during it keeping the row's lines made before it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <thread>

#include "run/run_engine.h"
#include "support/memory_workbook.h"

namespace tarvelin {
namespace {

using reference::MemoryWorkbook;

// 10 values by 17000 testers: enough readings for the row to run alone on all threads.
const std::vector<double> kLongYieldRow{100, 150, 220, 330, 470, 680, 1000, 1500, 2200, 3300};
constexpr int64_t kLongYieldTesters = 17000;
const std::string kYieldCaption = "Расчет выхода годных, шунт ";
const std::string kYieldLine = "Доля годных тестеров: ";

RunSettings yieldSettings(bool adc) {
  RunSettings settings;
  settings.mode = Mode::kTolerance;
  settings.tolerance.resistorTolerance = 0.002;
  if (adc) {
    AdcSettings a;
    a.bits = 12;
    settings.adc = a;
  }
  settings.yield = YieldSettings{kLongYieldTesters, YieldDistribution::kNormal, 3};
  return settings;
}

// Records the captions and the shares of the run, and sets the cancel flag at the first caption of the
// yield when asked to.
class YieldWatch : public ProgressSink {
 public:
  YieldWatch(std::atomic<bool>& cancel, bool cancelInYield)
      : cancel_(cancel), cancelInYield_(cancelInYield) {}
  void report(const Progress& progress) override {
    captions.push_back(progress.caption(","));
    if (progress.stage == Progress::Stage::kYield) {
      yieldReports.push_back(progress);
      if (cancelInYield_) cancel_ = true;
    }
  }
  void runShare(double share) override {
    if (!ended) sharesBeforeTheEnd.push_back(share);
  }
  void rowEnded(int) override { ended = true; }
  std::vector<std::string> captions;
  std::vector<Progress> yieldReports;
  std::vector<double> sharesBeforeTheEnd;
  bool ended = false;

 private:
  std::atomic<bool>& cancel_;
  bool cancelInYield_;
};

std::vector<std::string> run(const Workbook& book, RunSettings settings, int threads,
                             RunOutcome::Kind expected = RunOutcome::Kind::kFinished,
                             bool cancelInYield = false, YieldWatch* seen = nullptr) {
  settings.threads = threads;
  LineList list;
  std::atomic<bool> cancel{false};
  YieldWatch watch(cancel, cancelInYield);
  EXPECT_EQ(runCheck(book, settings, list, seen != nullptr ? *seen : watch, cancel).kind, expected);
  return list.lines();
}

TEST(EngineYield, SameLinesForAnyThreadCountWhetherRowsRunAloneOrBesideOthers) {
  // Short rows whose yields are small run on the workers; the long yields run alone between them.
  const MemoryWorkbook book =
      MemoryWorkbook::ofNumbers({{1000, 2200, 4700},
                                 kLongYieldRow,
                                 {1000, 1050, 2200, 4700},
                                 {620, 2400},
                                 std::vector<double>(kLongYieldRow.rbegin(), kLongYieldRow.rend()),
                                 {100, 220, 470, 1000, 2200}});
  const int many = static_cast<int>(std::max(8u, std::thread::hardware_concurrency()));
  for (const bool adc : {false, true}) {
    const std::vector<std::string> one = run(book, yieldSettings(adc), 1);
    EXPECT_EQ(std::count_if(one.begin(), one.end(),
                            [](const std::string& line) { return line.rfind(kYieldLine, 0) == 0; }),
              6);
    EXPECT_EQ(run(book, yieldSettings(adc), 3), one) << adc;
    EXPECT_EQ(run(book, yieldSettings(adc), many), one) << adc;
  }
}

TEST(EngineYield, ALongYieldShowsItsTestersAndTheRunsShareMovesWithThem) {
  const std::string path = ::testing::TempDir() + "engine_yield_one_row.csv";
  {
    std::ofstream out(path, std::ios::binary);
    out << "100,150,220,330,470,680,1000,1500,2200,3300\n";
  }
  RunSettings settings = yieldSettings(false);
  settings.threads = 4;
  LineList list;
  std::atomic<bool> cancel{false};
  YieldWatch watch(cancel, false);
  ASSERT_EQ(runCheckFile(path, settings, list, watch, cancel).kind, RunOutcome::Kind::kFinished);
  // The yield reports from the engine's thread while it runs on all threads.
  ASSERT_GT(watch.yieldReports.size(), 2u);
  int64_t previous = -1;
  for (const Progress& p : watch.yieldReports) {
    EXPECT_GE(p.k, previous);
    previous = p.k;
    EXPECT_EQ(p.total, kLongYieldTesters);
  }
  const auto yieldCaption = std::find_if(watch.captions.begin(), watch.captions.end(),
                                         [](const std::string& c) { return c.rfind(kYieldCaption, 0) == 0; });
  ASSERT_NE(yieldCaption, watch.captions.end());
  EXPECT_NE(yieldCaption->find(" / 17000, "), std::string::npos) << *yieldCaption;
  // A one-row file: the share starts low, moves with the testers and is never all before the row ends.
  ASSERT_FALSE(watch.sharesBeforeTheEnd.empty());
  EXPECT_LT(watch.sharesBeforeTheEnd.front(), 0.2);
  EXPECT_LT(*std::max_element(watch.sharesBeforeTheEnd.begin(), watch.sharesBeforeTheEnd.end()), 1);
  EXPECT_TRUE(std::is_sorted(watch.sharesBeforeTheEnd.begin(), watch.sharesBeforeTheEnd.end()));
  EXPECT_TRUE(std::any_of(watch.sharesBeforeTheEnd.begin(), watch.sharesBeforeTheEnd.end(),
                          [](double s) { return s > 0.3 && s < 0.95; }));
}

TEST(EngineYield, CancelDuringTheYieldKeepsTheRowsLinesMadeBeforeIt) {
  const MemoryWorkbook book = MemoryWorkbook::ofNumbers({{1000, 2200, 4700}, kLongYieldRow});
  for (const bool adc : {false, true}) {
    const std::vector<std::string> finished = run(book, yieldSettings(adc), 4);
    // Everything but the long row's yield line and its row end.
    ASSERT_GE(finished.size(), 3u);
    ASSERT_EQ(finished[finished.size() - 2].rfind(kYieldLine, 0), 0u);
    const std::vector<std::string> kept(finished.begin(), finished.end() - 2);
    EXPECT_EQ(run(book, yieldSettings(adc), 4, RunOutcome::Kind::kCancelled, true), kept) << adc;
  }
}

TEST(EngineYield, RowsBesideOthersShowTheToleranceCaption) {
  std::vector<std::vector<double>> rows;
  for (int i = 0; i < 300; ++i) rows.push_back({100.0 + i, 220, 470, 1000, 2200, 4700, 10000, 22000});
  const MemoryWorkbook book = MemoryWorkbook::ofNumbers(rows);
  RunSettings settings = yieldSettings(false);
  settings.yield = YieldSettings{50, YieldDistribution::kUniform, 1};
  std::atomic<bool> cancel{false};
  YieldWatch watch(cancel, false);
  run(book, settings, 4, RunOutcome::Kind::kFinished, false, &watch);
  const std::string tolerance = "Расчет запасов с учетом допусков: ";
  EXPECT_TRUE(std::any_of(watch.captions.begin(), watch.captions.end(),
                          [&](const std::string& c) { return c.rfind(tolerance, 0) == 0; }));
  EXPECT_FALSE(std::any_of(watch.captions.begin(), watch.captions.end(), [](const std::string& c) {
    return c.rfind("Расчет параллельных соединений", 0) == 0;
  }));
}

}  // namespace
}  // namespace tarvelin
