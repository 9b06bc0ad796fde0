// Reader of .csv tables as the spreadsheet application reads them: comma-separated fields by its built-in
// (en-US) rules, or, where the file shows it (csvSeparator), semicolon-separated fields with decimal commas
// as Russian regional settings save them; quoted fields with "" escapes and line breaks inside, TRUE/FALSE,
// m/d/yyyy and yyyy-mm-dd dates. Rows are read from the file on demand, so reading stops where the table
// ends.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "common/ascii_case.h"
#include "common/read_only_file.h"
#include "workbook/calendar.h"
#include "workbook/csv_cells.h"
#include "workbook/read_poll.h"
#include "workbook/reader_failure.h"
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
    return dateSerial(year, month, day);
  }
  auto dash = split(s, '-');
  if (dash.size() == 3 && dash[0].size() == 4) {
    for (auto p : dash)
      if (!allDigits(p) || p.size() > 4) return std::nullopt;
    return dateSerial(toInt(dash[0]), toInt(dash[1]), toInt(dash[2]));
  }
  return std::nullopt;
}

// The decimal separator of the numbers of a file whose fields `separator` separates.
char decimalOf(char separator) {
  return separator == ';' ? ',' : '.';
}

std::optional<double> numberOf(std::string_view s, char separator) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  if (s.empty()) return std::nullopt;
  bool negative = false;
  if (s.front() == '+' || s.front() == '-') {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // Digits with at most one decimal separator, then an optional exponent; nothing else. Before the decimal
  // separator the digits may be grouped in threes, as the application reads "1,000" (a quoted field) by
  // en-US rules, 1000 and not 1, and "1 000" (a blank or a no-break space, U+00A0 or its Windows-1251 byte)
  // by the rules of a semicolon file. The number is copied for the conversion only when it has such groups
  // or a decimal comma.
  const char decimal = decimalOf(separator);
  auto isDigit = [&s](size_t at) { return at < s.size() && std::isdigit(static_cast<unsigned char>(s[at])); };
  // The length of the group separator at `at`: one that follows a digit and precedes exactly three; else 0.
  auto groupAt = [&](size_t at) -> size_t {
    size_t n = 0;
    if (separator != ';')
      n = s[at] == ',' ? 1 : 0;
    else if (s[at] == ' ' || s[at] == '\xA0')
      n = 1;
    else if (s.substr(at, 2) == "\xC2\xA0")
      n = 2;
    if (n == 0 || !isDigit(at - 1)) return 0;
    return isDigit(at + n) && isDigit(at + n + 1) && isDigit(at + n + 2) && !isDigit(at + n + 3) ? n : 0;
  };
  std::string plain;
  bool copying = decimal != '.';
  size_t i = 0;
  bool digits = false;
  bool point = false;
  while (i < s.size()) {
    if (isDigit(i)) {
      digits = true;
      if (copying) plain.push_back(s[i]);
    } else if (s[i] == decimal && !point) {
      point = true;
      if (copying) plain.push_back('.');
    } else if (const size_t group = point ? 0 : groupAt(i); group > 0) {
      if (!copying) plain.assign(s.substr(0, i));
      copying = true;
      i += group;
      continue;
    } else {
      break;
    }
    ++i;
  }
  if (!digits) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    if (j == s.size()) return std::nullopt;
    for (size_t k = j; k < s.size(); ++k)
      if (!std::isdigit(static_cast<unsigned char>(s[k]))) return std::nullopt;
    if (copying) plain.append(s.substr(i));
    i = s.size();
  }
  if (i != s.size()) return std::nullopt;
  const std::string_view text = copying ? std::string_view(plain) : s;
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return negative ? -value : value;
}

// Reads the records of a .csv file from a given offset, through a buffer of its own.
class CsvScanner {
 public:
  static constexpr uint64_t kNoRest = UINT64_MAX;

  CsvScanner(const ReadOnlyFile& file, ReadPoll& poll, uint64_t offset, char separator)
      : file_(file), poll_(poll), filePos_(offset), separator_(separator) {}

  // The next byte without taking it; -1 at the end of the file.
  int peek() {
    if (next_ == bufferEnd_ && !refill()) return -1;
    return static_cast<unsigned char>(buffer_[next_]);
  }
  // The file offset of the next byte.
  uint64_t offset() const { return filePos_ - (bufferEnd_ - next_); }

