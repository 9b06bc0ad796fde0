// The row loop of a check run: rows read in order (ahead on a thread of their own when there are workers),
// short rows computed several at once on worker threads into their own buffers, long rows one at a time on
// all threads, and every row committed to the result list in table order (row line, analysis lines, row
// end), then the outcome.
#include "run/run_engine.h"

#include <cmath>
#include <deque>
#include <limits>
#include <memory>
#include <optional>

#include "analysis/precise_conductors.h"
#include "analysis/result_lines.h"
#include "check/connection_values.h"
#include "check/parallel.h"
#include "common/texts.h"
#include "run/record_lines.h"
#include "run/row_source.h"
#include "run/row_workers.h"

namespace tarvelin {

namespace {

// Batches read ahead per worker: enough to keep the workers busy while the oldest is committed, few enough
// that rows in flight take no memory worth counting.
constexpr size_t kBatchesInFlightPerWorker = 3;
// The engine's thread looks at the workers, the cancel flag and the window at least this often.
constexpr std::chrono::milliseconds kWaitSlice{4};

// The lines of a row go straight to the list (a row computed on the engine's thread, whose lines show as they
// come) or into its batch's buffer (a row computed by a worker, committed later). A list whose lines nobody
// reads gets none: they are not even made (`wanted`).
class ListOutput {
 public:
  ListOutput(ResultList& results, bool wanted) : wanted(wanted), results_(results) {}
  void add(Lines& lines) {
    for (const std::string& line : lines) results_.append(line);
  }
  const bool wanted;

