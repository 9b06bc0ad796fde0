// The rows of a table in order for the run engine: read on the engine's thread, or ahead of it on a thread
// of their own, so that parsing the cells of many short rows overlaps their computation and commit.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "run/row_reader.h"
#include "workbook/workbook.h"

namespace tarvelin {

// A row as read, with its place in the table and the sheet's share of the run before and after it.
struct SourceRow {
  int index = 0;  // from 0
  ResistorRow row;
  double shareBefore = -1;  // negative when unknown
  double shareAfter = -1;
};

class RowSource {
 public:
  // Reads `book` from its first row; ahead on a thread of its own when `ahead` and the thread starts. The
  // workbook is read by one thread only, that one or the caller's, and only until the source is destroyed.
  RowSource(const Workbook& book, const std::string& separator, bool ahead);
  // Stops the reading thread and waits for it.
  ~RowSource();
  RowSource(const RowSource&) = delete;
  RowSource& operator=(const RowSource&) = delete;

  // The next row into `into`, whose storage changes places with the source's. False at the end of the table
  // (a row whose first cell is empty, a bad cell, or a failure of the workbook: see bad() and error()). When
  // reading ahead and no row is there yet, waits at most `wait` and returns nullopt.
  std::optional<bool> next(SourceRow& into, std::chrono::milliseconds wait);

  // Why the table ended, once next() returned false: the bad cell, or the workbook's exception.
  const std::optional<BadCell>& bad() const { return bad_; }
  std::exception_ptr error() const { return error_; }

 private:
  // Rows handed over together, so that the lock is taken once per batch.
  struct Batch {
    std::vector<SourceRow> rows;
    size_t size = 0;
    size_t taken = 0;
    bool last = false;  // the table ends after its rows
    std::optional<BadCell> bad;
    std::exception_ptr error;
  };

  // Reads one row into `into`; false at the end (bad_/error_ of `batch` set).
  bool readOne(SourceRow& into, std::optional<BadCell>& bad, std::exception_ptr& error);
  void readAhead();

  const Workbook& book_;
  const std::string separator_;
  int nextRow_ = 0;
  BadCell readBad_;
  bool ended_ = false;
  std::optional<BadCell> bad_;
  std::exception_ptr error_;

  // Reading ahead: batches read and not yet taken, in order, and those taken, for reuse.
  std::mutex mutex_;
  std::condition_variable ready_;
  std::condition_variable room_;
  std::deque<std::unique_ptr<Batch>> full_;
  std::vector<std::unique_ptr<Batch>> empty_;
  std::unique_ptr<Batch> current_;  // the batch the engine takes rows from
  bool stopping_ = false;
  std::thread reader_;  // last: started once the rest is there
};

}  // namespace tarvelin