  // Parses one record (fields, split at the separator, up to an unquoted CR, LF or CRLF). Of its fields from
  // number `keepFrom` on, each is appended to `chars` with its end in `ends`; after field `lastKept` the
  // parse stops. With `stopAtEmpty` the fields after the first empty one kept are scanned, not kept, and the
  // offset of the first of them is returned (else kNoRest).
  uint64_t record(std::string& chars, std::vector<size_t>& ends, size_t keepFrom, size_t lastKept,
                  bool stopAtEmpty) {
    uint64_t rest = kNoRest;
    size_t index = 0;
    size_t length = 0;  // of the current field
    bool quoted = false;
    auto keeping = [&] { return index >= keepFrom && rest == kNoRest; };
    auto add = [&](char c) {
      if (keeping()) chars.push_back(c);
      ++length;
    };
    // Ends the current field (`more` when a separator follows it); false when the parse stops here.
    auto endField = [&](bool more) {
      if (keeping()) {
        ends.push_back(chars.size());
        if (index == lastKept) return false;
        if (stopAtEmpty && length == 0 && more) rest = offset();
      }
      ++index;
      length = 0;
      return true;
    };
    for (int c; (c = peek()) >= 0;) {
      // The plain characters up to the next one that may end the field or the quotes go at once.
      const size_t plain = plainRun(quoted);
      if (plain > 0) {
        if (keeping()) chars.append(buffer_, next_, plain);
        length += plain;
        next_ += plain;
        continue;
      }
      ++next_;
      if (quoted) {
        if (c != '"') {
          add(static_cast<char>(c));
        } else if (peek() == '"') {
          ++next_;
          add('"');
        } else {
          quoted = false;
        }
      } else if (c == '"' && length == 0) {
        quoted = true;
      } else if (c == separator_) {
        if (!endField(true)) return rest;
      } else if (c == '\r' || c == '\n') {
        if (c == '\r' && peek() == '\n') ++next_;
        endField(false);
        return rest;
      } else {
        add(static_cast<char>(c));
      }
    }
    endField(false);
    return rest;
  }

 private:
  static constexpr size_t kChunk = size_t{1} << 20;

  // Characters from the next one in the buffer that stand for themselves: in quotes all but '"', outside
  // them all but the separator, CR and LF, and '"' too at the start of a field (where it opens quotes).
  size_t plainRun(bool quoted) const {
    size_t i = next_;
    if (quoted) {
      while (i < bufferEnd_ && buffer_[i] != '"') ++i;
    } else {
      for (; i < bufferEnd_; ++i) {
        const char c = buffer_[i];
        if (c == separator_ || c == '\r' || c == '\n' || c == '"') break;
      }
    }
    return i - next_;
  }

  bool refill() {
    uint64_t left = file_.size() - filePos_;
    size_t n = static_cast<size_t>(std::min<uint64_t>(left, kChunk));
    if (n == 0) return false;
    buffer_.resize(kChunk);
    if (!file_.readAt(filePos_, buffer_.data(), n)) throw ReadError{ReadError::Kind::kReadError, {}};
    filePos_ += n;
    next_ = 0;
    bufferEnd_ = n;
    poll_.work(n);
    return true;
  }

  const ReadOnlyFile& file_;
  ReadPoll& poll_;
  std::string buffer_;
  size_t next_ = 0, bufferEnd_ = 0;
  uint64_t filePos_;
  char separator_;
};

// The length of the UTF-8 byte order mark at the start of the file, or 0.
uint64_t bomLength(const ReadOnlyFile& file) {
  char bom[3];
  return file.size() >= 3 && file.readAt(0, bom, 3) && std::string_view(bom, 3) == "\xEF\xBB\xBF" ? 3 : 0;
}

// Bytes from the start of a file that decide its separator.
constexpr size_t kSeparatorSample = size_t{64} << 10;

char separatorOf(const ReadOnlyFile& file, uint64_t start) {
  const size_t n = static_cast<size_t>(std::min<uint64_t>(file.size() - start, kSeparatorSample));
  std::string sample(n, '\0');
  if (n > 0 && !file.readAt(start, sample.data(), n)) throw ReadError{ReadError::Kind::kReadError, {}};
  return csvSeparator(sample);
}