 private:
  ResultList& results_;
};

// The shunt values of the check-rows sweep: 0 alone without the shunt flag, else 0 to the row maximum in
// steps of a tenth, accumulated by repeated addition. A shunt whose sum with the largest connection value
// does not fit a double is an overflow of the row's connection values.
template <typename Visit>
void checkRowsSweep(const ResistorRow& row, double largestValue, const RunSettings& settings, WorkPoll& poll,
                    Visit visit) {
  const double end = settings.shuntFlag ? row.maximum : 0;
  const double step = settings.shuntFlag ? row.maximum / 10 : 1;
  for (double shunt = 0; shunt <= end;) {
    poll(Progress{Progress::Stage::kEnumerate, shunt, step, 0, (int64_t{1} << row.values.size()) - 1});
    if (!std::isfinite(largestValue + shunt))
      throw FailureError(makeFailure(FailureKind::kOverflow, kStatementRowValues));
    visit(shunt);
    const double next = shunt + step;
    if (next == shunt) break;  // a step too small to move the shunt ends the pass
    shunt = next;
  }
}

// A step of creating a row's connection values: its failures name the statement that creates them.
template <typename Step>
auto rowValuesStep(Step step) {
  try {
    return step();
  } catch (const FailureError& error) {
    Failure failure = error.failure();
    if (failure.line == 0) failure.line = kStatementRowValues;
    throw FailureError(failure);
  }
}

// Whether the tolerance analyses of a row read its ordered table of nominal values. Those of the plain model
// do; with a path every analysis orders the states itself (with their masks, which also name the tightest
// pair), and so does every try of the precise class that makes some conductor precise. Without a path the
// search reads it only for the try of no precise conductor, and the choice of none only follows that try:
// where the bound rules it out, nothing reads the table. The lines, the threshold table, the chart and the
// header are made from the results and the row.
bool readsTable(const ToleranceSettings& tolerance, const std::optional<PreciseBound>& bound) {
  if (tolerance.hasPath()) return false;
  return !bound || bound->failingPair(0) == 0;
}

// The failures building the row's ordered table raises, where it is not built: a reciprocal that does not
// fit, a sum that does not (the largest, of every value, summed highest column first as the table sums it),
// or a connection value that does not (the largest, the reciprocal of the smallest reciprocal).
void checkTableFits(const std::vector<double>& row) {
  double sum = 0;
  double smallest = std::numeric_limits<double>::infinity();
  for (auto r = row.rbegin(); r != row.rend(); ++r) {
    const double reciprocal = 1 / *r;
    if (!std::isfinite(reciprocal)) throw FailureError(makeFailure(FailureKind::kOverflow));
    sum = reciprocal + sum;
    smallest = std::fmin(smallest, reciprocal);
  }
  if (!std::isfinite(sum) || !std::isfinite(1 / smallest))
    throw FailureError(makeFailure(FailureKind::kOverflow));
}

// The analysis of a row after its row line: its lines go to `out`, the results they show to `results`;
// `values` is reserved for rows of two values or more. False when the good-results-only step drops the row:
// that is decided before any of its analysis lines is made, and the row leaves no record.
template <typename Output>
bool analyseRow(const ResistorRow& row, const RunSettings& settings, ConnectionValues& values, Output& out,
                RowRecord& results, WorkPoll& poll) {
  Lines lines;
  if (row.values.size() == 1) {
    if (settings.mode != Mode::kCheckRows) {
      if (out.wanted) lines.push_back(texts::kSingleValue);
      out.add(lines);
      return true;
    }
    checkRowsSweep(row, row.values[0], settings, poll, [&](double shunt) {
      lines.clear();
      const double value = settings.shuntFlag ? row.values[0] + shunt : row.values[0];
      if (out.wanted) appendSingleValueLines(value, settings.decimalSeparator, lines);
      out.add(lines);
      UniquenessResult only;
      only.smallestValue = only.largestValue = value;
      results.uniqueness.emplace_back(shunt, only);
    });
    return true;
  }
  // The tolerance mode's search of the fewest precise conductors: its bound decides whether the table is
  // read.
  std::optional<PreciseBound> bound;
  if (settings.mode == Mode::kTolerance && settings.tolerance.preciseTolerance)
    bound.emplace(preciseBoundOf(row.values, settings.tolerance, settings.adc.has_value()));
  const bool tableRead = settings.mode != Mode::kTolerance || readsTable(settings.tolerance, bound);
  rowValuesStep([&] {
    if (tableRead)
      values.build(row.values, poll);
    else
      checkTableFits(row.values);
  });
  if (settings.mode == Mode::kCheckRows) {
    checkRowsSweep(row, values[values.size() - 1], settings, poll, [&](double shunt) {
      const UniquenessResult result = analyseUniqueness(values, row.values, settings.shuntFlag, shunt, poll);
      lines.clear();
      if (out.wanted) appendUniquenessLines(result, settings.decimalSeparator, lines);
      out.add(lines);
      results.uniqueness.emplace_back(shunt, result);
    });
    return true;
  }
  if (settings.mode == Mode::kTolerance) {
    ToleranceSettings tolerance = settings.tolerance;
    const ConnectionValues unread;
    const ConnectionValues& table = tableRead ? values : unread;
    // With a precise class, every figure is that of the fewest precise conductors, analysed on the order of
    // the states that the search's tries built.
    std::optional<AnalysisPreciseEvaluator> precise;
    if (bound) {
      precise.emplace(table, row.values, tolerance, settings.adc);
      results.precise =
          rowValuesStep([&] { return findPreciseConductors(row.values, *bound, *precise, poll); });
      tolerance = atChoice(tolerance, *results.precise);
    }
    // The yield at the shunt the row's figures were computed at; a row too long for it gets none. The row's
    // lines so far go out first, so that a cancel during the yield keeps them.
    auto yieldAt = [&](double shunt) {
      if (!settings.yield || yieldRefusal(row.values.size())) return;
      out.add(lines);
      lines.clear();
      results.yield = analyseYield(row.values, tolerance, settings.adc, shunt, *settings.yield, poll);
    };
    if (settings.adc) {
      const AdcResult result = rowValuesStep([&] {
        return precise ? precise->adcAt(tolerance, *settings.adc, poll)
                       : analyseAdc(table, row.values, tolerance, *settings.adc, poll);
      });
      if (!result.suitable && settings.goodResultsOnly) return false;
      results.adc = result;
      if (out.wanted) appendToleranceFigureLines(results, settings, lines);
      yieldAt(result.shunt);
    } else {
      const ToleranceResult result = rowValuesStep([&] {
        return precise ? precise->toleranceAt(tolerance, poll)
                       : analyseTolerance(table, row.values, tolerance, poll);
      });
      if (!result.suitable && settings.goodResultsOnly) return false;
      results.tolerance = result;
      if (out.wanted) appendToleranceFigureLines(results, settings, lines);
      yieldAt(result.shunt);
    }
    if (out.wanted) appendYieldRecordLine(results, row.values, settings, lines);
    out.add(lines);
    return true;
  }
  AccuracySettings accuracy{settings.shuntAccuracy, settings.analyserAccuracy, settings.supplyVoltage,
                            settings.shuntFlag, row.maximum};
  const AccuracyFigures figures = accuracyFigures(searchBestShunt(values, accuracy, poll), accuracy);
  if (!figures.suitable && settings.goodResultsOnly) return false;
  if (out.wanted) appendAccuracyLines(figures, settings.decimalSeparator, lines);
  out.add(lines);
  results.accuracy = figures;
  return true;
}

// Reserves the row's connection values before anything of the row is written.
void reserveValues(ConnectionValues& values, const ResistorRow& row, int threads) {
  rowValuesStep([&] {
    if (row.values.size() > 1) values.reserve(row.values.size(), threads);
  });
}

// The connection values of short rows, kept per thread from row to row: a row of a few values costs less than
// its allocation would.
ConnectionValues& shortRowValues() {
  thread_local ConnectionValues values;
  return values;
}

bool isShort(const ResistorRow& row) {
  return row.values.size() < static_cast<size_t>(kParallelRowValues);
}

// Readings of the row's yield: testers times states; 0 without one.
double yieldReadings(const ResistorRow& row, const RunSettings& settings) {
  if (settings.mode != Mode::kTolerance || !settings.yield || row.values.size() < 2 ||
      yieldRefusal(row.values.size()))
    return 0;
  return static_cast<double>(settings.yield->testers) * std::ldexp(1.0, static_cast<int>(row.values.size()));
}

// Readings above which a row's yield takes some 30 ms on one core: such a row runs alone on all threads, as a
// long row does, instead of on one worker beside the rows around it. Below, the threads a yield would start
// cost more beside its work than running it on one core among other rows does.
constexpr double kAloneYieldReadings = double(int64_t{1} << 24);

// Values from which the search of the fewest precise conductors tries enough masks of enough connections
// (some hundreds of analyses of a millisecond) to be worth all the threads.
constexpr size_t kAlonePreciseValues = 10;

bool searchesPrecise(const ResistorRow& row, const RunSettings& settings) {
  return settings.mode == Mode::kTolerance && settings.tolerance.preciseTolerance &&
         row.values.size() >= kAlonePreciseValues;
}

// Whether the row's own work is worth all the threads.
bool runsAlone(const ResistorRow& row, const RunSettings& settings) {
  return !isShort(row) || yieldReadings(row, settings) >= kAloneYieldReadings ||
         searchesPrecise(row, settings);
}

// One row between its reading and its commit. Its storage (values, text, results) is kept when its batch is
// used again, so that a row in the steady state allocates nothing, and memory allocated on one thread is not
// freed on another.
struct RowJob {
  int index = 0;  // from 0
  ResistorRow row;
  double shareBefore = -1;  // of the sheet, before and after the row; negative when unknown
  double shareAfter = -1;
  bool lineWritten = false;  // its row line is in the list
  // What a worker left: lines firstLine to endLine of its batch's buffer, the first of them the row line
  // when lineMade (the row text is made there too), then the analysis.
  size_t firstLine = 0;
  size_t endLine = 0;
  bool lineMade = false;
  // Its record's text, made by the worker for the run's text output: characters recordBegin to recordEnd
  // of its batch's records.
  size_t recordBegin = 0;
  size_t recordEnd = 0;
  bool recordMade = false;
  bool valuesReady = false;
  bool dropped = false;  // by the good-results-only step
  RowRecord results;
  std::exception_ptr error;

