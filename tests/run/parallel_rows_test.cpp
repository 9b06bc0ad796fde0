// Short rows computed several at once: the list and the outcome equal a one-thread run for any number of
// threads, rows are committed in table order up to a bad cell or a cancel, and refused threads change
// nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string_view>
#include <thread>

#include "check/connection_values.h"
#include "run/run_engine.h"
#include "support/memory_workbook.h"
#include "support/random_rows.h"
#include "support/refused_threads.h"

namespace tarvelin {
namespace {

using reference::MemoryWorkbook;

// Many short rows: rows of one value, rows with equal connections and random rows of 2 to 12 values, with a
// text that is no number in row 301 when `badCell`.
MemoryWorkbook shortRows(bool badCell) {
  std::vector<std::vector<CellValue>> rows;
  const testing::MixedTable table{.seed = 11,
                                  .rows = 600,
                                  .maxValues = 12,
                                  .singleEvery = 50,
                                  .singleAt = 7,
                                  .equalEvery = 23,
                                  .equalAt = 5};
  for (const std::vector<double>& values : testing::mixedRows(table)) {
    std::vector<CellValue> row;
    for (double v : values) row.push_back(CellValue::ofNumber(v));
    rows.push_back(std::move(row));
  }
  if (badCell) rows[300][1] = CellValue::ofText("abc");
  return MemoryWorkbook(std::move(rows));
}

struct Result {
  std::vector<std::string> lines;
  RunOutcome outcome;
  std::vector<std::string> observed;  // what the row observer saw of each row, in order
};

std::string described(const RowRecord& r) {
  std::string seen = std::to_string(r.row) + ":" + std::to_string(r.values.size()) + ":" +
                     std::to_string(r.uniqueness.size());
  if (r.accuracy) seen += ":a" + std::to_string(r.accuracy->measuringAccuracy);
  if (r.tolerance) seen += ":t" + std::to_string(r.tolerance->suitable);
  return seen;
}

class Recorder : public RecordSink {
 public:
  void record(const RowRecord& r) override { observed.push_back(described(r)); }
  std::vector<std::string> observed;
};

// A text output: the text of a record is made on the thread that computed the row.
class TextRecorder : public RecordText {
 public:
  void append(const RowRecord& r, std::string& text) const override { text += described(r); }
  void write(std::string_view text) override { observed.emplace_back(text); }
  std::vector<std::string> observed;
};

// A list that writes its lines nowhere.
class UnreadList : public LineList {
 public:
  bool readsLines() const override { return false; }
};

// Sets the cancel flag when `rows` rows have ended.
class CancelAtRow : public ProgressSink {
 public:
  CancelAtRow(std::atomic<bool>& cancel, int rows) : cancel_(cancel), rows_(rows) {}
  void report(const Progress&) override {}
  void rowEnded(int rows) override {
    if (rows == rows_) cancel_ = true;
  }