// The table read from the file as far as it is asked for. A row keeps its fields up to its first empty one,
// the last that the row reader reads; the rest of its line is only scanned, so that a long line costs no
// memory, and is read again from the file if a cell there is asked for. Fields are kept in one buffer. Rows
// released by the caller are dropped from it now and then, a batch at a time; of them only the file offset
// of every kCheckpointRows-th row stays, from which a released row is found again if it is asked for.
class CsvWorkbook : public Workbook {
 public:
  CsvWorkbook(std::unique_ptr<ReadOnlyFile> file, const std::atomic<bool>* cancel)
      : file_(std::move(file)),
        poll_(cancel),
        start_(bomLength(*file_)),
        separator_(separatorOf(*file_, start_)),
        scanner_(*file_, poll_, start_, separator_) {
    scanner_.peek();  // the first chunk is read at the opening: a set cancel flag stops it there
  }

  CellValue cell(int row, int column) const override {
    if (row < 0 || column < 0) return CellValue::empty();
    const size_t wanted = static_cast<size_t>(row);
    if (wanted < base_) return releasedField(wanted, static_cast<size_t>(column));
    while (base_ + rows_.size() <= wanted && scanner_.peek() >= 0) readRecord();
    if (wanted >= base_ + rows_.size()) return CellValue::empty();
    const size_t at = wanted - base_;
    const Row& r = rows_[at];
    const size_t kept = (at + 1 < rows_.size() ? rows_[at + 1].first : ends_.size()) - r.first;
    if (static_cast<size_t>(column) >= kept) return restField(r, static_cast<size_t>(column) - kept);
    const size_t k = r.first + static_cast<size_t>(column);
    const size_t begin = k == 0 ? 0 : ends_[k - 1];
    return csvCellValue(std::string_view(chars_).substr(begin, ends_[k] - begin), separator_);
  }
  double shareBefore(int) const override {
    // The share of the file read so far: rows are read as they are asked for.
    return file_->size() == 0 ? 1
                              : static_cast<double>(scanner_.offset()) / static_cast<double>(file_->size());
  }
  // Drops the fields of the released rows once they are at least kReleaseRows and at least as many as the
  // rows kept, so that each kept row is moved at most as often as rows are dropped.
  void releaseRowsBefore(int row) const override {
    if (row <= 0 || static_cast<size_t>(row) <= base_) return;
    const size_t drop = std::min(static_cast<size_t>(row) - base_, rows_.size());
    if (drop < kReleaseRows || drop < rows_.size() - drop) return;
    const size_t fields = drop < rows_.size() ? rows_[drop].first : ends_.size();
    const size_t chars = fields == 0 ? 0 : ends_[fields - 1];
    chars_.erase(0, chars);
    ends_.erase(ends_.begin(), ends_.begin() + static_cast<std::ptrdiff_t>(fields));
    for (size_t& end : ends_) end -= chars;
    rows_.erase(rows_.begin(), rows_.begin() + static_cast<std::ptrdiff_t>(drop));
    for (Row& r : rows_) r.first -= fields;
    base_ += drop;
  }

 private:
  // Released rows dropped at once: the buffers stay small and their moves rare.
  static constexpr size_t kReleaseRows = 4096;
  // Rows between two kept file offsets: a released row is found again by scanning at most this many lines.
  static constexpr size_t kCheckpointRows = 1024;

  struct Row {
    size_t first;   // index in ends_ of its first kept field
    uint64_t rest;  // file offset of the fields after the first empty one, or kNoRest
  };

  void readRecord() const {
    if ((base_ + rows_.size()) % kCheckpointRows == 0) checkpoints_.push_back(scanner_.offset());
    const size_t first = ends_.size();
    const uint64_t rest = scanner_.record(chars_, ends_, 0, SIZE_MAX, true);
    rows_.push_back({first, rest});
  }

  // Field `n` of the fields after a row's first empty one.
  CellValue restField(const Row& r, size_t n) const {
    if (r.rest == CsvScanner::kNoRest) return CellValue::empty();
    return fieldAt(r.rest, 0, n);
  }

