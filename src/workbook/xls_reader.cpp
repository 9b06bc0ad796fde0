// Reader of BIFF8 workbooks (.xls, Excel 97-2003) in an OLE2 compound file opened with libgsf: the records
// of the workbook globals (sheets, active sheet, date system, formats, shared strings) and the cell records
// of the active sheet, with cached formula results. Older BIFF versions and encrypted books are refused.
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-utils.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string_view>
#include <vector>

#include "common/ascii_case.h"
#include "common/read_only_file.h"
#include "common/utf.h"
#include "workbook/binary_values.h"
#include "workbook/date_format.h"
#include "workbook/read_poll.h"
#include "workbook/reader_failure.h"
#include "workbook/readers.h"
#include "workbook/stored_cell.h"

namespace tarvelin {

namespace {

enum Record : uint16_t {
  kBof = 0x0809,
  kEof = 0x000A,
  kFilePass = 0x002F,
  kWindow1 = 0x003D,
  kBoundSheet = 0x0085,
  kDateMode = 0x0022,
  kFormat = 0x041E,
  kXf = 0x00E0,
  kSst = 0x00FC,
  kContinue = 0x003C,
  kNumber = 0x0203,
  kRk = 0x027E,
  kMulRk = 0x00BD,
  kLabelSst = 0x00FD,
  kLabel = 0x0204,
  kRString = 0x00D6,
  kBoolErr = 0x0205,
  kFormula = 0x0006,
  kString = 0x0207,
};

struct Damaged {};

// The data of a record followed by its CONTINUE records, read as one sequence. Character data that crosses
// into a CONTINUE record starts there with a new option byte (compressed or UTF-16), as BIFF8 writes it.
class Chunks {
 public:
  void add(std::string_view part) { parts_.push_back(part); }
  bool atEnd() {
    while (part_ < parts_.size() && off_ == parts_[part_].size()) {
      ++part_;
      off_ = 0;
    }
    return part_ >= parts_.size();
  }
  uint8_t byte() {
    if (atEnd()) throw Damaged();
    return static_cast<uint8_t>(parts_[part_][off_++]);
  }
  uint16_t u16() {
    uint16_t lo = byte();
    return static_cast<uint16_t>(lo | (byte() << 8));
  }
  uint32_t u32() {
    uint32_t lo = u16();
    return lo | (static_cast<uint32_t>(u16()) << 16);
  }
  void skip(uint64_t n) {
    while (n > 0) {
      if (atEnd()) throw Damaged();
      size_t step = static_cast<size_t>(std::min<uint64_t>(n, parts_[part_].size() - off_));
      off_ += step;
      n -= step;
    }
  }
  // An XLUnicodeString body after its character count: option byte, optional run and extension sizes,
  // the characters, then the runs and the extension, which are skipped.
  std::string unicodeString(uint32_t count, bool rich) {
    uint8_t options = byte();
    uint16_t runs = (rich && (options & 0x08)) ? u16() : 0;
    uint32_t extension = (rich && (options & 0x04)) ? u32() : 0;
    std::string out;
    Utf16Decoder decoder(out);
    bool wide = options & 0x01;
    for (uint32_t i = 0; i < count; ++i) {
      if (off_ == currentSize() && part_ + 1 < parts_.size()) {
        ++part_;
        off_ = 0;
        wide = byte() & 0x01;
      }
      decoder.unit(wide ? u16() : byte());
    }
    decoder.flush();
    skip(uint64_t{runs} * 4);
    skip(extension);
    return out;
  }

 private:
  size_t currentSize() const { return part_ < parts_.size() ? parts_[part_].size() : 0; }
  std::vector<std::string_view> parts_;
  size_t part_ = 0;
  size_t off_ = 0;
};

// Walks the records of a stream from a given offset.
class Records {
 public:
  Records(std::string_view stream, size_t pos, ReadPoll& poll) : s_(stream), pos_(pos), poll_(poll) {}
  // Moves to the next record; false at the end of the stream. A record cut short is damage.
  bool next() {
    if (pos_ >= s_.size()) return false;
    if (s_.size() - pos_ < 4) throw Damaged();
    type_ = le16(bytes(pos_));
    size_t len = le16(bytes(pos_ + 2));
    if (s_.size() - pos_ - 4 < len) throw Damaged();
    data_ = s_.substr(pos_ + 4, len);
    pos_ += 4 + len;
    poll_.work(4 + len);
    return true;
  }
  uint16_t type() const { return type_; }
  std::string_view data() const { return data_; }
  const unsigned char* p() const { return reinterpret_cast<const unsigned char*>(data_.data()); }
  size_t size() const { return data_.size(); }
  // This record and the CONTINUE records after it; leaves the walk on the last of them.
  Chunks withContinues() {
    Chunks chunks;
    chunks.add(data_);
    while (pos_ + 4 <= s_.size() && le16(bytes(pos_)) == kContinue) {
      next();
      chunks.add(data_);
    }
    return chunks;
  }