  // A new job's every field, but for the storage of the row's values and text and of the record's values
  // and shunt results, which is kept (emptied) for the next row.
  void reset(int rowIndex) {
    RowJob fresh;
    fresh.index = rowIndex;
    fresh.row.values = std::move(row.values);
    fresh.row.text = std::move(row.text);
    fresh.results.values = std::move(results.values);
    fresh.results.uniqueness = std::move(results.uniqueness);
    fresh.row.values.clear();
    fresh.row.text.clear();
    fresh.results.values.clear();
    fresh.results.uniqueness.clear();
    *this = std::move(fresh);
  }
};

// Consecutive rows handed to a worker as one job: a short row takes a few microseconds, less than waking a
// thread costs. A batch of one row that is not pooled runs on the engine's thread. A committed batch is kept
// for reuse, with its rows and its buffer.
struct RowBatch {
  std::vector<RowJob> rows;  // the first `size` are the batch's; the rest keep their storage for later
  size_t size = 0;
  size_t committed = 0;  // rows of the batch already in the list
  int64_t weight = 0;    // connections of its rows
  bool pooled = false;
  // The lines its worker made, one after another, and where each ends.
  std::string text;
  std::vector<size_t> lineEnds;
  std::string records;            // the texts its worker made of its records, one after another
  std::atomic<bool> done{false};  // a pooled batch's rows are all computed

