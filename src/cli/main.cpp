// tarvelin-check: the check run of the window program on the command line, for batch use and benchmarks.
#include <QLocale>
#include <QString>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "chart/chart_texts.h"
#include "cli/cli_texts.h"
#include "cli/options.h"
#include "cli/output_path.h"
#include "cli/plot_output.h"
#include "cli/standard_output.h"
#include "cli/suggest_command.h"
#include "cli/terminal_caption.h"
#include "common/filled_text.h"
#include "common/texts.h"
#include "export/firmware_header.h"
#include "export/table_file.h"
#include "export/threshold_table.h"
#include "report/design_report.h"
#include "report/report_texts.h"
#include "run/run_engine.h"
#include "run/run_settings.h"
#include "run/streamed_list.h"
#include "session/output_rows.h"
#include "session/run_outputs.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
// shellapi.h needs the declarations of windows.h first.
#include <shellapi.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace {

using namespace tarvelin;

std::atomic<bool> gCancel{false};

// Ctrl-C and SIGTERM stop the run, or the writing of a file, at its next poll (the old file stays, the
// temporary one goes); a second one ends the program at once.
extern "C" void onInterrupt(int signal) {
  gCancel.store(true);
  std::signal(signal, SIG_DFL);
}

void catchInterrupts() {
  std::signal(SIGINT, onInterrupt);
  std::signal(SIGTERM, onInterrupt);
}

static_assert(kShuntAccuracyLowest == 0 && kShuntAccuracyHighest == 13 && kAnalyserAccuracyLowest == 0 &&
                  kAnalyserAccuracyHighest == 21 && kSupplyVoltageAbove == 0,
              "the usage text states the ranges of the settings");
static_assert(kPathResistanceLowest == 0 && kPathResistanceHighest == 1e6 && kTempcoLowest == 0 &&
                  kTempcoHighest == 1000 && kTemperatureLowest == -100 && kTemperatureHighest == 200 &&
                  kTemperatureReference == 25,
              "the usage text states the ranges of the tester's path");
// On a terminal: the progress caption rewritten in place (at most every 100 ms), with the share of the run
// done and the time left; nothing for runs shorter than half a second.
class TerminalProgress : public ProgressSink {
 public:
  TerminalProgress(bool terminal, std::string separator)
      : terminal_(terminal), caption_(terminal), separator_(std::move(separator)), start_(Clock::now()) {}

  void report(const Progress& progress) override {
    if (!terminal_) return;
    progress_ = progress;
    haveCaption_ = true;
    show();
  }
  void runShare(double share) override {
    if (!terminal_) return;
    share_ = share;
    show();
  }
  void clear() { caption_.clear(); }

 private:
  using Clock = std::chrono::steady_clock;

  void show() {
    const auto now = Clock::now();
    if (now - start_ < std::chrono::milliseconds(500)) return;
    caption_.show([&] {
      std::string line = haveCaption_ ? progress_.caption(separator_) : std::string();
      // A caption that tells its own share and time left (the yield's) is not followed by the run's.
      if (share_ < 0 || (haveCaption_ && progress_.showsTimeLeft())) return line;
      const double elapsed = std::chrono::duration<double>(now - start_).count();
      char figures[96];
      if (share_ > 0.01) {
        const std::string left = timeLeftText(elapsed * (1 - share_) / share_);
        std::snprintf(figures, sizeof figures, cli_texts::kProgressShareLeft, line.empty() ? "" : "  ",
                      percentDone(share_), left.c_str());
      } else {
        std::snprintf(figures, sizeof figures, cli_texts::kProgressShare, line.empty() ? "" : "  ",
                      percentDone(share_));
      }
      return line + figures;
    });
  }

  bool terminal_;
  TerminalCaption caption_;
  std::string separator_;
  Clock::time_point start_;
  bool haveCaption_ = false;
  Progress progress_;
  double share_ = -1;
};

// Whether `path` names a C header: it ends in ".h" (either case).
bool firmwarePath(const std::string& path) {
  return path.size() > 2 && path[path.size() - 2] == '.' && (path.back() == 'h' || path.back() == 'H');
}

// Prints `text` on stdout and ends the program: with 0, or with the status of output that was not written.
[[noreturn]] void printAndExit(const std::string& text) {
  StandardOutput output;
  output.write(text);
  std::exit(output.flush() ? kExitDone : reportOutputFailure(output));
}