 private:
  const unsigned char* bytes(size_t at) const {
    return reinterpret_cast<const unsigned char*>(s_.data() + at);
  }
  std::string_view s_;
  size_t pos_;
  ReadPoll& poll_;
  uint16_t type_ = 0;
  std::string_view data_;
};

struct SheetInfo {
  uint32_t offset;
  uint8_t kind;  // 0 worksheet, 1 macro sheet, 2 chart, 6 VBA module
};

struct Globals {
  std::vector<SheetInfo> sheets;
  int activeTab = 0;
  bool date1904 = false;
  std::vector<std::pair<int, bool>> formatIsDate;  // FORMAT records: id -> shows a date
  std::vector<int> xfFormats;                      // XF records in order: their format id
  TextTable shared;
};

Globals readGlobals(std::string_view stream, ReadPoll& poll) {
  Globals g;
  Records r(stream, 0, poll);
  if (!r.next() || (r.type() != kBof && r.type() != 0x0409 && r.type() != 0x0209 && r.type() != 0x0009))
    throw Damaged();
  if (r.type() != kBof || r.size() < 4 || le16(r.p()) != 0x0600)
    throw ReadError{ReadError::Kind::kOldFormat, {}};
  bool seenWindow = false;
  while (r.next()) {
    switch (r.type()) {
      case kEof:
        return g;
      case kFilePass:
        throw ReadError{ReadError::Kind::kEncrypted, {}};
      case kWindow1:
        if (!seenWindow && r.size() >= 12) g.activeTab = le16(r.p() + 10);
        seenWindow = true;
        break;
      case kBoundSheet:
        if (r.size() < 6) throw Damaged();
        g.sheets.push_back({le32(r.p()), r.p()[5]});
        break;
      case kDateMode:
        if (r.size() >= 2) g.date1904 = le16(r.p()) != 0;
        break;
      case kFormat: {
        Chunks c = r.withContinues();
        uint16_t id = c.u16();
        uint16_t count = c.u16();
        g.formatIsDate.emplace_back(id, isDateFormatCode(c.unicodeString(count, false)));
        break;
      }
      case kXf:
        if (r.size() < 4) throw Damaged();
        g.xfFormats.push_back(le16(r.p() + 2));
        break;
      case kSst: {
        Chunks c = r.withContinues();
        c.u32();
        uint32_t unique = c.u32();
        for (uint32_t i = 0; i < unique && !c.atEnd(); ++i) {
          uint16_t count = c.u16();
          g.shared.add(c.unicodeString(count, true));
        }
        break;
      }
      default:
        break;
    }
  }
  return g;  // a globals substream without EOF: take what it declared
}

class XlsWorkbook : public Workbook {
 public:
  XlsWorkbook(TextTable shared, std::vector<StoredCell> cells, TextTable texts)
      : shared_(std::move(shared)), cells_(std::move(cells)), texts_(std::move(texts)) {}

  CellValue cell(int row, int column) const override {
    if (row < 0 || column < 0 || row > 0xFFFF || column > 0xFFFF) return CellValue::empty();
    uint32_t key = static_cast<uint32_t>(row) << 16 | static_cast<uint32_t>(column);
    auto c = std::lower_bound(cells_.begin(), cells_.end(), key,
                              [](const StoredCell& a, uint32_t k) { return a.position < k; });
    if (c == cells_.end() || c->position != key) return CellValue::empty();
    return storedValue(*c, texts_, shared_);
  }

 private:
  TextTable shared_;
  std::vector<StoredCell> cells_;
  TextTable texts_;
};

class SheetReader {
 public:
  explicit SheetReader(const Globals& g) : g_(g), dateXf_(dateStyleTable(g.formatIsDate, g.xfFormats)) {}