 private:
  std::atomic<bool>& cancel_;
  int rows_;
};

Result run(const Workbook& book, RunSettings settings, int threads, std::vector<std::string> earlier = {},
           int cancelAtRow = -1) {
  settings.threads = threads;
  LineList list(std::move(earlier));
  std::atomic<bool> cancel{false};
  CancelAtRow sink(cancel, cancelAtRow);
  Recorder recorder;
  RunOutcome outcome = runCheck(book, settings, list, sink, cancel, RecordOutputs{{&recorder}});
  return {list.lines(), outcome, recorder.observed};
}

int manyThreads() {
  return static_cast<int>(std::max(8u, std::thread::hardware_concurrency()));
}

// The good-results-only step removes the row line and the line before it, which may belong to an earlier
// row or to the list of an earlier run; the row end then looks at what is left.
TEST(ParallelRows, SameListAndOutcomeForAnyThreadCount) {
  const MemoryWorkbook book = shortRows(true);
  const std::vector<std::string> earlier = {"Строка №1: 5.", "В строке одно сопротивление.", ".",
                                            std::string(110, '_')};
  struct Case {
    Mode mode;
    bool shunt;
    bool goodOnly;
  } cases[] = {{Mode::kCheckRows, false, false}, {Mode::kCheckRows, true, false},
               {Mode::kAccuracy, true, false},   {Mode::kAccuracy, true, true},
               {Mode::kAccuracy, false, true},   {Mode::kTolerance, true, false},
               {Mode::kTolerance, true, true}};
  for (const Case& c : cases) {
    for (bool keepEarlier : {false, true}) {
      SCOPED_TRACE(::testing::Message() << int(c.mode) << c.shunt << c.goodOnly << keepEarlier);
      RunSettings settings;
      settings.mode = c.mode;
      settings.shuntFlag = c.shunt;
      settings.goodResultsOnly = c.goodOnly;
      settings.supplyVoltage = 2;
      const std::vector<std::string> start = keepEarlier ? earlier : std::vector<std::string>{};
      const Result single = run(book, settings, 1, start);
      EXPECT_EQ(single.outcome.kind, RunOutcome::Kind::kBadCell);
      EXPECT_EQ(single.outcome.bad.row, 300);
      EXPECT_EQ(single.outcome.bad.column, 1);
      EXPECT_EQ(single.outcome.rowsCompleted, 300);
      const auto rowLines = std::count_if(single.lines.begin(), single.lines.end(),
                                          [](const std::string& l) { return l.rfind("Строка №", 0) == 0; });
      if (c.goodOnly) {
        EXPECT_LT(rowLines, 250) << "some rows are dropped";
      }
      for (int threads : {2, manyThreads()}) {
        const Result parallel = run(book, settings, threads, start);
        EXPECT_EQ(parallel.lines, single.lines) << threads << " threads";
        EXPECT_EQ(parallel.observed, single.observed) << threads << " threads";
        EXPECT_EQ(parallel.outcome.kind, single.outcome.kind);
        EXPECT_EQ(parallel.outcome.rowsCompleted, single.outcome.rowsCompleted);
      }
    }
  }
}

// Records whose texts the workers make, with a list whose lines nobody reads: the same records in the same
// order as a one-thread run delivers them, and no line at all.
TEST(ParallelRows, RecordTextsWithoutLines) {
  const MemoryWorkbook book = shortRows(true);
  for (Mode mode : {Mode::kCheckRows, Mode::kTolerance}) {
    SCOPED_TRACE(int(mode));
    RunSettings settings;
    settings.mode = mode;
    settings.shuntFlag = true;
    settings.goodResultsOnly = true;
    settings.supplyVoltage = 2;
    const Result single = run(book, settings, 1);
    for (int threads : {1, manyThreads()}) {
      settings.threads = threads;
      UnreadList list;
      SilentProgress silent;
      const std::atomic<bool> cancel{false};
      TextRecorder recorder;
      RecordOutputs outputs;
      outputs.text = &recorder;
      const RunOutcome outcome = runCheck(book, settings, list, silent, cancel, outputs);
      EXPECT_EQ(outcome.kind, RunOutcome::Kind::kBadCell);
      EXPECT_EQ(outcome.rowsCompleted, 300);
      EXPECT_EQ(list.count(), 0);
      EXPECT_EQ(recorder.observed, single.observed) << threads << " threads";
    }
  }
}

// A cancel leaves the rows completed before it, in order, and the row line of the first row not completed.
TEST(ParallelRows, CancelLeavesTheCompletedRowsInOrder) {
  const MemoryWorkbook book = shortRows(false);
  RunSettings settings;
  settings.mode = Mode::kAccuracy;
  settings.shuntFlag = true;
  const std::vector<std::string> all = run(book, settings, 1).lines;
  for (int threads : {1, 2, manyThreads()}) {
    SCOPED_TRACE(threads);
    const Result cancelled = run(book, settings, threads, {}, 120);
    EXPECT_EQ(cancelled.outcome.kind, RunOutcome::Kind::kCancelled);
    EXPECT_EQ(cancelled.outcome.rowsCompleted, 120);
    const auto row121 = std::find_if(all.begin(), all.end(),
                                     [](const std::string& l) { return l.rfind("Строка №121: ", 0) == 0; });
    ASSERT_NE(row121, all.end());
    std::vector<std::string> expected(all.begin(), row121 + 1);
    EXPECT_EQ(cancelled.lines, expected);
  }
}

// Threads the system refuses: the rows run on the threads that started, or on the engine's own thread.
TEST(ParallelRows, RefusedThreadsGiveTheSameList) {
  const MemoryWorkbook book = shortRows(true);
  RunSettings settings;
  settings.mode = Mode::kCheckRows;
  const Result single = run(book, settings, 1);
  for (int allowed : {0, 1, 2}) {
    SCOPED_TRACE(allowed);
    RefusedThreads refused(allowed);
    const Result parallel = run(book, settings, 8);
    EXPECT_EQ(parallel.lines, single.lines);
    EXPECT_EQ(parallel.outcome.kind, RunOutcome::Kind::kBadCell);
  }
  // A long row, ordered on the threads that started.
  std::vector<double> row(20);
  for (int i = 0; i < 20; ++i) row[i] = 100 + 37.5 * i * i;
  const MemoryWorkbook longRow = MemoryWorkbook::ofNumbers({row});
  const Result longSingle = run(longRow, settings, 1);
  RefusedThreads refused(1);
  EXPECT_EQ(run(longRow, settings, 8).lines, longSingle.lines);
}

// Long rows between short ones: each long row waits for the batches before it and runs on all threads, and
// the batches used again after it hold rows of other lengths.
TEST(ParallelRows, LongRowsBetweenShortRows) {
  std::mt19937_64 random(17);
  std::uniform_real_distribution<double> value(10, 100000);
  std::vector<std::vector<double>> rows;
  for (int i = 0; i < 400; ++i) {
    const int n = i % 97 == 40 ? kParallelRowValues : 1 + static_cast<int>(random() % 12);
    std::vector<double> row(n);
    for (double& v : row) v = value(random);
    rows.push_back(row);
  }
  const MemoryWorkbook book = MemoryWorkbook::ofNumbers(rows);
  for (bool shunt : {false, true}) {
    SCOPED_TRACE(shunt);
    RunSettings settings;
    settings.mode = Mode::kCheckRows;
    settings.shuntFlag = shunt;
    const Result single = run(book, settings, 1);
    EXPECT_EQ(single.outcome.kind, RunOutcome::Kind::kFinished);
    for (int threads : {2, manyThreads()}) {
      const Result parallel = run(book, settings, threads);
      EXPECT_EQ(parallel.lines, single.lines) << threads << " threads";
      EXPECT_EQ(parallel.observed, single.observed) << threads << " threads";
      EXPECT_EQ(parallel.outcome.rowsCompleted, 400);
    }
  }
}

}  // namespace
}  // namespace tarvelin