  RowJob& add(int rowIndex) {
    if (size == rows.size()) rows.emplace_back();
    RowJob& job = rows[size++];
    job.reset(rowIndex);
    return job;
  }
  void addLine(std::string_view line) {
    text += line;
    lineEnds.push_back(text.size());
  }
  std::string_view line(size_t i) const {
    const size_t begin = i == 0 ? 0 : lineEnds[i - 1];
    return std::string_view(text).substr(begin, lineEnds[i] - begin);
  }
  void reset() {
    size = 0;
    committed = 0;
    weight = 0;
    pooled = false;
    text.clear();
    lineEnds.clear();
    records.clear();
    done.store(false, std::memory_order_relaxed);
  }
};

struct BufferOutput {
  RowBatch& batch;
  const bool wanted;
  void add(Lines& lines) {
    for (const std::string& line : lines) batch.addLine(line);
  }
};

// Connections in a batch: a few milliseconds of work (128 rows of 8 values), so that handing it over, waking
// a worker and freeing it cost little beside it, and still a few hundred KiB of lines.
constexpr int64_t kBatchConnections = int64_t{1} << 15;

std::string rowLineOf(RowJob& job, const RunSettings& settings) {
  job.row.text.clear();
  appendRowText(job.row.values, settings.decimalSeparator, job.row.text);
  return rowLine(job.index + 1, job.row.text, settings.mode == Mode::kCheckRows && settings.shuntFlag,
                 settings.decimalSeparator);
}

// What the workers make of their rows besides the results.
struct PooledOutput {
  bool lines = true;                 // the result lines
  const RecordText* text = nullptr;  // the records' text
};

void computePooled(RowBatch& batch, RowJob& job, const RunSettings& settings, PooledOutput made,
                   WorkPoll& poll) {
  job.firstLine = batch.lineEnds.size();
  try {
    if (made.lines) {
      batch.addLine(rowLineOf(job, settings));
      job.lineMade = true;
    }
    ConnectionValues& values = shortRowValues();
    reserveValues(values, job.row, 1);
    job.valuesReady = true;
    BufferOutput out{batch, made.lines};
    job.dropped = !analyseRow(job.row, settings, values, out, job.results, poll);
    if (made.text && !job.dropped) {
      job.results.row = job.index + 1;
      job.results.values = job.row.values;
      job.recordBegin = batch.records.size();
      made.text->append(job.results, batch.records);
      job.recordEnd = batch.records.size();
      job.recordMade = true;
    }
  } catch (...) {
    job.error = std::current_exception();
  }
  job.endLine = batch.lineEnds.size();
}

void computeBatch(RowBatch& batch, const RunSettings& settings, PooledOutput made,
                  const std::atomic<bool>& abandon) {
  SilentProgress silent;
  WorkPoll poll(silent, abandon, 1);
  for (size_t i = 0; i < batch.size; ++i) {
    if (abandon.load(std::memory_order_relaxed)) break;
    computePooled(batch, batch.rows[i], settings, made, poll);
  }
  batch.done.store(true, std::memory_order_release);
}

// The share of the run within one row that runs alone: the ordering of its connection values, then its shunt
// values, of which there are one (check-rows mode without the shunt), eleven, or eleven for each of the sweep
// passes the accuracy search is expected to take (the step shrinks fivefold per pass down to the finest step
// of the shunt accuracy); in the tolerance mode the ordering, the analysis and the yield's testers, weighed
// by their cost per connection.
class LongRowShare : public ProgressSink {
 public:
  LongRowShare(ProgressSink& sink, const RowJob& job, const RunSettings& settings)
      : sink_(sink), before_(job.shareBefore), span_(job.shareAfter - job.shareBefore) {
    double shunts = settings.shuntFlag ? 11 : 1;
    if (settings.mode == Mode::kAccuracy && settings.shuntFlag) {
      const double finestStep = dE_Count(settings.shuntAccuracy, false);
      for (double step = job.row.maximum / 10; step >= finestStep && step > 0 && shunts < 2000; step /= 5)
        shunts += 11;
    }
    shuntValues_ = shunts;
    if (settings.mode == Mode::kTolerance) {
      tolerance_ = true;
      // Per connection: the ordering's merges, the analysis's passes over the table, a tester's reading.
      build_ = static_cast<double>(job.row.values.size());
      analysis_ = 10;
      const double readings = yieldReadings(job.row, settings);
      yield_ = readings > 0 ? 2 * readings / std::ldexp(1.0, static_cast<int>(job.row.values.size())) : 0;
    }
  }
  void report(const Progress& progress) override {
    sink_.report(progress);
    if (before_ < 0) return;
    const double part = progress.total > 0 ? static_cast<double>(progress.k) / progress.total : 0;
    if (tolerance_) {
      const double whole = build_ + analysis_ + yield_;
      if (progress.stage == Progress::Stage::kSortConnections && !built_) {
        within_ = build_ * part / whole;
        built_ = progress.k >= progress.total;
      } else if (progress.stage == Progress::Stage::kYield) {
        within_ = (build_ + analysis_ + yield_ * part) / whole;
      } else {
        within_ = std::max(within_, build_ / whole);
      }
    } else if (progress.stage == Progress::Stage::kSortConnections && !built_) {
      within_ = part / (shuntValues_ + 1);
      built_ = progress.k >= progress.total;
    } else if (progress.stage == Progress::Stage::kEnumerate) {
      if (progress.k == 0) ++started_;
      within_ = std::min(started_, shuntValues_) / (shuntValues_ + 1);
    }
    sink_.runShare(before_ + span_ * within_);
  }
  void rowEnded(int rows) override { sink_.rowEnded(rows); }