struct Options {
  EnteredSettings entered;
  RunSettings settings;
  std::optional<bool> shunt;
  std::string file;
  bool json = false;
  std::string table;
  std::string plot;
  bool tableGiven = false;
  bool plotGiven = false;
  std::string firmware;
  bool firmwareGiven = false;
  std::optional<std::string> firmwarePrefix;
  bool firmwareBands = false;
  bool force = false;
  // The first ADC or yield option given, for the usage errors of options given without what they need.
  std::optional<std::string> firstAdcOption, firstAdcSubOption, firstYieldSubOption;
  std::optional<std::string> firstPathOption;  // the first option of the tester's path given
  PlotOptions plotOptions;
  std::string plotOptionGiven;  // the first of --plot-view and --plot-size given
  std::string report;
  bool reportGiven = false;
};

// Writes the header of the first row with an ADC result; an unsuitable row only when forced. Returns the
// exit status when it ends the run; `tables` gets the header's tables when it was written.
std::optional<int> writeFirmware(const Options& options, const std::optional<RowRecord>& first,
                                 std::optional<FirmwareTables>& tables) {
  return writeOutput([&] {
    std::optional<FirmwareHeaderRow> row;
    if (first) row = firmwareRow(*first, options.settings);
    // With --good-only the rows that did not suit are not records at all.
    if (!row)
      throw FailureError(makeFailure(FailureKind::kFile, options.entered.goodResultsOnly
                                                             ? cli_texts::kFirmwareNoSuitableRow
                                                             : cli_texts::kFirmwareNoRow));
    if (!options.force)
      if (std::optional<std::string> refusal = firmwareRefusal(*first->adc))
        throw FailureError(makeFailure(FailureKind::kFile, *refusal));
    if (options.firmwarePrefix) row->prefix = *options.firmwarePrefix;
    tables = writeFirmwareHeader(options.firmware, *row, &gCancel);
    if (std::optional<std::string> notice = firmwareSizeNotice(tables->bytes()))
      std::fprintf(stderr, "tarvelin-check: %s\n", notice->c_str());
  });
}

