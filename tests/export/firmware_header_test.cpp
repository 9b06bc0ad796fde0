// The firmware header compiled by the system's C compiler (and the AVR and Cortex-M0 ones when present): the
// decoder returns each state's mask at both ends of its band, without a warning under C99 pedantic; on a
// simulated ATmega328P (simavr) it decodes every code, with the tables in flash.
#include "export/firmware_header.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>

#include "analysis/code_reading.h"
#include "check/progress.h"
#include "common/failure.h"
#include "support/temp_dir.h"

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

AdcResult analysed(const FirmwareHeaderRow& row) {
  SilentProgress silent;
  std::atomic<bool> cancel{false};
  WorkPoll poll(silent, cancel);
  const ConnectionValues values(row.values, poll);
  return analyseAdc(values, row.values, row.tolerance, row.adc, poll);
}

// The shunt the ADC analysis chooses; the row must be suitable there.
double suitableShunt(const FirmwareHeaderRow& row) {
  const AdcResult result = analysed(row);
  EXPECT_TRUE(result.suitable);
  return result.shunt;
}

bool haveCommand(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// The test's folder (emptied first), removed when the test ends.
struct Folder {
  fs::path path = testing::tempDir();
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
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

// An ATmega328P program that decodes every code of the header's ADC and sends, through UART0 (which simavr
// shows), "=code mask" at each code where the decoded mask changes, then "=end"; it ends asleep with the
// interrupts off, which ends the simulation.
const char* const kAvrProgram = R"(#include "thresholds.h"
#include <avr/io.h>
static void put(char c) {
    while (!(UCSR0A & (1 << UDRE0))) {
    }
    UDR0 = (uint8_t)c;
}
static void putNumber(uint32_t v) {
    char digits[10];
    int n = 0;
    do {
        digits[n++] = (char)('0' + v % 10u);
        v /= 10u;
    } while (v != 0u);
    while (n > 0) put(digits[--n]);
}
int main(void) {
    const uint32_t top = (uint32_t)((1ul << TARVELIN_ADC_BITS) - 1u);
    uint32_t code = 0u;
    uint32_t last = 0xFFFFFFFFu;
    UCSR0A = (1 << U2X0);
    UBRR0 = 0;
    UCSR0B = (1 << TXEN0);
    for (;;) {
        uint32_t mask = tarvelin_decode(code);
        if (mask != last) {
            put('=');
            putNumber(code);
            put(' ');
            putNumber(mask);
            put('\n');
            last = mask;
        }
        if (code == top) break;
        ++code;
    }
    put('=');
    put('e');
    put('n');
    put('d');
    put('\n');
    __asm__ volatile("cli\n\tsleep");
    for (;;) {
    }
}
)";

// What the program must send: the decoded mask changes at 0 and at every distinct threshold within the
// codes, to the mask of the state after the last threshold at most that code.
std::string expectedDecode(const FirmwareHeaderRow& row) {
  const AdcCodes codes = adcCodes(row.values, row.tolerance, row.adc, row.shunt);
  std::vector<uint32_t> starts{0};
  for (uint32_t t : codes.thresholds)
    if (t != starts.back() && t <= adcFullScale(row.adc.bits)) starts.push_back(t);
  std::string text;
  for (uint32_t start : starts) {
    const size_t state =
        std::upper_bound(codes.thresholds.begin(), codes.thresholds.end(), start) - codes.thresholds.begin();
    text += std::to_string(start) + " " + std::to_string(codes.bands[state].mask) + "\n";
  }
  return text + "end\n";
}

// The "=…" lines of simavr's output, without its colours and line ends.
std::string uartLines(const std::string& output) {
  std::string text;
  static const std::regex line("=(end|[0-9]+ [0-9]+)");
  for (auto it = std::sregex_iterator(output.begin(), output.end(), line); it != std::sregex_iterator(); ++it)
    text += (*it)[1].str() + "\n";
  return text;
}

// Plain const tables were copied into the 2 KiB of RAM: 9 conductors at 16 bits (2046 bytes) had the stack
// overwrite them, and 10 did not link. In flash every code decodes, with bytes, words and double words.
TEST(FirmwareHeader, DecodesEveryCodeOnASimulatedAtmega328p) {
  if (!haveCommand("avr-gcc") || !haveCommand("simavr"))
    GTEST_SKIP() << "avr-gcc or simavr is not installed (Debian packages gcc-avr, avr-libc, simavr): the "
                    "header is not tried on a simulated ATmega328P";
  const std::vector<double> values = {1000, 2200, 4700, 10000, 22000, 47000, 100000, 220000, 470000, 1000000};
  struct Case {
    size_t conductors;
    int bits;
  };
  Folder folder;
  for (const Case c : {Case{4, 8}, Case{9, 16}, Case{10, 16}, Case{5, 18}}) {
    SCOPED_TRACE(std::to_string(c.conductors) + " conductors, " + std::to_string(c.bits) + " bits");
    FirmwareHeaderRow row = sampleRow(c.bits);
    row.values.assign(values.begin(), values.begin() + static_cast<long>(c.conductors));
    const AdcResult result = analysed(row);
    row.shunt = result.shunt;
    row.suitable = result.suitable;
    writeFirmwareHeader((folder.path / "thresholds.h").string(), row);
    std::ofstream((folder.path / "decode.c").string()) << kAvrProgram;
    const std::string elf = (folder.path / "decode.elf").string();
    const std::string output = (folder.path / "simavr.txt").string();
    const std::string compile = "avr-gcc -mmcu=atmega328p -std=c99 -Wall -Wextra -pedantic -Werror -Os -o '" +
                                elf + "' '" + (folder.path / "decode.c").string() + "' 2>&1";
    ASSERT_EQ(std::system(compile.c_str()), 0);
    ASSERT_EQ(
        std::system(
            ("timeout 300 simavr -m atmega328p -f 16000000 '" + elf + "' >'" + output + "' 2>&1").c_str()),
        0);
    std::ifstream in(output);
    std::stringstream simulated;
    simulated << in.rdbuf();
    EXPECT_EQ(uartLines(simulated.str()), expectedDecode(row));
  }
}

// The runs of tarvelin_decode_checked over every code of the row's ADC, as the programs send them: "code
// mask" where the result changes (NO_STATE as 4294967295), then "end". A suitable row's bands do not
// overlap: a code reads the state whose band holds it, or none. Where they overlap, the state is the one
// after the last threshold at most the code, when its band holds the code. checkedState agrees at every
// code.
std::string expectedCheckedDecode(const FirmwareHeaderRow& row) {
  const AdcCodes codes = adcCodes(row.values, row.tolerance, row.adc, row.shunt);
  std::string text;
  uint64_t last = uint64_t{1} << 40;
  for (uint64_t code = 0; code <= adcFullScale(row.adc.bits); ++code) {
    std::optional<size_t> state;
    if (row.suitable) {
      for (size_t k = 0; k < codes.bands.size(); ++k)
        if (codes.bands[k].codeLo <= code && code <= codes.bands[k].codeHi) state = k;
    } else {
      const size_t k = static_cast<size_t>(std::count_if(codes.thresholds.begin(), codes.thresholds.end(),
                                                         [&](uint32_t t) { return t <= code; }));
      if (codes.bands[k].codeLo <= code && code <= codes.bands[k].codeHi) state = k;
    }
    EXPECT_EQ(checkedState(codes, static_cast<uint32_t>(code)), state) << code;
    const uint64_t mask = state ? codes.bands[*state].mask : 0xFFFFFFFFu;
    if (mask != last) text += std::to_string(code) + " " + std::to_string(mask) + "\n";
    last = mask;
  }
  return text + "end\n";
}

// A host program sending the runs of tarvelin_decode_checked over every code, as the AVR program does.
const char* const kHostCheckedProgram = R"(#include "thresholds.h"
#include <stdio.h>
int main(void) {
    const uint32_t top = (uint32_t)((1ul << TARVELIN_ADC_BITS) - 1u);
    uint32_t code = 0u;
    uint32_t last = 0u;
    int first = 1;
    for (;;) {
        uint32_t mask = tarvelin_decode_checked(code);
        if (first || mask != last) {
            printf("=%lu %lu\n", (unsigned long)code, (unsigned long)mask);
            last = mask;
            first = 0;
        }
        if (code == top) break;
        ++code;
    }
    printf("=end\n");
    return 0;
}
)";