 private:
  ProgressSink& sink_;
  double before_;
  double span_;
  double shuntValues_ = 1;
  double started_ = 0;
  double within_ = 0;
  bool built_ = false;
  bool tolerance_ = false;
  double build_ = 0, analysis_ = 0, yield_ = 0;
};

class RowLoop {
 public:
  RowLoop(const Workbook& book, const RunSettings& settings, ResultList& results, ProgressSink& progress,
          const std::atomic<bool>& cancel, const RecordOutputs& outputs)
      : book_(book),
        settings_(settings),
        results_(results),
        progress_(progress),
        cancel_(cancel),
        outputs_(outputs),
        threads_(threadCount(settings.threads)),
        poll_(progress, cancel, threads_),
        made_{results.readsLines(), outputs.text} {}
  ~RowLoop() { stopWorkers(); }

  RunOutcome run() {
    RunOutcome outcome;
    try {
      // Short rows are read ahead on a thread of their own, which alone reads the workbook until the run
      // ends.
      source_ = std::make_unique<RowSource>(book_, settings_.decimalSeparator, threads_ > 1);
      for (;;) {
        readAhead();
        if (pending_.empty()) {
          if (readingDone_) break;
          continue;
        }
        RowBatch& batch = *pending_.front();
        if (batch.pooled) {
          waitFor(batch);
          for (; batch.committed < batch.size; ++batch.committed) {
            poll_(enumerateProgress(batch.rows[batch.committed].row, true));
            commitPooled(batch, batch.rows[batch.committed]);
            rowEnd(batch.rows[batch.committed]);
          }
        } else {
          runHere(batch, batch.rows.front());
          rowEnd(batch.rows.front());
        }
        spare_.push_back(std::move(pending_.front()));
        pending_.pop_front();
      }
      if (readError_) std::rethrow_exception(readError_);
      if (bad_) {
        outcome.kind = RunOutcome::Kind::kBadCell;
        outcome.bad = *bad_;
      }
    } catch (const RunCancelled&) {
      cancelled(outcome);
    } catch (const ReadCancelled&) {  // the workbook reads lazily and polls the flag too
      cancelled(outcome);
    } catch (...) {
      outcome.kind = RunOutcome::Kind::kFailed;
      // A workbook damaged further down, or the connection values of a row.
      outcome.failure = currentFailure(kStatementReadRows);
      stopWorkers();
    }
    source_.reset();
    outcome.rowsCompleted = rowsCompleted_;
    return outcome;
  }