  // The cells of the sheet whose BOF record is at `offset`; the workbook takes the shared strings over once
  // the sheet is read.
  std::unique_ptr<Workbook> read(std::string_view stream, uint32_t offset, TextTable& shared,
                                 ReadPoll& poll) {
    if (offset >= stream.size()) throw Damaged();
    Records r(stream, offset, poll);
    if (!r.next() || r.type() != kBof || r.size() < 4) throw Damaged();
    if (le16(r.p() + 2) == 0x0020) throw ReadError{ReadError::Kind::kNoCells, {}};
    int depth = 1;
    bool pendingString = false;
    while (depth > 0 && r.next()) {
      uint16_t type = r.type();
      if (type == kBof) {
        ++depth;
        continue;
      }
      if (type == kEof) {
        --depth;
        continue;
      }
      if (depth != 1) continue;
      if (pendingString && type == kString) {
        pendingString = false;
        Chunks c = r.withContinues();
        uint16_t count = c.u16();
        storeText(pendingKey_, c.unicodeString(count, false));
        continue;
      }
      readCell(r, pendingString);
    }
    std::stable_sort(cells_.begin(), cells_.end(),
                     [](const StoredCell& a, const StoredCell& b) { return a.position < b.position; });
    // A cell written twice keeps its last value.
    std::vector<StoredCell> unique;
    unique.reserve(cells_.size());
    for (const auto& c : cells_) {
      if (!unique.empty() && unique.back().position == c.position)
        unique.back() = c;
      else
        unique.push_back(c);
    }
    return std::make_unique<XlsWorkbook>(std::move(shared), std::move(unique), std::move(texts_));
  }

 private:
  static uint32_t keyOf(const unsigned char* p) { return static_cast<uint32_t>(le16(p)) << 16 | le16(p + 2); }

  // A number record holding infinity or NaN (which the application never writes) is damage, as in the other
  // formats.
  void storeNumber(uint32_t key, uint16_t xf, double v) {
    if (!std::isfinite(v)) throw Damaged();
    CellValue value = styledNumber(v, xf < dateXf_.size() && dateXf_[xf], g_.date1904);
    cells_.push_back({key, value.type, value.number, 0});
  }
  void storeText(uint32_t key, std::string text) {
    if (text.empty()) return;  // an empty text is an empty cell
    cells_.push_back({key, CellValue::Type::kText, 0, texts_.add(text)});
  }
  void storeError(uint32_t key, uint8_t code) {
    cells_.push_back({key, CellValue::Type::kError, 0, texts_.add(errorText(code))});
  }

  void readCell(Records& r, bool& pendingString) {
    const unsigned char* p = r.p();
    size_t n = r.size();
    switch (r.type()) {
      case kNumber:
        if (n < 14) throw Damaged();
        storeNumber(keyOf(p), le16(p + 4), leDouble(p + 6));
        break;
      case kRk:
        if (n < 10) throw Damaged();
        storeNumber(keyOf(p), le16(p + 4), rkValue(le32(p + 6)));
        break;
      case kMulRk: {
        if (n < 6) throw Damaged();
        uint32_t row = le16(p), first = le16(p + 2);
        size_t count = (n - 6) / 6;
        for (size_t i = 0; i < count && first + i <= 0xFFFF; ++i)
          storeNumber(row << 16 | static_cast<uint32_t>(first + i), le16(p + 4 + i * 6),
                      rkValue(le32(p + 6 + i * 6)));
        break;
      }
      case kLabelSst: {
        if (n < 10) throw Damaged();
        uint32_t index = le32(p + 6);
        if (index >= g_.shared.size()) throw Damaged();
        if (!g_.shared.at(index).empty())
          cells_.push_back({keyOf(p), CellValue::Type::kText, 0, index | StoredCell::kShared});
        break;
      }
      case kLabel:
      case kRString: {
        if (n < 8) throw Damaged();
        Chunks c;
        c.add(r.data().substr(6));
        uint16_t count = c.u16();
        storeText(keyOf(p), count ? c.unicodeString(count, false) : std::string());
        break;
      }
      case kBoolErr:
        if (n < 8) throw Damaged();
        if (p[7])
          storeError(keyOf(p), p[6]);
        else
          cells_.push_back({keyOf(p), CellValue::Type::kBool, p[6] ? 1.0 : 0.0, 0});
        break;
      case kFormula:
        if (n < 20) throw Damaged();
        if (le16(p + 12) != 0xFFFF) {
          storeNumber(keyOf(p), le16(p + 4), leDouble(p + 6));
        } else if (p[6] == 0) {
          pendingString = true;  // the text follows in a STRING record
          pendingKey_ = keyOf(p);
        } else if (p[6] == 1) {
          cells_.push_back({keyOf(p), CellValue::Type::kBool, p[8] ? 1.0 : 0.0, 0});
        } else if (p[6] == 2) {
          storeError(keyOf(p), p[8]);
        }
        break;  // type 3: the empty text, an empty cell
      default:
        break;
    }
  }

