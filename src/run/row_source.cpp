// The rows of a table, read in order on the caller's thread or ahead on a thread of their own, in batches
// whose storage goes back and forth between the reader and the engine.
#include "run/row_source.h"

#include <algorithm>

#include "check/parallel.h"

namespace tarvelin {

namespace {

// Rows per batch handed over: the lock is taken once per batch. The first batches are smaller, so that the
// first rows reach the engine at once.
constexpr size_t kBatchRows = 256;
// Batches read and not yet taken: some 16 000 short rows, a few MiB at most.
constexpr size_t kBatchesAhead = 64;

}  // namespace

RowSource::RowSource(const Workbook& book, const std::string& separator, bool ahead)
    : book_(book), separator_(separator) {
  if (!ahead) return;
  std::vector<std::thread> started = startThreads(1, [this] { readAhead(); });
  if (!started.empty()) reader_ = std::move(started.front());
}

RowSource::~RowSource() {
  if (!reader_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  room_.notify_all();
  reader_.join();
}

bool RowSource::readOne(SourceRow& into, std::optional<BadCell>& bad, std::exception_ptr& error) {
  try {
    // Taken before the row is read: a reader that reads rows as they are asked for has passed the row after.
    const double before = book_.shareBefore(nextRow_);
    // A row whose first cell is empty ends the table: it reads as a row of no values.
    if (!readRowValues(book_, nextRow_, separator_, into.row, readBad_)) {
      bad = readBad_;
      return false;
    }
    if (into.row.values.empty()) return false;
    into.shareBefore = before;
    into.shareAfter = book_.shareBefore(nextRow_ + 1);
  } catch (...) {
    error = std::current_exception();
    return false;
  }
  into.index = nextRow_++;
  book_.releaseRowsBefore(nextRow_);  // every row is read once: the workbook may drop it
  return true;
}

void RowSource::readAhead() {
  size_t capacity = 1;
  for (;;) {
    std::unique_ptr<Batch> batch;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      room_.wait(lock, [this] { return stopping_ || full_.size() < kBatchesAhead; });
      if (stopping_) return;
      if (!empty_.empty()) {
        batch = std::move(empty_.back());
        empty_.pop_back();
      }
    }
    if (!batch) batch = std::make_unique<Batch>();
    batch->size = batch->taken = 0;
    batch->last = false;
    batch->bad.reset();
    batch->error = nullptr;
    while (batch->size < capacity) {
      if (batch->size == batch->rows.size()) batch->rows.emplace_back();
      if (!readOne(batch->rows[batch->size], batch->bad, batch->error)) {
        batch->last = true;
        break;
      }
      ++batch->size;
    }
    capacity = std::min(kBatchRows, capacity * 2);
    const bool last = batch->last;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      full_.push_back(std::move(batch));
    }
    ready_.notify_one();
    if (last) return;
  }
}

std::optional<bool> RowSource::next(SourceRow& into, std::chrono::milliseconds wait) {
  if (ended_) return false;
  if (!reader_.joinable()) {
    if (readOne(into, bad_, error_)) return true;
    ended_ = true;
    return false;
  }
  while (!current_ || current_->taken == current_->size) {
    if (current_ && current_->last) {
      bad_ = current_->bad;
      error_ = current_->error;
      ended_ = true;
      return false;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    if (full_.empty() && !ready_.wait_for(lock, wait, [this] { return !full_.empty(); })) return std::nullopt;
    if (current_) empty_.push_back(std::move(current_));
    current_ = std::move(full_.front());
    full_.pop_front();
    lock.unlock();
    room_.notify_one();
  }
  SourceRow& row = current_->rows[current_->taken++];
  into.index = row.index;
  into.row.values.swap(row.row.values);
  into.row.maximum = row.row.maximum;
  into.shareBefore = row.shareBefore;
  into.shareAfter = row.shareAfter;
  return true;
}

}  // namespace tarvelin