Options parseOptions(int argc, char** argv, const std::string& separator) {
  Options options;
  options.entered.decimalSeparator = separator;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) usageError(filled(cli_texts::kNeedsValue, {arg}));
      return argv[++i];
    };
    if (arg == "--help" || arg == "-h") {
      printAndExit(std::string(cli_texts::kUsage) + "\n" + cli_texts::kSuggestUsage);
    } else if (arg == "--version") {
      printAndExit(std::string("tarvelin-check ") + TARVELIN_VERSION + " (" + texts::kProductName + ")\n");
    } else if (arg == "--mode") {
      std::string mode = value();
      if (mode == "rows")
        options.entered.mode = Mode::kCheckRows;
      else if (mode == "accuracy")
        options.entered.mode = Mode::kAccuracy;
      else if (mode == "tolerance")
        options.entered.mode = Mode::kTolerance;
      else
        usageError(filled(cli_texts::kUnknownMode, {mode}));
    } else if (arg == "--shunt-accuracy") {
      options.entered.shuntAccuracy =
          wholeOption(arg, value(), separator, kShuntAccuracyLowest, kShuntAccuracyHighest);
    } else if (arg == "--analyser-accuracy") {
      options.entered.analyserAccuracy =
          wholeOption(arg, value(), separator, kAnalyserAccuracyLowest, kAnalyserAccuracyHighest);
    } else if (arg == "--voltage") {
      options.entered.supplyVoltage =
          numberOption(arg, value(), separator, kSupplyVoltageAbove, kNoUpperLimit, false);
    } else if (arg == "--threads") {
      options.entered.threads = wholeOption(arg, value(), separator, 1, 256);
    } else if (std::optional<SettingsField> field = toleranceOption(arg)) {
      readToleranceOption(*field, value(), separator, options.entered.tolerance);
    } else if (std::optional<SettingsField> pathField = pathOption(arg)) {
      readPathOption(*pathField, value(), separator, options.entered.tolerance);
      if (!options.firstPathOption) options.firstPathOption = arg;
    } else if (std::optional<SettingsField> adcField = adcOption(arg)) {
      readAdcOption(*adcField, value(), separator, options.entered);
      if (!options.firstAdcOption) options.firstAdcOption = arg;
      if (*adcField != SettingsField::kAdcBits && *adcField != SettingsField::kYieldTesters &&
          *adcField != SettingsField::kYieldDistribution && *adcField != SettingsField::kYieldSeed &&
          !options.firstAdcSubOption)
        options.firstAdcSubOption = arg;
      if ((*adcField == SettingsField::kYieldDistribution || *adcField == SettingsField::kYieldSeed) &&
          !options.firstYieldSubOption)
        options.firstYieldSubOption = arg;
    } else if (arg == "--firmware") {
      options.firmware = value();
      options.firmwareGiven = true;
      if (!options.firstAdcOption) options.firstAdcOption = arg;
    } else if (arg == "--firmware-prefix") {
      const std::string name = value();
      if (!isFirmwarePrefix(name))
        usageError(filled(cli_texts::kFirmwarePrefixBad, {name, kFirmwarePrefixRule}));
      options.firmwarePrefix = name;
    } else if (arg == "--firmware-bands") {
      options.firmwareBands = true;
      if (!options.firstAdcOption) options.firstAdcOption = arg;
      if (!options.firstAdcSubOption) options.firstAdcSubOption = arg;
    } else if (arg == "--force") {
      options.force = true;
    } else if (arg == "--table") {
      options.table = value();
      options.tableGiven = true;
    } else if (arg == "--plot") {
      options.plot = value();
      options.plotGiven = true;
    } else if (arg == "--report") {
      options.report = value();
      options.reportGiven = true;
    } else if (arg == "--plot-view") {
      const std::string view = value();
      if (view == "levels")
        options.plotOptions.view = ChartView::kLevels;
      else if (view == "margins")
        options.plotOptions.view = ChartView::kMargins;
      else
        usageError(filled(cli_texts::kPlotViewBad, {view}));
      if (options.plotOptionGiven.empty()) options.plotOptionGiven = arg;
    } else if (arg == "--plot-size") {
      const std::string size = value();
      ChartSize read;
      if (!parseChartSize(size, read)) usageError(filled(cli_texts::kPlotSizeBad, {size}));
      options.plotOptions.size = read;
      if (options.plotOptionGiven.empty()) options.plotOptionGiven = arg;
    } else if (arg == "--json") {
      options.json = true;
    } else if (arg == "--good-only") {
      options.entered.goodResultsOnly = true;
    } else if (arg == "--shunt") {
      std::string flag = value();
      if (flag == "on")
        options.shunt = true;
      else if (flag == "off")
        options.shunt = false;
      else
        usageError(filled(cli_texts::kShuntOnOff, {flag}));
    } else if (arg == "--") {
      if (i + 1 < argc) options.file = argv[++i];
    } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
      usageError(filled(cli_texts::kUnknownOption, {arg}));
    } else if (options.file.empty()) {
      options.file = arg;
    } else {
      usageError(cli_texts::kSecondFile);
    }
  }
  if (options.file.empty()) usageError(cli_texts::kNoFile);
  if (options.tableGiven && options.entered.mode != Mode::kTolerance)
    usageError(cli_texts::kTableNeedsTolerance);
  if (options.plotGiven && options.entered.mode != Mode::kTolerance)
    usageError(cli_texts::kPlotNeedsTolerance);
  if (options.reportGiven && options.entered.mode != Mode::kTolerance)
    usageError(cli_texts::kReportNeedsTolerance);
  const EnteredSettings& entered = options.entered;
  if (options.firstAdcOption && entered.mode != Mode::kTolerance)
    usageError(*options.firstAdcOption + cli_texts::kNeedsTolerance);
  if (options.firstPathOption && entered.mode != Mode::kTolerance)
    usageError(*options.firstPathOption + cli_texts::kNeedsTolerance);
  if (options.force && !options.firmwareGiven) usageError(cli_texts::kForceWithoutFirmware);
  if (options.firmwarePrefix && !options.firmwareGiven) usageError(cli_texts::kPrefixWithoutFirmware);
  if (options.firmwareBands && !options.firmwareGiven && !entered.yield.testers && !options.reportGiven)
    usageError(cli_texts::kBandsAlone);
  if (options.firmwareGiven && !entered.adc.bits) usageError(cli_texts::kFirmwareWithoutAdc);
  if (options.firstAdcSubOption && !entered.adc.bits)
    usageError(*options.firstAdcSubOption + cli_texts::kNeedsAdcBits);
  if (options.firstYieldSubOption && !entered.yield.testers)
    usageError(*options.firstYieldSubOption + cli_texts::kNeedsYield);
  if (entered.adc.bits && entered.tolerance.analyserError) usageError(cli_texts::kAnalyserErrorWithAdc);
  if (entered.adc.referenceTolerance && (!entered.adc.reference || *entered.adc.reference == "supply"))
    usageError(cli_texts::kNeedsFixedReference);
  if (!options.plotOptionGiven.empty() && !options.plotGiven)
    usageError(filled(cli_texts::kPlotOptionAlone, {options.plotOptionGiven}));
  // The output files are checked now, not after the whole run.
  if (options.tableGiven)
    checkOutputPath(options.table,
                    {"--table", tableFormatOf(options.table) != TableFormat::kOther, cli_texts::kTableFormat,
                     texts::kTableWriteFailed},
                    {{options.file, cli_texts::kOutputIsTheTable}});
  if (options.plotGiven)
    checkOutputPath(
        options.plot,
        {"--plot", isChartPath(options.plot), cli_texts::kPlotFormat, chart_texts::kChartNotWritten},
        {{options.file, cli_texts::kOutputIsTheTable}});
  if (options.firmwareGiven)
    checkOutputPath(
        options.firmware,
        {"--firmware", firmwarePath(options.firmware), cli_texts::kFirmwareFormat, kFirmwareWriteFailed},
        {{options.file, cli_texts::kOutputIsTheTable}});
  if (options.reportGiven)
    checkOutputPath(
        options.report,
        {"--report", isReportPath(options.report), cli_texts::kReportFormat, report_texts::kNotWritten},
        {{options.file, cli_texts::kOutputIsTheTable}});
  options.entered.shuntFlag = options.shunt.value_or(options.entered.mode == Mode::kAccuracy);
  // Every value was checked as it was read: resolving names no field.
  options.entered.adc.firmwareBands = options.firmwareBands;
  Resolution resolution = resolveSettings(options.entered, FieldNames{});
  if (const SettingsProblem* problem = std::get_if<SettingsProblem>(&resolution))
    usageError(problem->message);
  options.settings = std::get<RunSettings>(resolution);
  return options;
}