 private:
  void cancelled(RunOutcome& outcome) {
    stopWorkers();
    // The first row not completed had its row line written before its computation, as a row alone has.
    if (!pending_.empty()) {
      RowBatch& batch = *pending_.front();
      if (made_.lines && batch.committed < batch.size && !batch.rows[batch.committed].lineWritten)
        appendRowLine(batch, batch.rows[batch.committed]);
    }
    outcome.kind = RunOutcome::Kind::kCancelled;
  }

  // Takes rows in table order while there is room. A bad cell or a damaged workbook ends the table; the rows
  // above it are still committed first. A long row is taken alone, after every row before it is committed.
  // When no row has been read yet, other work goes first; with none, this waits, watching the cancel flag.
  void readAhead() {
    const size_t window = threads_ > 1 ? kBatchesInFlightPerWorker * static_cast<size_t>(threads_) : 1;
    std::unique_ptr<RowBatch> batch;
    while (!readingDone_ && pending_.size() < window && (pending_.empty() || pending_.back()->pooled)) {
      std::optional<bool> got;
      for (;;) {
        const bool idle = pending_.empty() && !batch;
        got = source_->next(read_, idle ? kWaitSlice : std::chrono::milliseconds(0));
        if (got || !idle) break;
        // A cancel before the run's first row waits for it, so that it is left open with its row line, as
        // every first row not completed is: the reader stops on the same flag, so the wait stays short.
        if (rowRead_) poll_.check();
      }
      if (!got) break;
      rowRead_ = true;
      if (!*got) {
        bad_ = source_->bad();
        readError_ = source_->error();
        readingDone_ = true;
        break;
      }
      const bool pooled = threads_ > 1 && !runsAlone(read_.row, settings_) && startWorkers();
      if (!pooled && batch) submit(std::move(batch));
      if (!batch) {
        batch = spareBatch();
        batch->pooled = pooled;
      }
      RowJob& job = batch->add(read_.index);
      // The values' storage changes hands with the source's.
      job.row.values.swap(read_.row.values);
      job.row.maximum = read_.row.maximum;
      job.shareBefore = read_.shareBefore;
      job.shareAfter = read_.shareAfter;
      if (pooled) {
        batch->weight += int64_t{1} << job.row.values.size();
        if (batch->weight >= kBatchConnections) submit(std::move(batch));
        continue;
      }
      pending_.push_back(std::move(batch));
    }
    if (batch) submit(std::move(batch));
  }

