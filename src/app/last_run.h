// The records of the main window's last run, or of the series search shown in its place: the tolerance and
// ADC frames' buttons act on them, and find the record of the line selected in the result list.
#pragma once

#include <QString>
#include <optional>

#include "session/run_records.h"

class QListView;
class QWidget;

namespace tarvelin {

class LastRun {
 public:
  explicit LastRun(const QListView& list) : list_(list) {}

  // The records of a run (none for a run of a mode that keeps none, or one that failed) and the table file
  // its rows came from (empty for rows of no file: a search's, or those the suggestion dialog checks).
  void set(std::optional<RunRecords> records, QString file);
  void clear() { set(std::nullopt, {}); }

  const std::optional<RunRecords>& records() const { return records_; }
  const QString& file() const { return file_; }
  // Whether a button acting on the records has something to act on: a record, or a bound to speak of.
  bool any() const { return records_ && (!records_->records().empty() || records_->overflowed()); }

  // The record whose lines (its row end included) hold list line `index`; none for lines of no record.
  const RowRecord* atLine(int index) const;
  // That of the line selected in the list.
  const RowRecord* selected() const;
  // Says why a run that passed the records' bound has no table and no chart; false when it did not.
  bool saidOverflow(QWidget* parent) const;

 private:
  const QListView& list_;
  std::optional<RunRecords> records_;
  QString file_;
};

}  // namespace tarvelin
