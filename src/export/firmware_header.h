// The firmware header: one self-contained C99 header holding the integer thresholds of a row's states for
// an N-bit ADC and a decoder from code to conductor mask, right where int has 16 bits.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/adc_codes.h"
#include "analysis/tolerance.h"

namespace tarvelin {

inline constexpr const char* kFirmwarePrefixDefault = "tarvelin";

// What the header is written for: the row as analysed and the shunt its figures were computed at.
struct FirmwareHeaderRow {
  int row = 0;  // the row's number in the resistor table, from 1
  std::vector<double> values;
  ToleranceSettings tolerance;  // its analyserError is not used
  AdcSettings adc;              // its standardShunts are not used
  double shunt = 0;
  std::optional<std::string> shuntSeries;  // "E96" when `shunt` is a value of that series
  bool suitable = true;                    // false: written on request for a row whose pairs overlap
  // Starts every name the header defines: the include guard and the macros (in capitals), the tables and
  // the decoder, so that a tester with two channels can include a header for each. A valid prefix
  // (isFirmwarePrefix).
  std::string prefix = kFirmwarePrefixDefault;
};

// A prefix may be up to 50 characters, so that its longest name (PREFIX_THRESHOLDS_H) stays within the
// 63 characters C99 keeps significant.
inline constexpr size_t kFirmwarePrefixLongest = 50;

// Whether `name` can start the header's names: Latin letters, digits and "_", a letter first (names
// starting with "_" are reserved at file scope, and its macros would start with "_" and a capital), at
// most kFirmwarePrefixLongest characters, and no keyword of C or C++.
bool isFirmwarePrefix(std::string_view name);

// What a prefix may be, for the messages refusing one.
inline constexpr const char* kFirmwarePrefixRule =
    "имя C из латинских букв, цифр и «_», начинающееся с буквы, до 50 знаков, не ключевое слово C или C++";

// The tables of a row's header as a microcontroller holds them: the thresholds, then the masks, each value
// in its C type (uint8_t, uint16_t or uint32_t as the header declares it), least significant byte first, as
// AVR and Cortex-M lay them out. Their CRC-32 (IEEE 802.3: polynomial 0x04C11DB7, reflected, initial and
// final value 0xFFFFFFFF, as zlib's crc32) stands in the header's comment and in the design report, so that
// a flashed tester can be matched to the report of its row.
struct FirmwareTables {
  uint64_t thresholdBytes = 0;
  uint64_t maskBytes = 0;
  uint64_t bandBytes = 0;  // with the bands: their lows then their highs, in the thresholds' type; else 0
  uint32_t crc32 = 0;
  uint64_t bytes() const { return thresholdBytes + maskBytes + bandBytes; }
};
// The tables alone, without the header's text.
FirmwareTables firmwareTables(const FirmwareHeaderRow& row);

// The header's text: a comment block with the row, every setting and the tables' size in bytes of flash
// and RAM; TARVELIN_CONDUCTORS, TARVELIN_ADC_BITS, TARVELIN_STATES, TARVELIN_THRESHOLDS; the ascending
// thresholds in the smallest unsigned type that holds 2^N - 1; each state's mask (bit b = conductor b + 1,
// the open state 0) in the smallest that holds the masks; and `static inline uint32_t
// tarvelin_decode(uint32_t code)`, the mask of the band `code` falls in, by binary search ("tarvelin" being
// the row's prefix). On AVR the tables are in flash (PROGMEM, read with pgm_read_*); other compilers see
// plain const tables; the comment gives the tables' size and CRC-32 (FirmwareTables). With
// row.adc.firmwareBands it also holds TARVELIN_NO_STATE (0xFFFFFFFFu), each state's codes tarvelin_band_lo
// and tarvelin_band_hi in the thresholds' type, and `tarvelin_decode_checked(code)`: the mask of the state
// the thresholds give when the code lies within its band, TARVELIN_NO_STATE otherwise (checkedState);
// without it the text is that of a header without bands. Numbers with "." whatever the locale. `tables`,
// when given, gets the tables' size and CRC.
std::string firmwareHeaderText(const FirmwareHeaderRow& row, FirmwareTables* tables = nullptr);

// The CRC as the header and the report write it: "0x" and eight capital hexadecimal digits.
std::string crc32Text(uint32_t crc);

// Why a row gets no header without being forced: "…" naming the overlapping pair; none for a suitable row.
std::optional<std::string> firmwareRefusal(const AdcResult& result);

// The message of a header that cannot be written, before the file's name and the cause.
inline constexpr const char* kFirmwareWriteFailed = "Не удается записать заголовок для прошивки ";

// Writes the header to `path` (UTF-8) whole or not at all through the one file writer and returns its
// tables' size and CRC. Throws FailureError of kind kFile naming the file and the cause when it cannot be
// written, of kind kMemory when the header does not fit in memory, RunCancelled within a few milliseconds of
// `cancel` being set while the header is made or written (the old file stays either way).
FirmwareTables writeFirmwareHeader(const std::string& path, const FirmwareHeaderRow& row,
                                   const std::atomic<bool>* cancel = nullptr);

// Tables above 64 KiB no longer fit most microcontrollers' flash (and on AVR lie partly beyond what
// pgm_read_* reach): the notice that says their size, told beside a header that was written.
inline constexpr uint64_t kFirmwareTablesLarge = 65536;
inline constexpr const char* kFirmwareLargeTables = "Таблицы заголовка для прошивки занимают ";
inline constexpr const char* kFirmwareLargeTablesEnd =
    " байт, больше 64 КиБ: проверьте, что они помещаются во флеш-память микроконтроллера";
std::optional<std::string> firmwareSizeNotice(uint64_t tableBytes);

}  // namespace tarvelin
