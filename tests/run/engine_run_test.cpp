// The run engine: the same lines whatever the number of threads, progress captions, cancel in the middle.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <random>
#include <stdexcept>
#include <thread>

#include "check/connections.h"
#include "common/system_memory_testing.h"
#include "run/run_engine.h"
#include "support/memory_workbook.h"

namespace tarvelin {
namespace {

using reference::MemoryWorkbook;

// Sets the cancel flag after a number of reports about large tables.
class CancelAfter : public ProgressSink {
 public:
  // Counts the reports of `stage` only, when one is given.
  CancelAfter(std::atomic<bool>& cancel, int reports, std::optional<Progress::Stage> stage = std::nullopt)
      : cancel_(cancel), left_(reports), stage_(stage) {}
  // The total is tested first and the countdown last, so a report that fails either filter uses up
  // none of the count. A row of n values has 2^n - 1 connections: 20 values give 1048575 and pass
  // the limit, while 19 give 524287 and can never cancel.
  void report(const Progress& progress) override {
    if (progress.total > 1000000 && (!stage_ || progress.stage == *stage_) && --left_ <= 0) cancel_ = true;
    // Counts the filtered reports too, unlike left_.
    ++reports;
  }
  int reports = 0;

 private:
  // The flag belongs to the caller and must outlive the sink; the engine is handed the same flag,
  // which is how a report stops the run.
  std::atomic<bool>& cancel_;
  int left_;
  std::optional<Progress::Stage> stage_;
};

// Runs to the end and returns the list. The settings are taken by value, so the thread count set
// here does not reach the caller's copy.
std::vector<std::string> run(const MemoryWorkbook& book, RunSettings settings, int threads) {
  settings.threads = threads;
  LineList lines;
  std::atomic<bool> cancel{false};
  // A count this large is not reached, so this sink never cancels.
  CancelAfter sink(cancel, 1 << 30);
  RunOutcome outcome = runCheck(book, settings, lines, sink, cancel);
  EXPECT_EQ(outcome.kind, RunOutcome::Kind::kFinished);
  return lines.lines();
}

TEST(EngineRun, SameLinesForAnyThreadCount) {
  // The fixed seed gives the same rows on each run, so a failure can be repeated.
  std::mt19937_64 random(3);
  std::uniform_real_distribution<double> value(10, 1000);
  std::vector<std::vector<double>> rows;
  for (int n : {20, 21}) {
    std::vector<double> row(n);
    for (double& r : row) r = value(random);
    rows.push_back(row);
  }
  // 200 stands twice, so connections that swap one for the other tie. The order among ties must
  // not depend on how the threads share the work, or the lines would differ.
  rows.push_back(
      {100,  200,  300,  150,  220,   330,   470,   680,   1000,  1500,
       2200, 3300, 4700, 6800, 10000, 15000, 22000, 33000, 47000, 200});  // two connections equal in value
  MemoryWorkbook book = MemoryWorkbook::ofNumbers(rows);
  // hardware_concurrency may return 0 when the count is unknown; the floor of 4 still gives a run
  // with several threads.
  const int many = static_cast<int>(std::max(4u, std::thread::hardware_concurrency()));
  for (Mode mode : {Mode::kCheckRows, Mode::kAccuracy, Mode::kTolerance}) {
    for (bool shunt : {false, true}) {
      RunSettings settings;
      settings.mode = mode;
      settings.shuntFlag = shunt;
      std::vector<std::string> single = run(book, settings, 1);
      EXPECT_EQ(run(book, settings, 2), single);
      EXPECT_EQ(run(book, settings, many), single);
    }
  }
}

TEST(EngineRun, CancelInTheMiddleOfATable) {
  // 22 values make 4194303 connections, enough for the sink to count their reports. The row {100,
  // 200} before it has only 3, so the cancel cannot fall there and exactly one row is completed.
  std::vector<double> row(22);
  for (int i = 0; i < 22; ++i) row[i] = 100 + i * 13.7;
  MemoryWorkbook book = MemoryWorkbook::ofNumbers({{100, 200}, row});
  for (int threads : {1, 4}) {
    for (Mode mode : {Mode::kAccuracy, Mode::kTolerance}) {
      RunSettings settings;
      settings.mode = mode;
      settings.shuntFlag = true;
      settings.threads = threads;
      LineList lines;
      std::atomic<bool> cancel{false};
      // The tolerance mode is cancelled in its own scans, after the table is built.
      CancelAfter sink = mode == Mode::kTolerance ? CancelAfter(cancel, 1, Progress::Stage::kTolerance)
                                                  : CancelAfter(cancel, 30);
      RunOutcome outcome = runCheck(book, settings, lines, sink, cancel);
      EXPECT_EQ(outcome.kind, RunOutcome::Kind::kCancelled);
      EXPECT_EQ(outcome.rowsCompleted, 1);
      // rfind from position 0 is a prefix test: the last line is still the row line, with no
      // result and no closing "." after it.
      EXPECT_EQ(lines.lines().back().rfind("Строка №2: ", 0), 0u);  // the cancelled row is not closed
    }
  }
}

// The tables of a row are reserved before its row line: a row that does not fit writes nothing, whether it
// runs alone on all threads or beside others.
TEST(EngineRun, RowsThatDoNotFitGetTheMemoryOutcomeWithoutARowLine) {
  // 80 MiB is 83886080 bytes. The row of 24 values has 16777215 connections, which leaves under 5
  // bytes for each, less than one double.
  setAvailableMemoryForTesting(uint64_t{80} << 20);
  MemoryWorkbook book = MemoryWorkbook::ofNumbers({{100, 200}, std::vector<double>(24, 100.0), {300, 400}});
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    LineList lines;
    std::atomic<bool> cancel{false};
    CancelAfter sink(cancel, 1 << 30);
    RunSettings settings;
    settings.threads = threads;
    RunOutcome outcome = runCheck(book, settings, lines, sink, cancel);
    EXPECT_EQ(outcome.kind, RunOutcome::Kind::kFailed);
    EXPECT_EQ(outcome.failure.number, 7);
    EXPECT_EQ(outcome.failure.line, kStatementRowValues);
    EXPECT_EQ(outcome.rowsCompleted, 1);
    // The list begins with the first row's line and ends with a row end. The third row would fit,
    // but the run stops at the failure, so it is not counted as completed.
    EXPECT_EQ(lines.lines().front(), "Строка №1: 100 200.");
    EXPECT_EQ(lines.lines().back(), ".");
  }
  // Set back for tests that run later in the same process. The checks above are EXPECTs, which do
  // not return early, so a failed one still gets here.
  setAvailableMemoryForTesting(0);
}

// A reader that fails in a way of its own in the middle of a table.
class BrokenBook : public Workbook {
 public:
  // Rows count from 0: the first holds 100 and 101 followed by empty cells, and reading the second
  // throws.
  CellValue cell(int row, int column) const override {
    if (row == 1) throw std::runtime_error("unexpected");
    return column < 2 ? CellValue::ofNumber(100.0 + column) : CellValue::empty();
  }
};

TEST(EngineRun, CancelWhileTheFileIsReadEndsAsCancelled) {
  std::string path = ::testing::TempDir() + "engine_run_cancel_open.csv";
  {
    // The inner block closes the stream, so all 12 MB are on disk before the engine opens the
    // path.
    std::ofstream out(path, std::ios::binary);
    for (int r = 0; r < 1000000; ++r) out << "100,220,330\n";
  }
  LineList lines;
  // Set before the call, so the run has to notice it without any report from the sink.
  std::atomic<bool> cancel{true};
  CancelAfter sink(cancel, 1 << 30);
  RunOutcome outcome = runCheckFile(path, RunSettings{}, lines, sink, cancel);
  EXPECT_EQ(outcome.kind, RunOutcome::Kind::kCancelled);
  EXPECT_EQ(outcome.rowsCompleted, 0);
  EXPECT_TRUE(lines.lines().empty());
}

TEST(EngineRun, AnUnexpectedReaderFailureEndsTheRunAsAFailure) {
  LineList lines;
  std::atomic<bool> cancel{false};
  CancelAfter sink(cancel, 1 << 30);
  RunOutcome outcome = runCheck(BrokenBook{}, RunSettings{}, lines, sink, cancel);
  EXPECT_EQ(outcome.kind, RunOutcome::Kind::kFailed);
  EXPECT_EQ(outcome.failure.kind, FailureKind::kOther);
  // The failure names the reading of rows, not the row's values as when memory runs out.
  EXPECT_EQ(outcome.failure.line, kStatementReadRows);
  EXPECT_EQ(outcome.rowsCompleted, 1);
  // The first row stays closed and the failing row adds no line after it.
  EXPECT_EQ(lines.lines().back(), ".");
}

class Captions : public ProgressSink {
 public:
  // The caption is made at once and kept as text, in the order of the reports.
  void report(const Progress& progress) override { captions.push_back(progress.caption(",")); }
  std::vector<std::string> captions;
};

TEST(EngineRun, ProgressCaptionsMoveDuringTheOrdering) {
  MemoryWorkbook book = MemoryWorkbook::ofNumbers(
      {std::vector<double>{100,  150,  220,   330,   470,   680,   1000,  1500,  2200,   3300,
                           4700, 6800, 10000, 15000, 22000, 33000, 47000, 68000, 100000, 150000}});
  LineList lines;
  Captions sink;
  std::atomic<bool> cancel{false};
  RunSettings settings;
  settings.threads = 1;
  ASSERT_EQ(runCheck(book, settings, lines, sink, cancel).kind, RunOutcome::Kind::kFinished);
  const std::string sort = "Сортировка параллельных соединений (в омах): ";
  std::vector<long> counts;
  // After the prefix a caption reads "count / total"; stol stops at the space, so only the count
  // is taken.
  for (const std::string& caption : sink.captions) {
    if (caption.rfind(sort, 0) == 0) counts.push_back(std::stol(caption.substr(sort.size())));
  }
  // Without enough captions the order check below would pass on an empty or tiny list. Equal
  // neighbours are allowed there.
  ASSERT_GT(counts.size(), 10u);
  EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
  // The ordering must also report its end: 20 values, each in or out, less the empty choice, make
  // 2^20 - 1 = 1048575.
  EXPECT_NE(std::find(sink.captions.begin(), sink.captions.end(), sort + "1048575 / 1048575"),
            sink.captions.end());
  EXPECT_NE(std::find(sink.captions.begin(), sink.captions.end(),
                      "Расчет параллельных соединений (в омах) с шунтом 0Ом, шагом 1Ом: 0 / 1048575"),
            sink.captions.end());
}

}  // namespace
}  // namespace tarvelin
