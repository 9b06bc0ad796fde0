// The checker's records as JSON lines and threshold-table rows.
#include "cli/row_output.h"

namespace tarvelin {

void RowOutput::record(const RowRecord& record) {
  if (json_) json_->write(jsonRecord(record, settings_) + "\n");
  if (table_)
    if (std::optional<ThresholdTableRow> row = thresholdRow(record, settings_))
      tableRows_.push_back(std::move(*row));
}

}  // namespace tarvelin
