// The run engine gives the same lines whatever the number of threads, and cancels in the middle of a table.
#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "check/run_engine.h"

namespace tarvelin {
namespace {

// Runs the check engine over an in-memory workbook and compares the lines it appends. RowsBook
// supplies the numbers, Lines collects the output, and CancelAfter receives progress and can raise
// the same atomic flag the engine is given, so a cancel starts from inside a report. The first
// test takes the one-thread output as the reference for two and more threads. The second stops a
// run during its second row and checks the outcome and the last line.
class RowsBook : public Workbook {
 public:
  explicit RowsBook(std::vector<std::vector<double>> rows) : rows_(std::move(rows)) {}
  CellValue cell(int row, int column) const override {
    // Cells below the last row or past the end of a row come back as a default CellValue, so rows
    // may differ in length.
    if (row >= static_cast<int>(rows_.size()) || column >= static_cast<int>(rows_[row].size())) return {};
    return CellValue::ofNumber(rows_[row][column]);
  }

 private:
  std::vector<std::vector<double>> rows_;
};

class Lines : public ResultList {
 public:
  void append(const std::string& line) override { lines.push_back(line); }
  std::string last() const override { return lines.empty() ? "" : lines.back(); }
  void removeLast() override { lines.pop_back(); }
  int count() const override { return static_cast<int>(lines.size()); }
  std::vector<std::string> lines;
};

// Sets the cancel flag after a number of reports about large tables.
class CancelAfter : public ProgressSink {
 public:
  CancelAfter(std::atomic<bool>& cancel, int reports) : cancel_(cancel), left_(reports) {}
  void report(const Progress& progress) override {
    // The && short-circuits, so left_ counts down only on reports with a total above 1000000: with
    // a limit of 30, small tables use up nothing and the 30th large report sets the flag.
    if (progress.total > 1000000 && --left_ <= 0) cancel_ = true;
    ++reports;
  }
  int reports = 0;

 private:
  std::atomic<bool>& cancel_;
  int left_;
};

std::vector<std::string> run(const RowsBook& book, RunSettings settings, int threads) {
  settings.threads = threads;
  Lines lines;
  std::atomic<bool> cancel{false};
  CancelAfter sink(cancel, 1 << 30);
  RunOutcome outcome = runCheck(book, settings, lines, sink, cancel);
  EXPECT_EQ(outcome.kind, RunOutcome::Kind::kFinished);
  return lines.lines;
}

TEST(EngineThreads, SameLinesForAnyThreadCount) {
  std::mt19937_64 random(3);
  std::uniform_real_distribution<double> value(10, 1000);
  std::vector<std::vector<double>> rows;
  for (int n : {20, 21}) {
    std::vector<double> row(n);
    for (double& r : row) r = value(random);
    rows.push_back(row);
  }
  rows.push_back({100, 200, 300, 150, 220, 330, 470, 680, 1000, 1500, 2200, 3300, 4700, 6800, 10000, 15000, 22000,
                  33000, 47000, 200});  // two connections equal in value
  RowsBook book(rows);
  // hardware_concurrency may return 0 when the count is unknown; the maximum keeps at least four
  // threads.
  const int many = static_cast<int>(std::max(4u, std::thread::hardware_concurrency()));
  for (Mode mode : {Mode::kCheckRows, Mode::kAccuracy}) {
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

TEST(EngineThreads, CancelInTheMiddleOfATable) {
  std::vector<double> row(22);
  for (int i = 0; i < 22; ++i) row[i] = 100 + i * 13.7;
  // The two-value row has to finish before the 22-value row is cancelled, which is what makes
  // rowsCompleted 1.
  RowsBook book({{100, 200}, row});
  for (int threads : {1, 4}) {
    RunSettings settings;
    settings.mode = Mode::kAccuracy;
    settings.shuntFlag = true;
    settings.threads = threads;
    Lines lines;
    std::atomic<bool> cancel{false};
    CancelAfter sink(cancel, 30);
    RunOutcome outcome = runCheck(book, settings, lines, sink, cancel);
    EXPECT_EQ(outcome.kind, RunOutcome::Kind::kCancelled);
    EXPECT_EQ(outcome.rowsCompleted, 1);
    EXPECT_EQ(lines.lines.back().rfind("Строка №2: ", 0), 0u);  // the cancelled row is not closed
  }
}

}  // namespace
}  // namespace tarvelin
