// The header is plain ASCII: firmware tool chains take it without asking for a source character set.
#include "export/firmware_header.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <new>
#include <set>
#include <string_view>
#include <utility>

#include "analysis/conductors.h"
#include "common/failure.h"
#include "common/file_writer.h"
#include "common/number_text.h"
#include "export/stoppable_work.h"
#include "export/table_file.h"
#include "export/threshold_table.h"

namespace tarvelin {

namespace {

// The smallest unsigned type that holds `largest`, its size in bytes and the avr-libc macro that reads one
// of its values from flash.
struct CType {
  const char* name;
  // Used both for the table sizes and for the bytes the CRC runs over, so it must be the true size
  // of the type in `name`.
  int bytes;
  // Takes the place of @readThreshold@ or @readMask@ in the decoders, where it stands in the
  // __AVR__ branches.
  const char* flashRead;
};
// The limits are inclusive: 255 still gives uint8_t, 256 gives uint16_t, 65535 still gives
// uint16_t and 65536 gives uint32_t. A value beyond 32 bits would get uint32_t as well, so callers
// must stay below that.
CType smallestType(uint64_t largest) {
  if (largest <= 0xFFu) return CType{"uint8_t", 1, "pgm_read_byte"};
  if (largest <= 0xFFFFu) return CType{"uint16_t", 2, "pgm_read_word"};
  return CType{"uint32_t", 4, "pgm_read_dword"};
}

// Tolerances are kept as fractions: 0.05 is multiplied to 5 and gets the percent sign.
std::string percent(double fraction) {
  return roundTripText(fraction * 100) + " %";
}

// Values written ten to a line, each with the suffix u (an unsigned constant of int, long as it needs).
template <typename Value>
void appendArray(std::string& text, const std::vector<Value>& values) {
  for (size_t k = 0; k < values.size(); ++k) {
    // Values 0, 10, 20 and so on start a new line. The break before value 0 also ends the "#endif"
    // line that the array's declaration leaves open, so it must come before the first number.
    text += k % 10 == 0 ? "\n    " : " ";
    text += std::to_string(values[k]) + "u";
    if (k + 1 < values.size()) text += ',';
  }
  // Ends the last row of values, so that the caller's "};" starts on a line of its own.
  text += "\n";
}

// The binary search both decoders begin with: `lo` becomes the number of thresholds at most `code`, the
// index of its state.
const char* const kStateSearch =
    "    uint32_t lo = 0u;\n"
    "    uint32_t hi = @MACRO@_THRESHOLDS;\n"
    "    while (lo < hi) {\n"
    "        uint32_t mid = lo + (hi - lo) / 2u;\n"
    "#ifdef __AVR__\n"
    "        if (code >= (uint32_t)@readThreshold@(&@name@_thresholds[mid])) {\n"
    "#else\n"
    "        if (code >= (uint32_t)@name@_thresholds[mid]) {\n"
    "#endif\n"
    "            lo = mid + 1u;\n"
    "        } else {\n"
    "            hi = mid;\n"
    "        }\n"
    "    }\n";

// The decoder and the header's end, with the names and the flash reads in place of "@…@": the decoder is
// its head, the search, its tail.
const char* const kDecoderHead =
    "/* The mask of the state whose band holds `code`: the number of thresholds at most `code` is the\n"
    " * state's index. */\n"
    "static inline uint32_t @name@_decode(uint32_t code) {\n";
// The search can leave `lo` anywhere from 0 to @MACRO@_THRESHOLDS inclusive, so the masks need one
// entry more than the thresholds. With thresholds 100 and 300, code 100 is first compared with 300
// (hi becomes 1), then with 100 (lo becomes 1), and the mask of state 1 is returned; code 99 gives
// state 0.
const char* const kDecoderTail =
    "#ifdef __AVR__\n"
    "    return (uint32_t)@readMask@(&@name@_masks[lo]);\n"
    "#else\n"
    "    return (uint32_t)@name@_masks[lo];\n"
    "#endif\n"
    "}\n\n";

// The checked decoder, written after the decoder when the header holds the bands: the same search, then the
// state's band confirms the code.
const char* const kCheckedDecoderHead =
    "/* The mask of the state whose band of codes holds `code`, or @MACRO@_NO_STATE for a code that no\n"
    " * healthy tester reads (between the bands: a corroded contact, a foreign resistance, a faulty\n"
    " * harness), found as @name@_decode finds the state, then checked against its band. */\n"
    "static inline uint32_t @name@_decode_checked(uint32_t code) {\n";
// Both ends belong to the band: a code equal to its lowest or highest value is accepted. The band
// arrays are declared in the thresholds' type, so they are read from flash with the thresholds'
// macro, and just the mask uses its own.
const char* const kCheckedDecoderTail =
    "#ifdef __AVR__\n"
    "    if (code < (uint32_t)@readThreshold@(&@name@_band_lo[lo]) ||\n"
    "        code > (uint32_t)@readThreshold@(&@name@_band_hi[lo])) {\n"
    "        return @MACRO@_NO_STATE;\n"
    "    }\n"
    "    return (uint32_t)@readMask@(&@name@_masks[lo]);\n"
    "#else\n"
    "    if (code < (uint32_t)@name@_band_lo[lo] || code > (uint32_t)@name@_band_hi[lo]) {\n"
    "        return @MACRO@_NO_STATE;\n"
    "    }\n"
    "    return (uint32_t)@name@_masks[lo];\n"
    "#endif\n"
    "}\n\n";

// Closes the include guard that firmwareHeaderText opens under a name it builds itself; the suffix
// here and the one there must stay the same.
const char* const kHeaderEnd = "#endif /* @MACRO@_THRESHOLDS_H */\n";

// The values in `bytes` bytes each, least significant first, appended to `out`.
void appendLittleEndian(std::vector<unsigned char>& out, const std::vector<uint32_t>& values, int bytes) {
  // With two bytes 0x0123 becomes 23 01. Bits above the given width are dropped, so the width must
  // come from a type that holds the largest value. Widths up to 4 keep the shift below 32.
  for (uint32_t value : values)
    for (int b = 0; b < bytes; ++b) out.push_back(static_cast<unsigned char>(value >> (8 * b)));
}

// What the header is made of: the states' codes, the tables' types and their size and CRC.
struct HeaderTables {
  // Its thresholds and bands are in state order, the order the decoder's index relies on.
  AdcCodes codes;
  // Entry k is the mask of state k, taken from band k of `codes`.
  std::vector<uint32_t> masks;
  // Both stay empty without the bands and then add nothing to the size or to the CRC.
  std::vector<uint32_t> bandLo, bandHi;  // with the bands: each state's codes, in the thresholds' type
  // The first is chosen by the ADC's full scale, the second by the number of conductors, so the
  // two can differ in width.
  CType threshold, mask;
  FirmwareTables tables;
};

// The single source of the tables: firmwareHeaderText prints what it returns and firmwareTables
// passes on its size and CRC, so the two agree for the same row. The types come first, then the
// values, then the sizes, and last the CRC, each step using the one before.
HeaderTables headerTables(const FirmwareHeaderRow& row) {
  // The initialisers follow the order of the struct's members. The widest mask has one bit per
  // conductor: 3 conductors give 7 and uint8_t, 9 give 511 and uint16_t. The shift is done in 64
  // bits so that it does not overflow at 32 conductors.
  HeaderTables t{adcCodes(row.values, row.tolerance, row.adc, row.shunt),
                 {},
                 {},
                 {},
                 smallestType(adcFullScale(row.adc.bits)),
                 smallestType((uint64_t{1} << row.values.size()) - 1),
                 {}};
  // Keeps the order of the bands, because the number of thresholds at or below a code is used
  // directly as the index into the masks.
  for (const AdcBand& band : t.codes.bands) t.masks.push_back(band.mask);
  if (row.adc.firmwareBands)
    for (const AdcBand& band : t.codes.bands) {
      t.bandLo.push_back(band.codeLo);
      t.bandHi.push_back(band.codeHi);
    }
  // Widened to 64 bits before multiplying, so that the product does not wrap where size_t is
  // narrower. Seven thresholds in uint16_t make 14 bytes.
  t.tables.thresholdBytes = static_cast<uint64_t>(t.threshold.bytes) * t.codes.thresholds.size();
  t.tables.maskBytes = static_cast<uint64_t>(t.mask.bytes) * t.masks.size();
  t.tables.bandBytes = static_cast<uint64_t>(t.threshold.bytes) * (t.bandLo.size() + t.bandHi.size());
  std::vector<unsigned char> bytes;
  // The sum of the three sizes set above is exactly the number of bytes appended below, so the
  // buffer is allocated once; the sizes must therefore be set first.
  bytes.reserve(static_cast<size_t>(t.tables.bytes()));
  // The CRC depends on this order and on these widths. The comment in the generated header
  // describes both, so a change here has to be made there too, and it alters the CRC of tables
  // whose values are unchanged.
  appendLittleEndian(bytes, t.codes.thresholds, t.threshold.bytes);
  appendLittleEndian(bytes, t.masks, t.mask.bytes);
  appendLittleEndian(bytes, t.bandLo, t.threshold.bytes);
  appendLittleEndian(bytes, t.bandHi, t.threshold.bytes);
  // With a null buffer zlib returns the starting value, to which the calls below chain their
  // parts.
  uLong crc = crc32(0L, Z_NULL, 0);
  // zlib takes at most UINT_MAX bytes a call.
  for (size_t at = 0; at < bytes.size();) {
    // Parts of at most 2^30 bytes fit zlib's 32-bit length. Passing the running CRC back in gives
    // the same result as one call over all the bytes: 2.5 GiB would take three calls, of 1, 1 and
    // 0.5 GiB.
    const size_t part = std::min<size_t>(bytes.size() - at, size_t{1} << 30);
    crc = crc32(crc, bytes.data() + at, static_cast<uInt>(part));
    at += part;
  }
  // uLong has 64 bits on some platforms; the CRC fills just the low 32, so the cast loses nothing.
  t.tables.crc32 = static_cast<uint32_t>(crc);
  return t;
}

// Works on its own copy of the template and replaces one key after the other throughout it: with
// "tarvelin" for @name@, "@name@_masks" becomes "tarvelin_masks".
std::string substituted(std::string text,
                        std::initializer_list<std::pair<std::string_view, std::string_view>> values) {
  // The search resumes behind the inserted value, so a value is not scanned again for its own key.
  // Later keys do pass over values inserted earlier, which is harmless as long as no value
  // contains "@"; a valid prefix cannot.
  for (const auto& [key, value] : values)
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
      text.replace(at, key.size(), value);
  return text;
}

}  // namespace

// Builds the text from top to bottom in one string: the comment block, the guard and macros, the
// arrays, the decoders, the closing #endif. The prefix goes into the C names as it stands and is
// not checked here, so the caller must have passed it through isFirmwarePrefix.
std::string firmwareHeaderText(const FirmwareHeaderRow& row, FirmwareTables* made) {
  const HeaderTables tables = headerTables(row);
  const AdcCodes& codes = tables.codes;
  // One band per state, the open state included, so this is also the number of masks and of
  // entries in each band array.
  const size_t states = codes.bands.size();
  const CType& threshold = tables.threshold;
  const CType& mask = tables.mask;
  const uint64_t thresholdBytes = tables.tables.thresholdBytes;
  const uint64_t maskBytes = tables.tables.maskBytes;
  const uint64_t bandBytes = tables.tables.bandBytes;
  const bool bands = row.adc.firmwareBands;
  const uint64_t allBytes = tables.tables.bytes();
  if (made) *made = tables.tables;
  const std::vector<uint32_t>& masks = tables.masks;
  const std::string& name = row.prefix;
  std::string macro = row.prefix;
  // toupper is undefined for negative values other than EOF, hence the step through unsigned char.
  for (char& c : macro) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string thresholds = name + "_thresholds";
  const std::string masksName = name + "_masks";
  // Must match the name in kHeaderEnd once @MACRO@ is replaced there.
  const std::string guard = macro + "_THRESHOLDS_H";

  std::string values;
  // Joined by single spaces in conductor order, so the first value belongs to conductor 1.
  for (double v : row.values) values += (values.empty() ? "" : " ") + roundTripText(v);
  // The C comment opened here stays open until the paragraph on memory closes it; nothing added in
  // between may contain the closing mark.
  std::string text = "/* Tarvelin: integer thresholds of an ADC for the harness tester's firmware.\n";
  text += " *\n * Row " + std::to_string(row.row) + ": " + values + " ohm (conductors 1.." +
          std::to_string(row.values.size()) + ")\n";
  text += " * Shunt: " + roundTripText(row.shunt) + " ohm" +
          (row.shuntSeries ? " (" + *row.shuntSeries + ")" : "") + ", tolerance " +
          percent(row.tolerance.shuntTolerance) + "\n";
  text += " * Resistor tolerance: " + percent(row.tolerance.resistorTolerance) + "\n";
  if (row.tolerance.preciseTolerance) {
    // A bit mask like the states' masks: bit b stands for conductor b + 1.
    const uint32_t precise = row.tolerance.preciseConductors;
    // Every conductor of the row as a mask, needed to name those left with the ordinary tolerance.
    // With 3 conductors it is 7; if `precise` is 5 (conductors 1 and 3), the remainder is 2,
    // conductor 2.
    const auto all = static_cast<uint32_t>((uint64_t{1} << row.values.size()) - 1);
    // Three cases: an empty mask is worded as "for none of the conductors", a mask of some lists
    // both groups, and a mask of all drops the second group, which would have no numbers to list.
    text += " * Precise resistors: " + percent(*row.tolerance.preciseTolerance) +
            (precise == 0 ? std::string(" for none of the conductors")
                          : " for conductors " + conductorNumbersText(precise)) +
            ((all & ~precise) == 0 ? std::string()
                                   : "; " + percent(row.tolerance.resistorTolerance) + " for conductors " +
                                         conductorNumbersText(all & ~precise)) +
            "\n";
  }
  text += " * Supply: " + roundTripText(row.tolerance.supplyVoltage) + " V, tolerance " +
          percent(row.tolerance.supplyTolerance) + "\n";
  // Without a reference voltage the ADC measures against the supply, and then no reference
  // tolerance is printed.
  text += " * ADC: " + std::to_string(row.adc.bits) + " bits, reference " +
          (row.adc.reference
               ? roundTripText(*row.adc.reference) + " V, tolerance " + percent(row.adc.referenceTolerance)
               : std::string("the supply (ratiometric)")) +
          ", error " + roundTripText(row.adc.error) + " LSB, gain error " + percent(row.adc.gainError) + "\n";
  // The tester's path, when it is given: the thresholds hold for it.
  const ToleranceSettings& t = row.tolerance;
  if (t.hasPath())
    text += " * Path in series with each conductor (contacts, harness wire, switch): " +
            roundTripText(t.pathMin) + " .. " + roundTripText(t.pathMax) + " ohm\n";
  // The drifts are fractions turned into percent. Rounding keeps the noise of the binary product
  // out of the text, as in 0.07 * 100, which gives 7.000000000000001.
  if (t.hasDrift())
    text += " * Temperature: " + roundTripText(t.temperatureMin) + " .. " + roundTripText(t.temperatureMax) +
            " C; tempco of the resistors " + roundTripText(t.tempco) + " ppm/K (drift " +
            roundTripText(roundHalfEven(t.drift() * 100, 10)) + " %), of the shunt " +
            roundTripText(t.shuntTempco) + " ppm/K (drift " +
            roundTripText(roundHalfEven(t.shuntDrift() * 100, 10)) + " %)\n";
  text +=
      " * " + std::to_string(states) + " states: the open state (no conductor joined, mask 0), then every\n";
  // The wording matches the decoder's >=: a code equal to a threshold already belongs to the upper
  // state.
  text += " * connection in ascending reading. A code >= " + thresholds + "[k] reads state k + 1 or above.\n";
  if (bands)
    text += " * State k reads the codes " + name + "_band_lo[k] ... " + name +
            "_band_hi[k] in a healthy tester;\n * " + name + "_decode_checked returns " + macro +
            "_NO_STATE for a code outside that band.\n";
  // This line is the one mark of an unsuitable row in the header; the tables and decoders are
  // written as for any other.
  if (!row.suitable) text += " * NOT SUITABLE: neighbouring states overlap; written on request.\n";
  text += " * Table size: " + std::to_string(allBytes) + " bytes (thresholds " +
          std::to_string(thresholdBytes) + ", masks " + std::to_string(maskBytes) +
          (bands ? ", bands " + std::to_string(bandBytes) : "") + ").\n";
  // The order described in words is the order in which headerTables feeds the bytes to the CRC.
  text += " * CRC-32 of the tables: " + crc32Text(tables.tables.crc32) +
          (bands ? " (IEEE 802.3, over the thresholds, the masks,\n"
                   " * then the bands' lows and highs, each value least significant byte first in its type,\n"
                   " * as the microcontroller holds them).\n"
                 : " (IEEE 802.3, over the thresholds then the masks,\n"
                   " * each value least significant byte first in its type, as the microcontroller holds "
                   "them).\n");
  text +=
      " * Memory on a microcontroller: " + std::to_string(allBytes) +
      " bytes of flash, no RAM. On AVR the tables are kept in\n"
      " * program memory (PROGMEM) and read with pgm_read_*, which reach the first 64 KiB of flash;\n"
      " * elsewhere they are const data, which Cortex-M and other flash targets do not copy into RAM.\n */\n";
  // stdint.h has to come before the arrays and decoders, which use its types.
  text += "#ifndef " + guard + "\n#define " + guard + "\n\n#include <stdint.h>\n";
  // avr-gcc copies const data into RAM at start-up (its pointers cannot tell flash from RAM): there the
  // tables get PROGMEM and the decoder reads them from flash. The lines other compilers see stay as they are.
  text += "#ifdef __AVR__\n#include <avr/pgmspace.h>\n#endif\n\n";
  text += "#define " + macro + "_CONDUCTORS " + std::to_string(row.values.size()) + "u\n";
  text += "#define " + macro + "_ADC_BITS " + std::to_string(row.adc.bits) + "u\n";
  text += "#define " + macro + "_STATES " + std::to_string(states) + "u\n";
  text += "#define " + macro + "_THRESHOLDS " + std::to_string(codes.thresholds.size()) + "u\n";
  // Defined just with the bands, since the checked decoder alone returns it. It differs from every
  // mask as long as there are fewer than 32 conductors.
  if (bands) text += "#define " + macro + "_NO_STATE 0xFFFFFFFFu\n";
  text += "\n";
  // Writes the array's head twice, with and without PROGMEM, and lets both branches share one list
  // of values and one closing brace after the #endif. The result ends without a line break, which
  // appendArray supplies.
  auto declaration = [](const CType& type, const std::string& array, const std::string& size) {
    const std::string head = "static const " + std::string(type.name) + " " + array + "[" + size + "]";
    return "#ifdef __AVR__\n" + head + " PROGMEM = {\n#else\n" + head + " = {\n#endif";
  };
  // The arrays are sized by the macros defined above, so each macro has to equal the number of
  // values appended.
  text += declaration(threshold, thresholds, macro + "_THRESHOLDS");
  appendArray(text, codes.thresholds);
  text += "};\n\n/* Bit b: conductor b + 1. */\n";
  text += declaration(mask, masksName, macro + "_STATES");
  appendArray(text, masks);
  text += "};\n\n";
  if (bands) {
    text += "/* The codes each state reads in a healthy tester, lowest and highest. */\n";
    // The band arrays share the thresholds' type because both hold ADC codes.
    text += declaration(threshold, name + "_band_lo", macro + "_STATES");
    appendArray(text, tables.bandLo);
    text += "};\n\n";
    text += declaration(threshold, name + "_band_hi", macro + "_STATES");
    appendArray(text, tables.bandHi);
    text += "};\n\n";
  }
  // The views point into `row.prefix`, `macro` and string literals, all of which outlive their use
  // below.
  const std::initializer_list<std::pair<std::string_view, std::string_view>> names = {
      {"@name@", name},
      {"@MACRO@", macro},
      {"@readThreshold@", threshold.flashRead},
      {"@readMask@", mask.flashRead}};
  // The three pieces are joined before the replacement because the search holds placeholders too.
  // It is pasted into each decoder, so the generated functions do not call one another.
  text += substituted(std::string(kDecoderHead) + kStateSearch + kDecoderTail, names);
  if (bands)
    text += substituted(std::string(kCheckedDecoderHead) + kStateSearch + kCheckedDecoderTail, names);
  text += substituted(kHeaderEnd, names);
  return text;
}

// Saves just the building of the text: the codes of every state are still worked out, so it is
// slow for rows with very many states.
FirmwareTables firmwareTables(const FirmwareHeaderRow& row) {
  return headerTables(row).tables;
}

std::string crc32Text(uint32_t crc) {
  // Ten characters and the terminating zero fit. Leading zeros are kept, so 0x1A2B is written as
  // 0x00001A2B.
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(crc));
  return text;
}