  // Field `column` of a released row, read again from the last kept offset before it.
  CellValue releasedField(size_t row, size_t column) const {
    const size_t checkpoint = row / kCheckpointRows;
    return fieldAt(checkpoints_[checkpoint], row - checkpoint * kCheckpointRows, column);
  }

  // Field `n` of the record that follows `skip` records from `offset`.
  CellValue fieldAt(uint64_t offset, size_t skip, size_t n) const {
    CsvScanner again(*file_, poll_, offset, separator_);
    std::string chars;
    std::vector<size_t> ends;
    for (; skip > 0; --skip) again.record(chars, ends, SIZE_MAX, SIZE_MAX, false);
    again.record(chars, ends, n, n, false);
    return ends.empty() ? CellValue::empty() : csvCellValue(chars, separator_);
  }

  std::unique_ptr<ReadOnlyFile> file_;
  mutable ReadPoll poll_;
  uint64_t start_;  // after the byte order mark
  char separator_;
  mutable CsvScanner scanner_;
  mutable std::string chars_;
  mutable std::vector<size_t> ends_;           // end of each kept field in chars_
  mutable std::vector<Row> rows_;              // rows from base_ on
  mutable size_t base_ = 0;                    // rows before it are released and dropped
  mutable std::vector<uint64_t> checkpoints_;  // file offset of row k * kCheckpointRows
};

}  // namespace

char csvSeparator(std::string_view start) {
  // Each line tells by what stands outside its quotes. A "," that cannot be a decimal comma (one not between
  // two digits, or a second one between two ";") speaks for "," in a line without ";", and a ";" in a line
  // without such a "," speaks for ";". Lines with both, with decimal commas alone ("4,7" is two cells or one
  // number) or with neither tell nothing.
  bool semicolonLine = false;
  bool commaLine = false;
  bool semicolon = false;
  bool fieldComma = false;
  int commas = 0;  // since the last ";"
  bool quoted = false;
  bool fieldStart = true;
  auto isDigit = [&start](size_t at) {
    return at < start.size() && std::isdigit(static_cast<unsigned char>(start[at]));
  };
  for (size_t i = 0; i <= start.size(); ++i) {
    const char c = i < start.size() ? start[i] : '\n';
    if (quoted) {
      if (c == '"') {
        if (i + 1 < start.size() && start[i + 1] == '"')
          ++i;
        else
          quoted = false;
      }
      continue;
    }
    if (c == '"' && fieldStart) {
      quoted = true;
      fieldStart = false;
      continue;
    }
    fieldStart = c == ',' || c == ';' || c == '\r' || c == '\n';
    if (c == ';') {
      semicolon = true;
      commas = 0;
    } else if (c == ',' && (++commas > 1 || !(i > 0 && isDigit(i - 1) && isDigit(i + 1)))) {
      fieldComma = true;
    } else if (c == '\r' || c == '\n') {
      semicolonLine = semicolonLine || (semicolon && !fieldComma);
      commaLine = commaLine || (fieldComma && !semicolon);
      semicolon = fieldComma = false;
      commas = 0;
    }
  }
  return semicolonLine && !commaLine ? ';' : ',';
}

CellValue csvCellValue(std::string_view field, char separator) {
  if (field.empty()) return CellValue::empty();
  if (auto number = numberOf(field, separator)) return CellValue::ofNumber(*number);
  if (equalsNoCase(field, "TRUE")) return CellValue::ofBool(true);
  if (equalsNoCase(field, "FALSE")) return CellValue::ofBool(false);
  std::string_view trimmed = field;
  while (!trimmed.empty() && trimmed.front() == ' ') trimmed.remove_prefix(1);
  while (!trimmed.empty() && trimmed.back() == ' ') trimmed.remove_suffix(1);
  if (auto serial = dateOf(trimmed)) return CellValue::ofDate(*serial);
  return CellValue::ofText(std::string(field));
}

std::unique_ptr<Workbook> openCsvWorkbook(std::unique_ptr<ReadOnlyFile> file,
                                          const std::atomic<bool>* cancel) {
  return std::make_unique<CsvWorkbook>(std::move(file), cancel);
}

}  // namespace tarvelin
