// Reader of .csv tables by the spreadsheet application's built-in (en-US) rules: comma-separated fields,
// quoted fields with "" escapes and line breaks inside, numbers with ".", TRUE/FALSE, m/d/yyyy and
// yyyy-mm-dd dates. Rows are parsed on demand, so reading stops where the table ends.
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include "common/read_only_file.h"
#include "workbook/csv_cells.h"
#include "workbook/readers.h"

namespace tarvelin {

namespace {

bool allDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

int toInt(std::string_view s) {
  int v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}

// Days from 1899-12-30, the spreadsheet's day 0, to the given date (valid Gregorian dates only).
std::optional<double> serialOf(int year, int month, int day) {
  if (year < 1900 || year > 9999 || month < 1 || month > 12 || day < 1) return std::nullopt;
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  int last = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
  if (day > last) return std::nullopt;
  // Days since 1970-01-01 (civil-from-days inverse), then shifted to the spreadsheet's epoch.
  int y = year - (month <= 2 ? 1 : 0);
  int era = (y >= 0 ? y : y - 399) / 400;
  int yoe = y - era * 400;
  int mp = (month + 9) % 12;
  int doy = (153 * mp + 2) / 5 + day - 1;
  int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  long days = static_cast<long>(era) * 146097 + doe - 719468;
  return static_cast<double>(days + 25569);
}

std::vector<std::string_view> split(std::string_view s, char c) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == c) {
      parts.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

std::optional<double> dateOf(std::string_view s) {
  auto slash = split(s, '/');
  if (slash.size() == 2 || slash.size() == 3) {
    for (auto p : slash)
      if (!allDigits(p) || p.size() > 4) return std::nullopt;
    int month = toInt(slash[0]);
    int day = toInt(slash[1]);
    int year = 2000;  // a date without year lies in the current year; any year tells it is a date
    if (slash.size() == 3) {
      year = toInt(slash[2]);
      if (slash[2].size() <= 2) year += year < 30 ? 2000 : 1900;
    }
    return serialOf(year, month, day);
  }
  auto dash = split(s, '-');
  if (dash.size() == 3 && dash[0].size() == 4) {
    for (auto p : dash)
      if (!allDigits(p) || p.size() > 4) return std::nullopt;
    return serialOf(toInt(dash[0]), toInt(dash[1]), toInt(dash[2]));
  }
  return std::nullopt;
}

std::optional<double> numberOf(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  if (s.empty()) return std::nullopt;
  bool negative = false;
  if (s.front() == '+' || s.front() == '-') {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // Digits with at most one ".", then an optional exponent; nothing else. Before the "." a "," may group the
  // digits in threes, as the application's en-US rules read "1,000" (a quoted field): 1000, not 1.
  auto isDigit = [&s](size_t at) { return at < s.size() && std::isdigit(static_cast<unsigned char>(s[at])); };
  std::string plain;
  size_t i = 0;
  bool digits = false;
  bool point = false;
  while (i < s.size()) {
    if (isDigit(i)) {
      digits = true;
    } else if (s[i] == '.' && !point) {
      point = true;
    } else if (s[i] == ',' && !point && isDigit(i - 1) && isDigit(i + 1) && isDigit(i + 2) &&
               isDigit(i + 3) && !isDigit(i + 4)) {
      ++i;
      continue;
    } else {
      break;
    }
    plain.push_back(s[i++]);
  }
  if (!digits) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    if (j == s.size()) return std::nullopt;
    for (size_t k = j; k < s.size(); ++k)
      if (!std::isdigit(static_cast<unsigned char>(s[k]))) return std::nullopt;
    plain.append(s.substr(i));
    i = s.size();
  }
  if (i != s.size()) return std::nullopt;
  double value = 0;
  auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
  if (ec != std::errc() || end != plain.data() + plain.size() || !std::isfinite(value)) return std::nullopt;
  return negative ? -value : value;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != b[i]) return false;
  return true;
}

class CsvWorkbook : public Workbook {
 public:
  explicit CsvWorkbook(std::string content) : content_(std::move(content)) {
    if (content_.compare(0, 3, "\xEF\xBB\xBF") == 0) pos_ = 3;
  }

  CellValue cell(int row, int column) const override {
    if (row < 0 || column < 0) return CellValue::empty();
    while (static_cast<int>(rows_.size()) <= row && pos_ < content_.size()) rows_.push_back(parseRow());
    if (row >= static_cast<int>(rows_.size())) return CellValue::empty();
    const auto& fields = rows_[row];
    if (column >= static_cast<int>(fields.size())) return CellValue::empty();
    return csvCellValue(fields[column]);
  }
  double shareBefore(int) const override {
    return content_.empty() ? 1 : static_cast<double>(pos_) / static_cast<double>(content_.size());
  }

 private:
  // Parses one record from pos_: fields up to an unquoted CR, LF or CRLF.
  std::vector<std::string> parseRow() const {
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false;
    const size_t size = content_.size();
    while (pos_ < size) {
      char c = content_[pos_];
      if (quoted) {
        if (c == '"') {
          if (pos_ + 1 < size && content_[pos_ + 1] == '"') {
            field.push_back('"');
            pos_ += 2;
            continue;
          }
          quoted = false;
          ++pos_;
          continue;
        }
        field.push_back(c);
        ++pos_;
        continue;
      }
      if (c == '"' && field.empty()) {
        quoted = true;
        ++pos_;
        continue;
      }
      if (c == ',') {
        fields.push_back(std::move(field));
        field.clear();
        ++pos_;
        continue;
      }
      if (c == '\r' || c == '\n') {
        ++pos_;
        if (c == '\r' && pos_ < size && content_[pos_] == '\n') ++pos_;
        fields.push_back(std::move(field));
        return fields;
      }
      field.push_back(c);
      ++pos_;
    }
    fields.push_back(std::move(field));
    return fields;
  }

  std::string content_;
  mutable size_t pos_ = 0;
  mutable std::vector<std::vector<std::string>> rows_;
};

}  // namespace

CellValue csvCellValue(const std::string& field) {
  if (field.empty()) return CellValue::empty();
  if (auto number = numberOf(field)) return CellValue::ofNumber(*number);
  if (equalsNoCase(field, "TRUE")) return CellValue::ofBool(true);
  if (equalsNoCase(field, "FALSE")) return CellValue::ofBool(false);
  std::string_view trimmed = field;
  while (!trimmed.empty() && trimmed.front() == ' ') trimmed.remove_prefix(1);
  while (!trimmed.empty() && trimmed.back() == ' ') trimmed.remove_suffix(1);
  if (auto serial = dateOf(trimmed)) return CellValue::ofDate(*serial);
  return CellValue::ofText(field);
}

std::unique_ptr<Workbook> openCsvWorkbook(const std::string& path) {
  ReadOnlyFile file(path);
  if (!file.isOpen()) throwFileFailure(path, file.reason());
  std::string content;
  if (!file.readAll(content)) throwFileFailure(path, "ошибка чтения");
  return std::make_unique<CsvWorkbook>(std::move(content));
}

}  // namespace tarvelin