std::optional<std::string> firmwareRefusal(const AdcResult& result) {
  // The message names the overlapping pair, so it is made only when the result holds one; past
  // this line `overlap` can be dereferenced.
  if (result.suitable || !result.overlap) return std::nullopt;
  // Mask 0, the open state, has no conductor numbers to list and gets words instead.
  auto state = [](uint32_t m) {
    return m == 0 ? std::string("«нет соединения»") : "«" + conductorNumbersText(m) + "»";
  };
  return "Ряд непригоден: коды состояний " + state(result.overlap->larger) + " и " +
         state(result.overlap->smaller) + " перекрываются; заголовок для прошивки не записан";
}

// Works in two stages: the whole text is made in memory, then handed to the file writer. Both
// stages take `cancel`, which may be null.
FirmwareTables writeFirmwareHeader(const std::string& path, const FirmwareHeaderRow& row,
                                   const std::atomic<bool>* cancel) {
  // For 2^26 states the text takes seconds, most of them in adcCodes' ordering of every state, which cannot
  // stop midway.
  using Made = std::pair<std::string, FirmwareTables>;
  // Holds its own copy of the row and returns the text and tables by value, so it refers to
  // nothing in this function's frame.
  const auto make = [row] {
    Made made;
    made.first = firmwareHeaderText(row, &made.second);
    return made;
  };
  Made made;
  try {
    // Without a flag the work is done by a plain call; with one, the lambda lets
    // finishUnlessStopped read the flag.
    made = cancel ? finishUnlessStopped<Made>(make, [cancel] { return cancel->load(); }) : make();
  } catch (const std::bad_alloc&) {
    // Covers the making of the text, where the large allocations are, and turns running out of
    // memory into the program's own kind of failure.
    throw FailureError(makeFailure(FailureKind::kMemory));
  }
  const std::string& text = made.first;
  // Reached only with the complete text in hand, so a stop or a failure while making it leaves the
  // file at `path` untouched.
  writeTableFile(
      path, kFirmwareWriteFailed, [&](OutputFile& out) { out.write(text); }, cancel);
  return made.second;
}

