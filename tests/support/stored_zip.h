// Writes zip packages with stored (uncompressed) or deflated entries, for tests and fuzz targets that need
// packages whose parts they choose byte for byte.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace tarvelin::testing {

using ZipParts = std::vector<std::pair<std::string, std::string>>;  // part name, content

// Raw deflate of a text, as zip entries hold it.
inline std::string rawDeflate(const std::string& text) {
  // Zeroed, so that zlib falls back on its own allocation functions.
  z_stream z{};
  // The negative window size asks for bare deflate data without zlib's header and checksum; the
  // zip entry carries its own CRC.
  deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // The bound depends on the settings above, so it is asked for after deflateInit2. With that much
  // room a single deflate call with Z_FINISH writes the whole stream.
  std::string out(deflateBound(&z, static_cast<uLong>(text.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  // Cuts the buffer from the bound to the bytes really written.
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// A package of the parts, stored, or deflated when `deflated`.
inline std::string storedZip(const ZipParts& parts, bool deflated = false) {
  // Zip numbers are little-endian whatever the machine: 0x04034b50 comes out as the bytes 50 4b 03
  // 04.
  auto put16 = [](std::string& s, uint32_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
  };
  auto put32 = [&](std::string& s, uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
  };
  // The directory grows beside the entries and is appended after the last one, since it has to
  // follow them in the package.
  std::string out, directory;
  for (const auto& [name, text] : parts) {
    // Taken over the uncompressed text even when the entry is deflated: readers check it after
    // unpacking.
    uint32_t crc = static_cast<uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
    const std::string content = deflated ? rawDeflate(text) : text;
    const uint16_t method = deflated ? 8 : 0;
    // Noted before the header is written, because the directory points at the header, not the
    // content. A stored first part "a" holding "xyz" takes 30 + 1 + 3 bytes, so the second part's
    // offset is 34.
    uint32_t offset = static_cast<uint32_t>(out.size());
    put32(out, 0x04034b50);
    put16(out, 20);
    put16(out, 0);
    put16(out, method);
    put16(out, 0);
    put16(out, 0);
    put32(out, crc);
    // Compressed size first, then the uncompressed one; they are equal for a stored entry.
    put32(out, static_cast<uint32_t>(content.size()));
    put32(out, static_cast<uint32_t>(text.size()));
    put16(out, static_cast<uint32_t>(name.size()));
    put16(out, 0);
    out += name;
    out += content;
    // The directory record repeats the method, CRC and sizes of the local header, and the two must
    // agree.
    put32(directory, 0x02014b50);
    put16(directory, 20);
    put16(directory, 20);
    put16(directory, 0);
    put16(directory, method);
    put16(directory, 0);
    put16(directory, 0);
    put32(directory, crc);
    put32(directory, static_cast<uint32_t>(content.size()));
    put32(directory, static_cast<uint32_t>(text.size()));
    put16(directory, static_cast<uint32_t>(name.size()));
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, 0);
    put32(directory, 0);
    put32(directory, offset);
    directory += name;
  }
  // Must be read before the directory is appended; for no parts it is 0 and the package is the end
  // record alone.
  uint32_t directoryOffset = static_cast<uint32_t>(out.size());
  out += directory;
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  // The count goes in twice: entries on this disk and entries in all, the same for a package in
  // one piece.
  put16(out, static_cast<uint32_t>(parts.size()));
  put16(out, static_cast<uint32_t>(parts.size()));
  put32(out, static_cast<uint32_t>(directory.size()));
  put32(out, directoryOffset);
  put16(out, 0);
  return out;
}

// The smallest .xlsx package the reader takes: a workbook of one sheet whose part is `sheet`.
inline std::string sheetOnlyBook(const std::string& sheet) {
  const std::string rt = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  // The reader gets to the sheet by ids: the root relationship leads to xl/workbook.xml, whose
  // sheet has the id "s", and the workbook's own relationships turn "s" into sheet.xml, relative
  // to xl/.
  return storedZip({{"_rels/.rels", "<Relationships><Relationship Id=\"r\" Type=\"" + rt +
                                        "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
                    {"xl/workbook.xml",
                     "<workbook xmlns:r=\"r\"><sheets><sheet name=\"S\" r:id=\"s\"/></sheets></workbook>"},
                    {"xl/_rels/workbook.xml.rels", "<Relationships><Relationship Id=\"s\" Type=\"" + rt +
                                                       "worksheet\" Target=\"sheet.xml\"/></Relationships>"},
                    {"xl/sheet.xml", sheet}});
}

inline void writeFile(const std::string& path, const std::string& bytes) {
  // Binary mode keeps line-break bytes as they are. The temporary stream closes at the end of the
  // statement, so the file can be opened once the function returns.
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace tarvelin::testing