  const Globals& g_;
  std::vector<bool> dateXf_;
  std::vector<StoredCell> cells_;
  TextTable texts_;
  uint32_t pendingKey_ = 0;
};

// libgsf reports damaged containers through GLib's log as well as through its errors; the error is enough.
void ignoreLog(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

void initGsf() {
  static std::once_flag once;
  std::call_once(once, [] {
    gsf_init();
    for (const char* domain : {"libgsf", "libgsf:msole"})
      g_log_set_handler(
          domain, static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
          ignoreLog, nullptr);
  });
}

struct GObjectRef {
  gpointer object = nullptr;
  ~GObjectRef() {
    if (object) g_object_unref(object);
  }
};

GsfInput* childNamed(GsfInfile* dir, const char* name) {
  int count = gsf_infile_num_children(dir);
  for (int i = 0; i < count; ++i)
    if (const char* child = gsf_infile_name_by_index(dir, i); child && equalsNoCase(child, name))
      return gsf_infile_child_by_index(dir, i);
  return nullptr;
}

// The Workbook stream of the compound file whose bytes are `file`.
std::string workbookStream(const std::string& file) {
  const auto* bytes = reinterpret_cast<const guint8*>(file.data());
  initGsf();

  GError* error = nullptr;
  GObjectRef input{gsf_input_memory_new(bytes, static_cast<gsf_off_t>(file.size()), FALSE)};
  if (!input.object) throw ReadError{ReadError::Kind::kDamaged, {}};
  GObjectRef ole{gsf_infile_msole_new(GSF_INPUT(input.object), &error)};
  if (error) g_error_free(error);
  if (!ole.object) throw ReadError{ReadError::Kind::kNotWorkbook, {}};
  GsfInfile* dir = GSF_INFILE(ole.object);

  GObjectRef stream{childNamed(dir, "Workbook")};
  if (!stream.object) {
    GObjectRef older{childNamed(dir, "Book")};
    if (older.object) throw ReadError{ReadError::Kind::kOldFormat, {}};
    GObjectRef encrypted{childNamed(dir, "EncryptedPackage")};
    if (encrypted.object) throw ReadError{ReadError::Kind::kEncrypted, {}};
    throw ReadError{ReadError::Kind::kNoWorkbookPart, {}};
  }
  GsfInput* in = GSF_INPUT(stream.object);
  gsf_off_t size = gsf_input_size(in);
  // The stream is made of the file's own sectors, so it cannot be longer than the file.
  if (size <= 0 || static_cast<uint64_t>(size) > file.size()) throw ReadError{ReadError::Kind::kDamaged, {}};
  std::string data(static_cast<size_t>(size), '\0');
  constexpr size_t kChunk = 1 << 16;
  for (size_t done = 0; done < data.size();) {
    size_t step = std::min(kChunk, data.size() - done);
    if (!gsf_input_read(in, step, reinterpret_cast<guint8*>(&data[done])))
      throw ReadError{ReadError::Kind::kDamaged, {}};
    done += step;
  }

  return data;
}

}  // namespace

std::unique_ptr<Workbook> openXlsWorkbook(const ReadOnlyFile& input, const std::atomic<bool>* cancel) {
  ReadPoll poll(cancel);
  if (input.size() == 0) throw ReadError{ReadError::Kind::kEmpty, {}};
  const ReadError readError{ReadError::Kind::kReadError, {}};
  std::string file = readOrFail<Damaged>(readError, [&] { return std::string(input.size(), '\0'); });
  for (size_t done = 0; done < file.size();) {
    size_t step = std::min(ReadPoll::kPollBytes, file.size() - done);
    if (!input.readAt(done, file.data() + done, step)) throw readError;
    done += step;
    poll.work(step);
  }
  std::string data = workbookStream(file);
  file = std::string();

  return readOrFail<Damaged>(ReadError{ReadError::Kind::kDamaged, {}}, [&]() -> std::unique_ptr<Workbook> {
    Globals globals = readGlobals(data, poll);
    if (globals.sheets.empty()) throw ReadError{ReadError::Kind::kNoSheets, {}};
    size_t active = static_cast<size_t>(globals.activeTab) < globals.sheets.size() ? globals.activeTab : 0;
    const SheetInfo& sheet = globals.sheets[active];
    if (sheet.kind == 2 || sheet.kind == 6) throw ReadError{ReadError::Kind::kNoCells, {}};
    SheetReader reader(globals);
    return reader.read(data, sheet.offset, globals.shared, poll);
  });
}

}  // namespace tarvelin