bool isFirmwarePrefix(std::string_view name) {
  // Also guards the look at the first character below, which needs a name that is not empty.
  if (name.empty() || name.size() > kFirmwarePrefixLongest) return false;
  // Plain ASCII ranges instead of isalpha, whose answer can change with the locale.
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!letter(name[0])) return false;
  for (char c : name)
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '_') return false;
  // The keywords of C99 to C23 and of C++, which the header may be included from.
  static const std::set<std::string_view> keywords = {"alignas",
                                                      "alignof",
                                                      "and",
                                                      "and_eq",
                                                      "asm",
                                                      "auto",
                                                      "bitand",
                                                      "bitor",
                                                      "bool",
                                                      "break",
                                                      "case",
                                                      "catch",
                                                      "char",
                                                      "char8_t",
                                                      "char16_t",
                                                      "char32_t",
                                                      "class",
                                                      "compl",
                                                      "concept",
                                                      "const",
                                                      "consteval",
                                                      "constexpr",
                                                      "constinit",
                                                      "const_cast",
                                                      "continue",
                                                      "co_await",
                                                      "co_return",
                                                      "co_yield",
                                                      "decltype",
                                                      "default",
                                                      "delete",
                                                      "do",
                                                      "double",
                                                      "dynamic_cast",
                                                      "else",
                                                      "enum",
                                                      "explicit",
                                                      "export",
                                                      "extern",
                                                      "false",
                                                      "float",
                                                      "for",
                                                      "friend",
                                                      "goto",
                                                      "if",
                                                      "inline",
                                                      "int",
                                                      "long",
                                                      "mutable",
                                                      "namespace",
                                                      "new",
                                                      "noexcept",
                                                      "not",
                                                      "not_eq",
                                                      "nullptr",
                                                      "operator",
                                                      "or",
                                                      "or_eq",
                                                      "private",
                                                      "protected",
                                                      "public",
                                                      "register",
                                                      "reinterpret_cast",
                                                      "requires",
                                                      "restrict",
                                                      "return",
                                                      "short",
                                                      "signed",
                                                      "sizeof",
                                                      "static",
                                                      "static_assert",
                                                      "static_cast",
                                                      "struct",
                                                      "switch",
                                                      "template",
                                                      "this",
                                                      "thread_local",
                                                      "throw",
                                                      "true",
                                                      "try",
                                                      "typedef",
                                                      "typeid",
                                                      "typename",
                                                      "typeof",
                                                      "typeof_unqual",
                                                      "union",
                                                      "unsigned",
                                                      "using",
                                                      "virtual",
                                                      "void",
                                                      "volatile",
                                                      "wchar_t",
                                                      "while",
                                                      "xor",
                                                      "xor_eq"};
  // The comparison is case-sensitive: "int" is refused while "Int" passes. The set is built on the
  // first call, and its views point at string literals, which last as long as the program.
  return keywords.count(name) == 0;
}

std::optional<std::string> firmwareSizeNotice(uint64_t tableBytes) {
  // The limit itself is still accepted: 65536 bytes give no notice, 65537 do.
  if (tableBytes <= kFirmwareTablesLarge) return std::nullopt;
  return std::string(kFirmwareLargeTables) + std::to_string(tableBytes) + kFirmwareLargeTablesEnd;
}

}  // namespace tarvelin
