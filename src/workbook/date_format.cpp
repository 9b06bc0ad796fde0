// Date classification of number formats, shared by every workbook reader.
#include "workbook/date_format.h"

#include <cctype>
#include <string>

namespace tarvelin {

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
      ++i;
    } else if (c == '[') {
      size_t close = code.find(']', i + 1);
      if (close == std::string_view::npos) return false;
      std::string inner;
      for (char x : code.substr(i + 1, close - i - 1))
        inner.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(x))));
      if (!inner.empty() && inner.find_first_not_of(inner[0]) == std::string::npos &&
          (inner[0] == 'h' || inner[0] == 'm' || inner[0] == 's'))
        return true;
      i = close;
    } else if (c == ';') {
      return false;
    } else {
      char l = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (l == 'd' || l == 'm' || l == 'y' || l == 'h' || l == 's') {
        // "General" holds an "e" and an "l" only; "gen" words are skipped as a whole.
        return true;
      }
      if (l == 'g' && code.substr(i).size() >= 7) {
        std::string word;
        for (char x : code.substr(i, 7))
          word.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(x))));
        if (word == "general") i += 6;
      }
    }
  }
  return false;
}

}  // namespace tarvelin