std::string readText(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// With the bands every code reads its state inside that state's band and NO_STATE between the bands and
// above the top one: on the host at 8, 12 and 16 bits, and on a simulated ATmega328P with the tables in
// flash, for suitable rows and for an unsuitable one written on request (overlapping bands, where the
// thresholds pick the state and its band confirms it). The Cortex-M0 compiler takes the header too.
TEST(FirmwareHeader, CheckedDecoderReadsNoStateBetweenTheBandsAtEveryCode) {
  if (!haveCommand("gcc")) GTEST_SKIP() << "no gcc";
  const std::vector<double> values = {1000, 2200, 4700, 10000, 22000, 47000};
  // The eight values of a 16-bit tester, 0.1 % resistors, an exact shunt and 2 LSB.
  const std::vector<double> eight = {162, 324, 649, 1300, 2610, 5230, 10500, 21000};
  struct Case {
    std::vector<double> values;
    int bits;
    double tolerance;
    double error;
  };
  const Case cases[] = {{{values.begin(), values.begin() + 4}, 8, 0.01, 1},
                        {values, 12, 0.001, 1},
                        {eight, 16, 0.001, 2},
                        {{values.begin(), values.begin() + 5}, 10, 0.08, 1}};
  Folder folder;
  const bool avr = haveCommand("avr-gcc") && haveCommand("simavr");
  const bool arm = haveCommand("arm-none-eabi-gcc");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.values.size()) + " conductors, " + std::to_string(c.bits) + " bits");
    FirmwareHeaderRow row = sampleRow(c.bits);
    row.values = c.values;
    row.tolerance.resistorTolerance = c.tolerance;
    row.adc.error = c.error;
    row.tolerance.shuntTolerance = 0;
    row.adc.firmwareBands = true;
    const AdcResult result = analysed(row);
    row.shunt = result.shunt;
    row.suitable = result.suitable;
    EXPECT_EQ(row.suitable, c.tolerance < 0.05);
    const std::string expected = expectedCheckedDecode(row);
    if (row.suitable) {
      EXPECT_NE(expected.find(" 4294967295\n"), std::string::npos) << "gaps read no state";
    }
    const fs::path header = folder.path / "thresholds.h";
    writeFirmwareHeader(header.string(), row);
    const std::string text = readText(header);
    EXPECT_NE(text.find("#define TARVELIN_NO_STATE 0xFFFFFFFFu"), std::string::npos);

    std::ofstream((folder.path / "host.c").string()) << kHostCheckedProgram;
    const std::string exe = (folder.path / "host").string();
    ASSERT_EQ(std::system(("gcc -std=c99 -Wall -Wextra -pedantic -Werror -o '" + exe + "' '" +
                           (folder.path / "host.c").string() + "' 2>&1")
                              .c_str()),
              0);
    const fs::path hostOut = folder.path / "host.txt";
    ASSERT_EQ(std::system(("'" + exe + "' >'" + hostOut.string() + "'").c_str()), 0);
    EXPECT_EQ(uartLines(readText(hostOut)), expected);

    if (arm) {
      std::ofstream((folder.path / "use.c").string())
          << "#include \"thresholds.h\"\nuint32_t use(uint32_t code);\nuint32_t use(uint32_t code) { return "
             "tarvelin_decode_checked(code) ^ tarvelin_decode(code); }\n";
      EXPECT_EQ(
          std::system(("arm-none-eabi-gcc -mcpu=cortex-m0 -mthumb -std=c99 -Wall -Wextra -pedantic "
                       "-Werror -Os -c -o '" +
                       (folder.path / "use.o").string() + "' '" + (folder.path / "use.c").string() + "' 2>&1")
                          .c_str()),
          0);
    }
    if (avr) {
      std::string program = kAvrProgram;
      const std::string plain = "tarvelin_decode(code)";
      program.replace(program.find(plain), plain.size(), "tarvelin_decode_checked(code)");
      std::ofstream((folder.path / "decode.c").string()) << program;
      const std::string elf = (folder.path / "decode.elf").string();
      const fs::path output = folder.path / "simavr.txt";
      ASSERT_EQ(std::system(("avr-gcc -mmcu=atmega328p -std=c99 -Wall -Wextra -pedantic -Werror -Os -o '" +
                             elf + "' '" + (folder.path / "decode.c").string() + "' 2>&1")
                                .c_str()),
                0);
      ASSERT_EQ(std::system(("timeout 300 simavr -m atmega328p -f 16000000 '" + elf + "' >'" +
                             output.string() + "' 2>&1")
                                .c_str()),
                0);
      EXPECT_EQ(uartLines(readText(output)), expected);
    }
  }
  if (!avr) std::cout << "avr-gcc or simavr is not installed: the checked decoder is not tried on AVR\n";
}

