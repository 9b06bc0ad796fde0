// The header is plain ASCII: firmware tool chains take it without asking for a source character set.
#include "export/firmware_header.h"

#include <cstdint>
#include <new>

#include "analysis/conductors.h"
#include "common/failure.h"
#include "common/file_writer.h"
#include "common/number_text.h"
#include "export/stoppable_work.h"
#include "export/table_file.h"
#include "export/threshold_table.h"

namespace tarvelin {

namespace {

// The smallest unsigned type that holds `largest`, and its size in bytes.
struct CType {
  const char* name;
  int bytes;
};
CType smallestType(uint64_t largest) {
  if (largest <= 0xFFu) return CType{"uint8_t", 1};
  if (largest <= 0xFFFFu) return CType{"uint16_t", 2};
  return CType{"uint32_t", 4};
}

std::string percent(double fraction) {
  return roundTripText(fraction * 100) + " %";
}

// Values written ten to a line, each with the suffix u (an unsigned constant of int, long as it needs).
template <typename Value>
void appendArray(std::string& text, const std::vector<Value>& values) {
  for (size_t k = 0; k < values.size(); ++k) {
    text += k % 10 == 0 ? "\n    " : " ";
    text += std::to_string(values[k]) + "u";
    if (k + 1 < values.size()) text += ',';
  }
  text += "\n";
}

}  // namespace

std::string firmwareHeaderText(const FirmwareHeaderRow& row) {
  const AdcCodes codes = adcCodes(row.values, row.tolerance, row.adc, row.shunt);
  const size_t states = codes.bands.size();
  const CType threshold = smallestType(adcFullScale(row.adc.bits));
  const CType mask = smallestType((uint64_t{1} << row.values.size()) - 1);
  const uint64_t thresholdBytes = static_cast<uint64_t>(threshold.bytes) * codes.thresholds.size();
  const uint64_t maskBytes = static_cast<uint64_t>(mask.bytes) * states;
  std::vector<uint32_t> masks;
  for (const AdcBand& band : codes.bands) masks.push_back(band.mask);

  std::string values;
  for (double v : row.values) values += (values.empty() ? "" : " ") + roundTripText(v);
  std::string text = "/* Tarvelin: integer thresholds of an ADC for the harness tester's firmware.\n";
  text += " *\n * Row " + std::to_string(row.row) + ": " + values + " ohm (conductors 1.." +
          std::to_string(row.values.size()) + ")\n";
  text += " * Shunt: " + roundTripText(row.shunt) + " ohm" +
          (row.shuntSeries ? " (" + *row.shuntSeries + ")" : "") + ", tolerance " +
          percent(row.tolerance.shuntTolerance) + "\n";
  text += " * Resistor tolerance: " + percent(row.tolerance.resistorTolerance) + "\n";
  text += " * Supply: " + roundTripText(row.tolerance.supplyVoltage) + " V, tolerance " +
          percent(row.tolerance.supplyTolerance) + "\n";
  text += " * ADC: " + std::to_string(row.adc.bits) + " bits, reference " +
          (row.adc.reference
               ? roundTripText(*row.adc.reference) + " V, tolerance " + percent(row.adc.referenceTolerance)
               : std::string("the supply (ratiometric)")) +
          ", error " + roundTripText(row.adc.error) + " LSB, gain error " + percent(row.adc.gainError) + "\n";
  text +=
      " * " + std::to_string(states) + " states: the open state (no conductor joined, mask 0), then every\n";
  text +=
      " * connection in ascending reading. A code >= tarvelin_thresholds[k] reads state k + 1 or above.\n";
  if (!row.suitable) text += " * NOT SUITABLE: neighbouring states overlap; written on request.\n";
  text += " * Table size: " + std::to_string(thresholdBytes + maskBytes) + " bytes (thresholds " +
          std::to_string(thresholdBytes) + ", masks " + std::to_string(maskBytes) + ").\n */\n";
  text += "#ifndef TARVELIN_THRESHOLDS_H\n#define TARVELIN_THRESHOLDS_H\n\n#include <stdint.h>\n\n";
  text += "#define TARVELIN_CONDUCTORS " + std::to_string(row.values.size()) + "u\n";
  text += "#define TARVELIN_ADC_BITS " + std::to_string(row.adc.bits) + "u\n";
  text += "#define TARVELIN_STATES " + std::to_string(states) + "u\n";
  text += "#define TARVELIN_THRESHOLDS " + std::to_string(codes.thresholds.size()) + "u\n\n";
  text += "static const " + std::string(threshold.name) + " tarvelin_thresholds[TARVELIN_THRESHOLDS] = {";
  appendArray(text, codes.thresholds);
  text += "};\n\n/* Bit b: conductor b + 1. */\n";
  text += "static const " + std::string(mask.name) + " tarvelin_masks[TARVELIN_STATES] = {";
  appendArray(text, masks);
  text += "};\n\n";
  text +=
      "/* The mask of the state whose band holds `code`: the number of thresholds at most `code` is the\n"
      " * state's index. */\n"
      "static inline uint32_t tarvelin_decode(uint32_t code) {\n"
      "    uint32_t lo = 0u;\n"
      "    uint32_t hi = TARVELIN_THRESHOLDS;\n"
      "    while (lo < hi) {\n"
      "        uint32_t mid = lo + (hi - lo) / 2u;\n"
      "        if (code >= (uint32_t)tarvelin_thresholds[mid]) {\n"
      "            lo = mid + 1u;\n"
      "        } else {\n"
      "            hi = mid;\n"
      "        }\n"
      "    }\n"
      "    return (uint32_t)tarvelin_masks[lo];\n"
      "}\n\n#endif /* TARVELIN_THRESHOLDS_H */\n";
  return text;
}

std::optional<std::string> firmwareRefusal(const AdcResult& result) {
  if (result.suitable || !result.overlap) return std::nullopt;
  auto state = [](uint32_t m) {
    return m == 0 ? std::string("«нет соединения»") : "«" + conductorNumbersText(m) + "»";
  };
  return "Ряд непригоден: коды состояний " + state(result.overlap->first) + " и " +
         state(result.overlap->second) + " перекрываются; заголовок для прошивки не записан";
}

void writeFirmwareHeader(const std::string& path, const FirmwareHeaderRow& row,
                         const std::atomic<bool>* cancel) {
  // For 2^26 states the text takes seconds, most of them in adcCodes' ordering of every state, which cannot
  // stop midway.
  std::string text;
  try {
    text = cancel ? finishUnlessStopped<std::string>([row] { return firmwareHeaderText(row); },
                                                     [cancel] { return cancel->load(); })
                  : firmwareHeaderText(row);
  } catch (const std::bad_alloc&) {
    throw FailureError(makeFailure(FailureKind::kMemory));
  }
  writeTableFile(
      path, kFirmwareWriteFailed, [&](OutputFile& out) { out.write(text); }, cancel);
}

}  // namespace tarvelin