  std::unique_ptr<RowBatch> spareBatch() {
    if (spare_.empty()) return std::make_unique<RowBatch>();
    std::unique_ptr<RowBatch> batch = std::move(spare_.back());
    spare_.pop_back();
    batch->reset();
    return batch;
  }

  void submit(std::unique_ptr<RowBatch> batch) {
    RowBatch* raw = batch.get();
    pending_.push_back(std::move(batch));
    workers_->submit([raw, this] { computeBatch(*raw, settings_, made_, abandon_); });
  }

  bool startWorkers() {
    if (!workersTried_) {
      workersTried_ = true;
      workers_ = std::make_unique<RowWorkers>(threads_);
      if (workers_->size() == 0) workers_.reset();  // no thread to spare: every row runs here
    }
    return workers_ != nullptr;
  }

  void stopWorkers() {
    abandon_ = true;
    workers_.reset();
  }

  void appendRowLine(const RowBatch& batch, RowJob& job) {
    if (job.lineMade)
      results_.append(batch.line(job.firstLine));
    else
      results_.append(rowLineOf(job, settings_));
    job.lineWritten = true;
  }

  // A row on this thread: its connection values, then its row line, then its analysis straight into the list.
  void runHere(const RowBatch& batch, RowJob& job) {
    ConnectionValues longRowValues;
    ConnectionValues& values = isShort(job.row) ? shortRowValues() : longRowValues;
    reserveValues(values, job.row, threads_);
    if (made_.lines) appendRowLine(batch, job);
    const int rowLine = made_.lines ? results_.count() - 1 : 0;
    poll_.check();  // the first poll of a row comes after its row line, at its first connection
    ListOutput out(results_, made_.lines);
    if (!runsAlone(job.row, settings_)) {
      job.dropped = !analyseRow(job.row, settings_, values, out, job.results, poll_);
    } else {
      LongRowShare share(progress_, job, settings_);
      WorkPoll poll(share, cancel_, threads_);
      job.dropped = !analyseRow(job.row, settings_, values, out, job.results, poll);
    }
    if (job.dropped)
      drop(job);
    else
      observe(batch, job, rowLine);
  }

  // Good results only: a dropped row takes its row line out of the list again when it was written, and with
  // it the line before it (mostly the row end of the row above, which the row end of this one writes again).
  void drop(const RowJob& job) {
    if (!made_.lines) return;
    if (job.lineWritten) results_.removeLast();
    if (results_.count() > 0) results_.removeLast();
  }

  // The row's record, once its lines are in the list: they began with its row line at `rowLine`. The record's
  // storage is the job's, kept from row to row.
  // Without the lines, firstLine and lineCount are 0.
  void observe(const RowBatch& batch, RowJob& job, int rowLine) {
    if (outputs_.sinks.empty() && !outputs_.text) return;
    job.results.firstLine = rowLine;
    job.results.lineCount = made_.lines ? results_.count() - rowLine : 0;
    if (!job.recordMade) {
      job.results.row = job.index + 1;
      job.results.values = job.row.values;
    }
    if (outputs_.text) {
      if (job.recordMade) {
        outputs_.text->write(
            std::string_view(batch.records).substr(job.recordBegin, job.recordEnd - job.recordBegin));
      } else {
        text_.clear();
        outputs_.text->append(job.results, text_);
        outputs_.text->write(text_);
      }
    }
    for (RecordSink* sink : outputs_.sinks) sink->record(job.results);
  }

  // Until a worker's batch is done, this thread serves the front end and the cancel flag.
  void waitFor(const RowBatch& batch) {
    while (!batch.done.load(std::memory_order_acquire)) {
      // The worker only reads the values.
      poll_(enumerateProgress(batch.rows[batch.committed].row, false));
      workers_->waitForAny(kWaitSlice);
    }
  }