#ifdef _WIN32
// Windows hands main() its arguments in the 8-bit code page; paths and values are taken as UTF-8 like
// everywhere else, and the lines go out as UTF-8.
std::vector<std::string> utf8Arguments() {
  std::vector<std::string> arguments;
  int count = 0;
  if (LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
    for (int i = 0; i < count; ++i) {
      int bytes = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
      std::string text(bytes > 0 ? static_cast<size_t>(bytes - 1) : 0, '\0');
      if (bytes > 1) WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, text.data(), bytes, nullptr, nullptr);
      arguments.push_back(std::move(text));
    }
    LocalFree(wide);
  }
  return arguments;
}
#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  SetConsoleOutputCP(CP_UTF8);
  std::vector<std::string> arguments = utf8Arguments();
  std::vector<char*> pointers;
  for (std::string& a : arguments) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  if (!arguments.empty()) {
    argc = static_cast<int>(arguments.size());
    argv = pointers.data();
  }
#endif
  if (!standardOutputOpen()) {
    StandardOutput closed;
    closed.failed(EBADF);
    return reportOutputFailure(closed);
  }
  const std::string separator = QLocale::system().decimalPoint().toStdString();
  if (isSuggestCommand(argc, argv)) {
    catchInterrupts();
    return runSuggestCommand(argc, argv, separator.empty() ? "," : separator, gCancel);
  }
  Options options = parseOptions(argc, argv, separator.empty() ? "," : separator);
  catchInterrupts();
  // Into a file or a pipe the lines go in large writes; a terminal shows each line as it comes.
  static char outBuffer[1 << 16];
  if (isatty(fileno(stdout)) == 0) std::setvbuf(stdout, outBuffer, _IOFBF, sizeof outBuffer);

  // Lines (or JSON objects) go out as rows complete in order. On a terminal that shows them too, they are
  // the progress. A write that fails stops the run.
  StandardOutput output(&gCancel);
  StreamedList results(options.json ? nullptr : stdout,
                       isatty(fileno(stdout)) == 0 ? StreamedList::kChunk : 0,
                       [&output](int error) { output.failed(error); });
  TerminalProgress progress(isatty(fileno(stderr)) != 0 && isatty(fileno(stdout)) == 0,
                            options.settings.decimalSeparator);
  WantedOutputs wanted;
  if (options.json) wanted.json = [&output](std::string_view text) { output.write(text); };
  wanted.table = !options.table.empty();
  // The chart, the header and the report are all of the first row with a result.
  wanted.first = !options.plot.empty() || !options.firmware.empty() || !options.report.empty();
  std::unique_ptr<QGuiApplication> chartFonts;
  if (!options.plot.empty() || !options.report.empty()) chartFonts = chartApplication();
  const RunKept kept =
      runFileWithOutputs(options.file, options.settings, std::move(wanted), results, progress, gCancel);
  const RunOutcome& outcome = kept.outcome;
  progress.clear();
  results.flush();
  // Lines that were not written are no result: no table, no chart, no status of a finished run.
  if (!output.flush()) return reportOutputFailure(output);
  // The table of the rows done, unless the run ended in the middle of one.
  if (!options.table.empty() &&
      (outcome.kind == RunOutcome::Kind::kFinished || outcome.kind == RunOutcome::Kind::kBadCell)) {
    if (const std::optional<int> status =
            writeOutput([&] { writeThresholdTable(options.table, kept.table, &gCancel); }))
      return *status;
  }
  // The chart of the first row with a result, under the same condition as the table.
  if (!options.plot.empty() &&
      (outcome.kind == RunOutcome::Kind::kFinished || outcome.kind == RunOutcome::Kind::kBadCell)) {
    if (const std::optional<int> status = writeOutput([&] {
          const std::optional<ChartInput> input =
              kept.first ? chartInput(*kept.first, options.settings) : std::nullopt;
          if (!input)
            throw FailureError(makeFailure(FailureKind::kFile, options.entered.goodResultsOnly
                                                                   ? cli_texts::kNoSuitableChartRow
                                                                   : cli_texts::kNoChartRow));
          writeFirstRowChart(options.plot, *input, options.plotOptions, &gCancel);
        }))
      return *status;
  }

  // The firmware header of the first row with a result, under the same condition as the table. The report of
  // the same row takes its tables from it.
  std::optional<FirmwareTables> headerTables;
  if (!options.firmware.empty() &&
      (outcome.kind == RunOutcome::Kind::kFinished || outcome.kind == RunOutcome::Kind::kBadCell))
    if (std::optional<int> status = writeFirmware(options, kept.first, headerTables)) return *status;

  // The report of the first row with a result, under the same condition as the table.
  if (!options.report.empty() &&
      (outcome.kind == RunOutcome::Kind::kFinished || outcome.kind == RunOutcome::Kind::kBadCell))
    if (std::optional<int> status = writeOutput([&] {
          if (!kept.first)
            throw FailureError(makeFailure(FailureKind::kFile, options.entered.goodResultsOnly
                                                                   ? cli_texts::kNoSuitableReportRow
                                                                   : cli_texts::kNoReportRow));
          writeDesignReport(options.report, *kept.first, options.settings, {options.file, reportDate()},
                            headerTables ? &*headerTables : nullptr);
        }))
      return *status;

  switch (outcome.kind) {
    case RunOutcome::Kind::kFinished:
      std::fprintf(stderr, "%s\n", texts::kStatusFinished);
      return kExitDone;
    case RunOutcome::Kind::kCancelled:
      std::fprintf(stderr, "%s\n", texts::kStatusCancelled);
      return kExitInterrupted;
    case RunOutcome::Kind::kBadCell:
      std::fprintf(stderr, "%s\n%s\n", badCellMessage(outcome.bad).c_str(), texts::kStatusFinished);
      return kExitBadCell;
    case RunOutcome::Kind::kFailed:
      break;
  }
  if (outcome.failure.kind == FailureKind::kMemory) {
    std::fprintf(stderr, "%s: %s\n", texts::kMemoryTitle, texts::kMemoryMessage);
    return kExitMemory;
  }
  // A table that cannot be opened or read: its own message names the file and the cause.
  if (outcome.failure.kind == FailureKind::kFile) {
    std::fprintf(stderr, "tarvelin-check: %s\n", outcome.failure.description.c_str());
    return kExitUsageError;
  }
  std::fprintf(stderr, "%s\n", standardFailureMessage(texts::kRunProcedure, outcome.failure).c_str());
  return outcome.failure.kind == FailureKind::kOverflow ? kExitMemory : kExitUsageError;
}