// The bands add their tables to the size and the CRC the comment states; without them the tables are the
// thresholds and the masks alone.
TEST(FirmwareHeader, BandsAreCountedInTheTablesSizeAndCrc) {
  FirmwareHeaderRow row = sampleRow(12);
  const FirmwareTables plain = firmwareTables(row);
  EXPECT_EQ(plain.bandBytes, 0u);
  EXPECT_EQ(firmwareHeaderText(row).find("decode_checked"), std::string::npos);
  row.adc.firmwareBands = true;
  const FirmwareTables banded = firmwareTables(row);
  // 16 states, a low and a high code of 2 bytes each.
  EXPECT_EQ(banded.bandBytes, 64u);
  EXPECT_EQ(banded.bytes(), plain.bytes() + 64);
  EXPECT_NE(banded.crc32, plain.crc32);
  const std::string text = firmwareHeaderText(row);
  EXPECT_NE(text.find("Table size: " + std::to_string(banded.bytes()) + " bytes"), std::string::npos);
  EXPECT_NE(text.find(crc32Text(banded.crc32)), std::string::npos);
  EXPECT_NE(text.find("static const uint16_t tarvelin_band_lo[TARVELIN_STATES]"), std::string::npos);
}

// What a compiler other than avr-gcc is given stays as it was before the tables went into flash on AVR:
// the fixture is the header of that time (a .txt, kept out of the layout check), compared after
// preprocessing (macros kept, comments dropped).
TEST(FirmwareHeader, OtherCompilersSeeThePlainConstTablesAsBefore) {
  if (!haveCommand("gcc")) GTEST_SKIP() << "no gcc";
  Folder folder;
  FirmwareHeaderRow row = sampleRow(10);
  writeFirmwareHeader((folder.path / "thresholds.h").string(), row);
  auto preprocessed = [&](const fs::path& header) {
    const fs::path out = folder.path / "preprocessed.i";
    const std::string command = "gcc -E -P -dD -x c '" + header.string() + "' -o '" + out.string() + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  const std::string before = preprocessed(fs::path(TARVELIN_FIXTURES) / "firmware_header_host.txt");
  EXPECT_NE(before.find("tarvelin_decode"), std::string::npos);
  EXPECT_EQ(preprocessed(folder.path / "thresholds.h"), before);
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

// With a precise class the comment says which conductors take which class; without one it says nothing of
// classes.
TEST(FirmwareHeader, CommentNamesTheConductorsOfEachClass) {
  FirmwareHeaderRow row = sampleRow(10);
  EXPECT_EQ(firmwareHeaderText(row).find("Precise"), std::string::npos);
  row.tolerance.preciseTolerance = 0.001;
  const struct {
    uint32_t mask;
    const char* line;
  } cases[] = {
      {0x5u, " * Precise resistors: 0.1 % for conductors 1 3; 1 % for conductors 2 4\n"},
      {0x0u, " * Precise resistors: 0.1 % for none of the conductors; 1 % for conductors 1 2 3 4\n"},
      {0xFu, " * Precise resistors: 0.1 % for conductors 1 2 3 4\n"},
  };
  for (const auto& c : cases) {
    row.tolerance.preciseConductors = c.mask;
    EXPECT_NE(firmwareHeaderText(row).find(c.line), std::string::npos) << firmwareHeaderText(row);
  }
}

// The comment names the tester's path the thresholds hold for, and only when it is given: the rest of the
// header is the plain one's, line for line.
TEST(FirmwareHeader, StatesThePathAndTheTemperatureWhenGiven) {
  const FirmwareHeaderRow plain = sampleRow(10);
  const std::string plainText = firmwareHeaderText(plain);
  EXPECT_EQ(plainText.find("Path in series"), std::string::npos);
  EXPECT_EQ(plainText.find("Temperature:"), std::string::npos);
  FirmwareHeaderRow row = plain;
  row.tolerance.pathMin = 0.1;
  row.tolerance.pathMax = 0.2;
  row.tolerance.tempco = 100;
  row.tolerance.shuntTempco = 20;
  row.tolerance.temperatureMin = -40;
  row.tolerance.temperatureMax = 85;
  const std::string text = firmwareHeaderText(row);
  const std::string lines =
      " * Path in series with each conductor (contacts, harness wire, switch): 0.1 .. 0.2 ohm\n"
      " * Temperature: -40 .. 85 C; tempco of the resistors 100 ppm/K (drift 0.65 %), of the shunt 20 ppm/K "
      "(drift 0.13 %)\n";
  const size_t at = text.find(lines);
  ASSERT_NE(at, std::string::npos) << text;
  // Up to the tables, whose thresholds the path moves, the rest of the comment is the plain one's.
  const size_t states = plainText.find(" states: the open state");
  ASSERT_NE(states, std::string::npos);
  EXPECT_EQ(text.substr(0, at), plainText.substr(0, at));
  EXPECT_EQ(text.find(" states: the open state"), states + lines.size());
}

TEST(FirmwareHeader, PrefixesThatNameEveryIdentifier) {
  struct Case {
    std::string name;
    bool valid;
  };
  const Case cases[] = {
      {"tarvelin", true},
      {"a", true},
      {"Ch_2", true},
      {std::string(50, 'x'), true},
      {std::string(51, 'x'), false},
      {"", false},
      {"2ch", false},
      {"_ch", false},
      {"__ch", false},
      {"ch-2", false},
      {"ch 2", false},
      {"int", false},
      {"register", false},
      {"class", false},
      {"Int", true},
      {"k\xc3\xa4", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isFirmwarePrefix(c.name), c.valid) << c.name;
}

TEST(FirmwareHeader, AnUnsuitableRowIsRefusedNamingTheOverlappingPair) {
  AdcResult result;
  result.suitable = false;
  result.overlap = TightestPair{0, 5};
  ASSERT_TRUE(firmwareRefusal(result));
  EXPECT_NE(firmwareRefusal(result)->find("«1 3»"), std::string::npos);
  result.suitable = true;
  result.overlap.reset();
  EXPECT_FALSE(firmwareRefusal(result));
}

}  // namespace
}  // namespace tarvelin
