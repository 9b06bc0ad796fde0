// The last run's records and the lookup of the selected line.
#include "app/last_run.h"

#include <QListView>

#include "dialogs/message_box.h"

namespace tarvelin {

void LastRun::set(std::optional<RunRecords> records, QString file) {
  records_ = std::move(records);
  file_ = std::move(file);
}

const RowRecord* LastRun::atLine(int index) const {
  if (!records_) return nullptr;
  const RowRecord* record = records_->atLine(index);
  // Below a record's row end come the lines of a row without results (a row of one value).
  return record && index <= record->firstLine + record->lineCount ? record : nullptr;
}

const RowRecord* LastRun::selected() const {
  return atLine(list_.currentIndex().row());
}

bool LastRun::saidOverflow(QWidget* parent) const {
  if (!records_ || !records_->overflowed()) return false;
  showMessage(parent, QString::fromStdString(RunRecords::overflowMessage()));
  return true;
}

}  // namespace tarvelin