  // The caption of a pooled row: its connections about to be enumerated (analysed, in the tolerance mode), or
  // all of them once the row is committed, so that the caption follows the rows even when the workers are
  // never waited for.
  Progress enumerateProgress(const ResistorRow& row, bool done) const {
    const int64_t connections = (int64_t{1} << row.values.size()) - 1;
    if (settings_.mode == Mode::kTolerance)
      return Progress{Progress::Stage::kToleranceRow, 0, 0, done ? connections : 0, connections};
    return Progress{Progress::Stage::kEnumerate, 0, settings_.shuntFlag ? row.maximum / 10 : 1,
                    done ? connections : 0, connections};
  }

  void commitPooled(const RowBatch& batch, RowJob& job) {
    if (job.error && !job.valuesReady) std::rethrow_exception(job.error);
    if (job.dropped) {
      drop(job);
      return;
    }
    int rowLine = 0;
    if (made_.lines) {
      appendRowLine(batch, job);
      rowLine = results_.count() - 1;
      for (size_t i = job.firstLine + 1; i < job.endLine; ++i) results_.append(batch.line(i));
    }
    if (job.error) std::rethrow_exception(job.error);
    observe(batch, job, rowLine);
  }

  // Closes the row's output with "." unless the last line is one already ("." has no case).
  void rowEnd(const RowJob& job) {
    if (made_.lines && results_.count() > 0 && !results_.lastIs(texts::kRowEnd))
      results_.append(texts::kRowEnd);
    ++rowsCompleted_;
    progress_.rowEnded(rowsCompleted_);
    if (job.shareAfter >= 0) progress_.runShare(job.shareAfter);
  }

  const Workbook& book_;
  // The run's settings, resolved by its front end.
  const RunSettings settings_;
  ResultList& results_;
  ProgressSink& progress_;
  const std::atomic<bool>& cancel_;
  bool rowRead_ = false;  // the source has given a row (or its end) already
  const RecordOutputs outputs_;
  std::string text_;  // the text of a record made here, its storage kept from row to row
  const int threads_;
  WorkPoll poll_;
  const PooledOutput made_;
  std::atomic<bool> abandon_{false};               // tells the workers to leave their rows: the run has ended
  std::deque<std::unique_ptr<RowBatch>> pending_;  // read and not yet committed, in table order
  std::vector<std::unique_ptr<RowBatch>> spare_;   // committed, to be used again
  std::unique_ptr<RowSource> source_;
  SourceRow read_;                       // the row taken last; its storage is reused
  std::unique_ptr<RowWorkers> workers_;  // after pending_: stopped before the rows they work on go
  bool workersTried_ = false;
  int rowsCompleted_ = 0;
  bool readingDone_ = false;
  std::optional<BadCell> bad_;
  std::exception_ptr readError_;
};

}  // namespace

RunOutcome runCheck(const Workbook& book, const RunSettings& settings, ResultList& results,
                    ProgressSink& progress, const std::atomic<bool>& cancel, const RecordOutputs& outputs) {
  return RowLoop(book, settings, results, progress, cancel, outputs).run();
}

RunOutcome runCheckFile(const std::string& path, const RunSettings& settings, ResultList& results,
                        ProgressSink& progress, const std::atomic<bool>& cancel,
                        const RecordOutputs& outputs) {
  std::unique_ptr<Workbook> book;
  try {
    book = openWorkbook(path, &cancel);
  } catch (const ReadCancelled&) {
    RunOutcome outcome;
    outcome.kind = RunOutcome::Kind::kCancelled;
    return outcome;
  } catch (...) {
    RunOutcome outcome;
    outcome.kind = RunOutcome::Kind::kFailed;
    outcome.failure = currentFailure(kStatementOpenFile);
    return outcome;
  }
  return runCheck(*book, settings, results, progress, cancel, outputs);
}

}  // namespace tarvelin
