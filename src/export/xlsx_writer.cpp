// The .xlsx package: a zip of deflated XML parts (zlib), written front to back, each entry's header
// completed once its sizes are known; ZIP64 records where offsets pass 4 GiB.
#include "export/xlsx_writer.h"

#include <zlib.h>

#include <cmath>
#include <vector>

#include "common/file_writer.h"
#include "common/number_text.h"

namespace tarvelin {

namespace {

// Fast deflate: tables run to hundreds of megabytes of XML, which compress well at any level.
constexpr int kDeflateLevel = 1;
// The largest 32-bit value, which in a zip field means that the real number stands in a ZIP64
// record. The comparisons therefore use >=, as the value itself cannot be stored plainly.
constexpr uint32_t k32 = 0xFFFFFFFFu;
// Every entry dated 1980-01-01 00:00 (MS-DOS form): the file's content does not depend on the clock.
constexpr uint16_t kDosTime = 0, kDosDate = (1 << 5) | 1;
// Bit 11 of an entry's flags marks its name as UTF-8.
constexpr uint16_t kUtf8Names = 1 << 11;

const char kXmlHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const char kMainNs[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char kRelNs[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Zip numbers are little-endian, so the low byte goes first whatever the machine: 0x04034b50 comes
// out as 50 4b 03 04.
void put16(std::string& out, uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}
void put32(std::string& out, uint32_t v) {
  put16(out, static_cast<uint16_t>(v & 0xFFFF));
  put16(out, static_cast<uint16_t>(v >> 16));
}
void put64(std::string& out, uint64_t v) {
  put32(out, static_cast<uint32_t>(v & k32));
  put32(out, static_cast<uint32_t>(v >> 32));
}

// Escapes the quote as well, so the result fits both element text and a double-quoted attribute
// such as a sheet's name.
std::string escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Spreadsheet letters from a column counted from 0. There is no zero digit, hence the - 1 at each
// step: 25 gives Z; for 26, c runs 27, 1, 0 and gives AA.
std::string columnName(int column) {
  std::string name;
  for (int c = column + 1; c > 0; c = (c - 1) / 26)
    name.insert(name.begin(), static_cast<char>('A' + (c - 1) % 26));
  return name;
}

// Entries deflated one after the other straight into the file.
class ZipWriter {
 public:
  explicit ZipWriter(OutputFile& file) : file_(file) {}
  // An entry left open, for example after an exception, still holds zlib's memory.
  ~ZipWriter() {
    if (open_) deflateEnd(&z_);
  }

  // Writes the local header and starts a new deflate stream. Entries must not overlap: there is
  // one stream, and data() and end() work on the last entry, so end() has to come before the next
  // begin().
  void begin(const std::string& name) {
    // The offset is taken before the header is written, since both the directory and the later
    // patch of the sizes point to the header's start.
    entries_.push_back({name, file_.size(), 0, 0, 0});
    std::string header;
    put32(header, 0x04034b50);
    put16(header, 20);
    put16(header, kUtf8Names);
    put16(header, Z_DEFLATED);
    put16(header, kDosTime);
    put16(header, kDosDate);
    put32(header, 0);  // crc and sizes: filled in by end()
    put32(header, 0);
    put32(header, 0);
    put16(header, static_cast<uint16_t>(name.size()));
    put16(header, 0);
    header += name;
    file_.write(header);
    dataStart_ = file_.size();
    // Null allocator fields make zlib use its own allocation.
    z_ = {};
    // Negative window bits give raw deflate, without the zlib header and checksum that a zip entry
    // must not contain. After one failure ok_ stays false and no later stream is opened.
    ok_ = ok_ && deflateInit2(&z_, kDeflateLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    open_ = ok_;
  }

  void data(std::string_view bytes) {
    if (!open_ || file_.failed()) return;
    Entry& entry = entries_.back();
    // The checksum covers the uncompressed bytes and carries on from the previous call; 0 is its
    // starting value.
    entry.crc = static_cast<uint32_t>(
        crc32(entry.crc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
    entry.size += bytes.size();
    // zlib takes a non-const pointer but does not write to the input. pump() uses up all of it, so
    // `bytes` need not outlive the call.
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z_.avail_in = static_cast<uInt>(bytes.size());
    pump(Z_NO_FLUSH);
  }

  void end() {
    if (!open_) return;
    pump(Z_FINISH);
    deflateEnd(&z_);
    open_ = false;
    Entry& entry = entries_.back();
    // Measured by how far the file has grown, so nothing else may write to it while an entry is
    // open.
    entry.compressed = file_.size() - dataStart_;
    // One sheet holds at most 1 048 576 lines, far below 4 GiB of XML; a larger entry would need ZIP64 sizes.
    if (entry.size >= k32 || entry.compressed >= k32) ok_ = false;
    std::string sizes;
    put32(sizes, entry.crc);
    put32(sizes, static_cast<uint32_t>(entry.compressed));
    put32(sizes, static_cast<uint32_t>(entry.size));
    // The checksum and sizes start 14 bytes into the local header, after the signature (4) and
    // five 16-bit fields (10). Writing them in place avoids having to know them in begin().
    file_.writeAt(entry.offset + 14, sizes.data(), sizes.size());
  }

  // Writes the central directory, one record per entry, and the end records that locate it. Must
  // follow the end() of the last entry; returns false without writing them if a stream or the file
  // has failed.
  bool finish() {
    if (!ok_ || file_.failed()) return false;
    const uint64_t directory = file_.size();
    for (const Entry& e : entries_) {
      // An entry starting at or beyond the 32-bit limit has its offset field set to k32 and the
      // real one in a 12-byte extra field: tag 2, length 2, offset 8. Such a record asks for
      // version 4.5, written as 45. The sizes stay in their plain fields, as end() rejects larger
      // ones.
      const bool far = e.offset >= k32;
      std::string record;
      put32(record, 0x02014b50);
      put16(record, far ? 45 : 20);
      put16(record, far ? 45 : 20);
      put16(record, kUtf8Names);
      put16(record, Z_DEFLATED);
      put16(record, kDosTime);
      put16(record, kDosDate);
      put32(record, e.crc);
      put32(record, static_cast<uint32_t>(e.compressed));
      put32(record, static_cast<uint32_t>(e.size));
      put16(record, static_cast<uint16_t>(e.name.size()));
      put16(record, far ? 12 : 0);
      put16(record, 0);  // comment
      put16(record, 0);  // disk
      put16(record, 0);  // internal attributes
      put32(record, 0);  // external attributes
      put32(record, far ? k32 : static_cast<uint32_t>(e.offset));
      record += e.name;
      if (far) {
        put16(record, 1);
        put16(record, 8);
        put64(record, e.offset);
      }
      file_.write(record);
    }
    const uint64_t directorySize = file_.size() - directory;
    const uint64_t count = entries_.size();
    std::string tail;
    // Reaching the limit in any of the three is enough; the plain end record then holds the
    // all-ones markers in each of these fields.
    const bool zip64 = directory >= k32 || directorySize >= k32 || count >= 0xFFFF;
    if (zip64) {
      // The tail is still in memory, so the file's size is the position where the ZIP64 record
      // will start; the locator below needs it.
      const uint64_t record = file_.size();
      put32(tail, 0x06064b50);
      // Length of the rest of this record, without the signature and this field: 2 + 2 + 4 + 4 and
      // four times 8.
      put64(tail, 44);
      put16(tail, 45);
      put16(tail, 45);
      put32(tail, 0);
      put32(tail, 0);
      put64(tail, count);
      put64(tail, count);
      put64(tail, directorySize);
      put64(tail, directory);
      put32(tail, 0x07064b50);
      put32(tail, 0);
      put64(tail, record);
      put32(tail, 1);
    }
    put32(tail, 0x06054b50);
    put16(tail, 0);
    put16(tail, 0);
    put16(tail, zip64 ? 0xFFFF : static_cast<uint16_t>(count));
    put16(tail, zip64 ? 0xFFFF : static_cast<uint16_t>(count));
    put32(tail, zip64 ? k32 : static_cast<uint32_t>(directorySize));
    put32(tail, zip64 ? k32 : static_cast<uint32_t>(directory));
    put16(tail, 0);
    file_.write(tail);
    return !file_.failed();
  }

 private:
  // Kept for each entry until finish(), because the directory repeats what the local headers say.
  struct Entry {
    std::string name;
    uint64_t offset;
    uint32_t crc;
    uint64_t compressed, size;
  };

  // Runs deflate until it leaves room in the chunk, which means that it has no more output
  // waiting. When finishing it also goes on until zlib reports the end of the stream. A failed
  // write ends the loop, and file_ remembers it.
  void pump(int flush) {
    unsigned char chunk[1 << 16];
    int status = Z_OK;
    do {
      z_.next_out = chunk;
      z_.avail_out = sizeof chunk;
      status = deflate(&z_, flush);
      if (status == Z_STREAM_ERROR) {
        ok_ = false;
        return;
      }
      if (!file_.write(chunk, sizeof chunk - z_.avail_out)) return;
    } while (z_.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
  }

  OutputFile& file_;
  std::vector<Entry> entries_;
  z_stream z_{};
  // True while z_ holds a live stream; it guards against ending that stream twice.
  bool open_ = false;
  bool ok_ = true;
  uint64_t dataStart_ = 0;
};

}  // namespace

// The position in the current sheet and the XML not yet compressed. `line` counts from 1 once
// newLine has run, `column` from 0.
struct XlsxWriter::State {
  explicit State(OutputFile& f) : file(f), zip(f) {}
  OutputFile& file;
  ZipWriter zip;
  std::vector<std::string> sheets;
  std::string xml;  // the sheet's XML not yet handed to the zip
  int64_t line = 0;
  int column = 0;
  // Set once the row element has been written. The first cell opens it, so a line without cells
  // leaves no element.
  bool lineOpen = false;

  // Collects at least 64 KiB before compressing, unless `always` is set, so that memory stays
  // small however long the sheet is.
  void flushXml(bool always) {
    if (always || xml.size() >= (1 << 16)) {
      zip.data(xml);
      xml.clear();
    }
  }
  void closeLine() {
    if (lineOpen) xml += "</row>";
    lineOpen = false;
  }
  // Closes the sheet's XML and its zip entry. Before the first sheet there is nothing to close.
  void endSheet() {
    if (sheets.empty()) return;
    closeLine();
    xml +=
        "</sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
        "footer=\"0.3\"/></worksheet>";
    flushXml(true);
    zip.end();
  }
  // Opens the cell at the current column; `type` is its t attribute or null for a number.
  void openCell(const char* type) {
    if (!lineOpen) {
      xml += "<row r=\"" + std::to_string(line) + "\">";
      lineOpen = true;
    }
    // Each cell names its own position, which is why a skipped cell needs no element, just a step
    // of `column`.
    xml += "<c r=\"" + columnName(column++) + std::to_string(line) + '"';
    if (type) xml += std::string(" t=\"") + type + '"';
    xml += '>';
  }
  // Writes a whole entry at once; the last sheet must have been ended before.
  void part(const std::string& name, const std::string& content) {
    zip.begin(name);
    zip.data(content);
    zip.end();
  }
};

XlsxWriter::XlsxWriter(OutputFile& file) : state_(std::make_unique<State>(file)) {}
// Defined here because State is complete only in this file.
XlsxWriter::~XlsxWriter() = default;

// Ends the previous sheet, which cannot be added to afterwards. newLine must come before the first
// cell, since `line` starts at 0 and rows count from 1.
void XlsxWriter::addSheet(const std::string& name) {
  State& s = *state_;
  s.endSheet();
  s.sheets.push_back(name);
  s.line = 0;
  s.zip.begin("xl/worksheets/sheet" + std::to_string(s.sheets.size()) + ".xml");
  s.xml =
      std::string(kXmlHead) + "<worksheet xmlns=\"" + kMainNs + "\" xmlns:r=\"" + kRelNs + "\"><sheetData>";
}

void XlsxWriter::newLine() {
  State& s = *state_;
  s.closeLine();
  s.flushXml(false);
  ++s.line;
  s.column = 0;
}

void XlsxWriter::number(double value) {
  State& s = *state_;
  // The file format has no number for infinity or NaN: the cell stays empty and the next one keeps
  // its column.
  if (!std::isfinite(value)) {
    ++s.column;
    return;
  }
  s.openCell(nullptr);
  s.xml += "<v>" + roundTripText(value) + "</v></c>";
}

void XlsxWriter::text(std::string_view value) {
  State& s = *state_;
  // Inline strings keep the text in the sheet itself, so no table of shared strings has to be held
  // until the end.
  s.openCell("inlineStr");
  // Without this attribute a reader may drop the blanks at the ends.
  const bool blanks = !value.empty() && (value.front() == ' ' || value.back() == ' ');
  s.xml += blanks ? "<is><t xml:space=\"preserve\">" : "<is><t>";
  s.xml += escaped(value) + "</t></is></c>";
}

void XlsxWriter::skipCell() {
  ++state_->column;
}

int64_t XlsxWriter::lines() const {
  return state_->line;
}

// Ends the last sheet and writes the parts that depend on the number of sheets. To be called once,
// after the last cell.
bool XlsxWriter::finish() {
  State& s = *state_;
  // A workbook needs at least one sheet.
  if (s.sheets.empty()) addSheet("Sheet1");
  s.endSheet();
  const size_t n = s.sheets.size();
  std::string types =
      std::string(kXmlHead) +
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" "
      "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/xl/workbook.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
      "<Override PartName=\"/xl/styles.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>";
  std::string sheets, relationships;
  // Sheets take rId1 to rIdn and the styles rId(n + 1): with two sheets the styles are rId3. The
  // numbers in the file names must match those given by addSheet.
  for (size_t i = 1; i <= n; ++i) {
    const std::string k = std::to_string(i);
    types +=
        "<Override PartName=\"/xl/worksheets/sheet" + k +
        ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
    sheets +=
        "<sheet name=\"" + escaped(s.sheets[i - 1]) + "\" sheetId=\"" + k + "\" r:id=\"rId" + k + "\"/>";
    relationships += "<Relationship Id=\"rId" + k + "\" Type=\"" + kRelNs +
                     "/worksheet\" Target=\"worksheets/sheet" + k + ".xml\"/>";
  }
  types += "</Types>";
  relationships += "<Relationship Id=\"rId" + std::to_string(n + 1) + "\" Type=\"" + kRelNs +
                   "/styles\" Target=\"styles.xml\"/>";
  const std::string relsHead =
      std::string(kXmlHead) +
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  s.part("xl/workbook.xml", std::string(kXmlHead) + "<workbook xmlns=\"" + kMainNs + "\" xmlns:r=\"" +
                                kRelNs + "\"><bookViews><workbookView/></bookViews><sheets>" + sheets +
                                "</sheets></workbook>");
  s.part("xl/_rels/workbook.xml.rels", relsHead + relationships + "</Relationships>");
  // The least a reader expects, including the two standard fills. Cells name no style, so they use
  // the single format 0.
  s.part(
      "xl/styles.xml",
      std::string(kXmlHead) + "<styleSheet xmlns=\"" + kMainNs +
          "\"><fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family "
          "val=\"2\"/></font></fonts>"
          "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill "
          "patternType=\"gray125\"/></fill></fills><borders "
          "count=\"1\"><border><left/><right/><top/><bottom/>"
          "<diagonal/></border></borders><cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" "
          "fillId=\"0\" borderId=\"0\"/></cellStyleXfs><cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" "
          "fillId=\"0\" borderId=\"0\" xfId=\"0\"/></cellXfs><cellStyles count=\"1\"><cellStyle "
          "name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles></styleSheet>");
  s.part("_rels/.rels", relsHead + "<Relationship Id=\"rId1\" Type=\"" + kRelNs +
                            "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
  // Zip entries may come in any order, as readers find them through the directory.
  s.part("[Content_Types].xml", types);
  return s.zip.finish();
}

}  // namespace tarvelin
