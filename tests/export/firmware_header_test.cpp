// The firmware header compiled by the system's C compiler (and the AVR and Cortex-M0 ones when present): the
// decoder returns each state's mask at both ends of its band, without a warning under C99 pedantic.
#include "export/firmware_header.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "check/progress.h"
#include "common/failure.h"

namespace tarvelin {
namespace {

namespace fs = std::filesystem;

// Generates the C header for one row of resistor values and tests it by text search and by real
// compilers. The main test picks a suitable shunt, writes the header and a generated check program
// into a temporary folder, compiles the two together and runs the result. A second test only
// compiles, for microcontroller targets, and skips when their compilers are absent. The rest look
// at the header's wording, its table types and the refusal message.
FirmwareHeaderRow sampleRow(int bits) {
  FirmwareHeaderRow row;
  row.row = 3;
  row.values = {1000, 2200, 4700, 10000};
  row.adc.bits = bits;
  row.shunt = 3010;
  row.shuntSeries = "E96";
  return row;
}

// The shunt the ADC analysis chooses; the row must be suitable there.
double suitableShunt(const FirmwareHeaderRow& row) {
  SilentProgress silent;
  std::atomic<bool> cancel{false};
  // The analysis takes a poll for progress and cancelling; this one reports to a silent sink, and
  // its flag stays false.
  WorkPoll poll(silent, cancel);
  const ConnectionValues values(row.values, poll);
  const AdcResult result = analyseAdc(values, row.values, row.tolerance, row.adc, poll);
  EXPECT_TRUE(result.suitable);
  return result.shunt;
}

bool haveCommand(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

struct Folder {
  // The process id keeps test processes running at the same time apart. Within one process the
  // path is the same for each Folder, and the destructor deletes it, so two must not be alive
  // together.
  fs::path path = fs::temp_directory_path() / ("tarvelin_fw_" + std::to_string(::getpid()));
  Folder() { fs::create_directories(path); }
  ~Folder() { fs::remove_all(path); }
};

// A C program checking tarvelin_decode at both ends of every band the thresholds make.
std::string checkProgram(const FirmwareHeaderRow& row) {
  const AdcCodes codes = adcCodes(row.values, row.tolerance, row.adc, row.shunt);
  std::string text = "#include \"thresholds.h\"\n#include <stdio.h>\nint main(void) {\n  int bad = 0;\n";
  for (size_t k = 0; k < codes.bands.size(); ++k) {
    // Band k runs from the threshold below it to one less than the threshold above it. With
    // thresholds 10 and 20 the bands would be 0 to 9, 10 to 19, and 20 to full scale, so there is
    // one threshold fewer than bands.
    const uint64_t first = k == 0 ? 0 : codes.thresholds[k - 1];
    const uint64_t last = k + 1 == codes.bands.size() ? adcFullScale(row.adc.bits) : codes.thresholds[k] - 1;
    for (uint64_t code : {first, last, uint64_t{codes.bands[k].codeLo}, uint64_t{codes.bands[k].codeHi}})
      text += "  if (tarvelin_decode(" + std::to_string(code) +
              "u) != " + std::to_string(codes.bands[k].mask) + "u) { printf(\"code " + std::to_string(code) +
              "\\n\"); bad = 1; }\n";
  }
  // The exit code is 1 if any code decoded to the wrong mask, which the caller sees through
  // std::system.
  return text + "  return bad;\n}\n";
}

TEST(FirmwareHeader, CompilesWithoutWarningsAndDecodesBothEndsOfEveryBand) {
  if (!haveCommand("gcc")) GTEST_SKIP() << "no gcc";
  Folder folder;
  for (int bits : {8, 12, 20}) {
    SCOPED_TRACE(bits);
    FirmwareHeaderRow row = sampleRow(bits);
    // Replaces the sample's fixed 3010 ohm, since the shunt that suits the row is worked out for
    // each ADC width.
    row.shunt = suitableShunt(row);
    const std::string header = (folder.path / "thresholds.h").string();
    writeFirmwareHeader(header, row);
    // The temporary stream is destroyed at the end of this statement, which writes out and closes
    // the file before gcc reads it.
    std::ofstream((folder.path / "check.c").string()) << checkProgram(row);
    const std::string exe = (folder.path / "check").string();
    const std::string compile = "gcc -std=c99 -Wall -Wextra -pedantic -Werror -o '" + exe + "' '" +
                                (folder.path / "check.c").string() + "' 2>&1";
    // A warning fails here too because of -Werror. ASSERT stops the test, as there would be no
    // fresh program to run.
    ASSERT_EQ(std::system(compile.c_str()), 0);
    EXPECT_EQ(std::system(("'" + exe + "'").c_str()), 0);
  }
}

TEST(FirmwareHeader, CompilesForSixteenBitIntTargets) {
  Folder folder;
  const FirmwareHeaderRow row = sampleRow(10);
  writeFirmwareHeader((folder.path / "thresholds.h").string(), row);
  std::ofstream((folder.path / "use.c").string())
      << "#include \"thresholds.h\"\nuint32_t use(uint32_t code);\nuint32_t use(uint32_t code) { return "
         "tarvelin_decode(code); }\n";
  int tried = 0;
  for (const std::string compiler :
       {"avr-gcc -mmcu=atmega328p", "arm-none-eabi-gcc -mcpu=cortex-m0 -mthumb"}) {
    // Only the first word is the command to look for; the rest are target options.
    if (!haveCommand(compiler.substr(0, compiler.find(' ')))) continue;
    ++tried;
    const std::string command = compiler + " -std=c99 -Wall -Wextra -pedantic -Werror -Os -c -o '" +
                                (folder.path / "use.o").string() + "' '" + (folder.path / "use.c").string() +
                                "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << compiler;
  }
  if (tried == 0) GTEST_SKIP() << "neither avr-gcc nor arm-none-eabi-gcc";
}

TEST(FirmwareHeader, StatesTheRowTheSettingsAndTheSizeWithPointsAndSmallestTypes) {
  FirmwareHeaderRow row = sampleRow(8);
  row.adc.reference = 2.5;
  row.tolerance.resistorTolerance = 0.005;
  const std::string text = firmwareHeaderText(row);
  EXPECT_NE(text.find("Row 3: 1000 2200 4700 10000 ohm"), std::string::npos);
  EXPECT_NE(text.find("Shunt: 3010 ohm (E96)"), std::string::npos);
  EXPECT_NE(text.find("Resistor tolerance: 0.5 %"), std::string::npos);
  EXPECT_NE(text.find("reference 2.5 V"), std::string::npos);
  // 15 thresholds of one byte and 16 masks of one byte.
  EXPECT_NE(text.find("Table size: 31 bytes"), std::string::npos);
  EXPECT_NE(text.find("static const uint8_t tarvelin_thresholds"), std::string::npos);
  EXPECT_NE(text.find("#define TARVELIN_CONDUCTORS 4u"), std::string::npos);
  // Nine-bit codes reach 511, too large for uint8_t, and 17-bit codes reach 131071, too large for
  // uint16_t, so each width moves the table to the next type.
  EXPECT_NE(firmwareHeaderText(sampleRow(9)).find("static const uint16_t tarvelin_thresholds"),
            std::string::npos);
  EXPECT_NE(firmwareHeaderText(sampleRow(17)).find("static const uint32_t tarvelin_thresholds"),
            std::string::npos);
  EXPECT_THROW(writeFirmwareHeader("/nonexistent-folder/x.h", row), FailureError);
}

TEST(FirmwareHeader, AnUnsuitableRowIsRefusedNamingTheOverlappingPair) {
  AdcResult result;
  result.suitable = false;
  // State 5 is binary 101, with bits 0 and 2 set, which the message must show as conductors 1 and
  // 3.
  result.overlap = StatePair{0, 5};
  ASSERT_TRUE(firmwareRefusal(result));
  EXPECT_NE(firmwareRefusal(result)->find("«1 3»"), std::string::npos);
  result.suitable = true;
  result.overlap.reset();
  EXPECT_FALSE(firmwareRefusal(result));
}

}  // namespace
}  // namespace tarvelin
