// Date classification of number formats, shared by every workbook reader.
#include "workbook/date_format.h"

#include <string>
#include <unordered_map>

#include "common/ascii_case.h"
#include "workbook/calendar.h"

namespace tarvelin {

// Decides whether a number in a cell stands for a date, from the number format of the cell's
// style. dateStyleTable settles this once per style, letting the book's own formats override the
// built-in id ranges, and styledNumber applies such an answer to one value. isDateFormatCode
// judges a custom code by its text alone. The functions share no state.
bool isBuiltinDateFormat(int formatId) {
  return (formatId >= 14 && formatId <= 22) || (formatId >= 45 && formatId <= 47);
}

bool isDateFormatCode(std::string_view code) {
  // Only the first section (positive numbers) decides.
  for (size_t i = 0; i < code.size(); ++i) {
    char c = code[i];
    if (c == '"') {
      size_t close = code.find('"', i + 1);
      if (close == std::string_view::npos) return false;
      i = close;
    } else if (c == '\\' || c == '_' || c == '*') {
      // Steps over the character that follows as well, so the d in "\d" is not taken for a day.
      ++i;
    } else if (c == '[') {
      size_t close = code.find(']', i + 1);
      if (close == std::string_view::npos) return false;
      const std::string inner = lowerAscii(code.substr(i + 1, close - i - 1));
      // One repeated letter is required: "[hh]" counts as elapsed time, while "[Red]" is skipped
      // whole, so its d does not count.
      if (!inner.empty() && inner.find_first_not_of(inner[0]) == std::string::npos &&
          (inner[0] == 'h' || inner[0] == 'm' || inner[0] == 's'))
        return true;
      i = close;
    } else if (c == ';') {
      return false;
    } else {
      const char l = lowerAscii(c);
      if (l == 'd' || l == 'm' || l == 'y' || l == 'h' || l == 's') {
        // "General" holds an "e" and an "l" only; "gen" words are skipped as a whole.
        return true;
      }
      if (l == 'g' && equalsNoCase(code.substr(i, 7), "general")) i += 6;
    }
  }
  return false;
}

std::vector<bool> dateStyleTable(const std::vector<std::pair<int, bool>>& formats,
                                 const std::vector<int>& styleFormatIds) {
  std::unordered_map<int, bool> custom;
  // emplace leaves an existing entry alone, so the first of duplicate ids wins.
  for (const auto& [id, isDate] : formats) custom.emplace(id, isDate);
  std::vector<bool> table;
  table.reserve(styleFormatIds.size());
  for (int id : styleFormatIds) {
    auto it = custom.find(id);
    table.push_back(it != custom.end() ? it->second : isBuiltinDateFormat(id));
  }
  return table;
}

CellValue styledNumber(double v, bool dateStyle, bool date1904) {
  // The range is tested on the stored number, before the shift: 0 in a 1904 book becomes 1462.
  if (dateStyle && isDateSerial(v)) return CellValue::ofDate(date1904 ? v + kDate1904Offset : v);
  return CellValue::ofNumber(v);
}

}  // namespace tarvelin
