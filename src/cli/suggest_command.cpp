// The series search on the command line: its arguments, its progress on a terminal, its rows as lines or
// JSON, and the table of rows to check.
#include "cli/suggest_command.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <variant>
#include <vector>

#include "analysis/defaults.h"
#include "cli/cli_texts.h"
#include "cli/options.h"
#include "cli/output_path.h"
#include "cli/standard_output.h"
#include "cli/terminal_caption.h"
#include "common/failure.h"
#include "common/filled_text.h"
#include "common/number_text.h"
#include "common/texts.h"
#include "export/row_table.h"
#include "export/table_file.h"
#include "session/suggest_run.h"
#include "suggest/e_series.h"
#include "suggest/series_search.h"
#include "suggest/suggestion_lines.h"

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace tarvelin {

namespace {

struct SuggestOptions {
  std::optional<int> conductors;
  ESeries series = kSearchSeriesDefault;
  bool seriesGiven = false;
  std::string stock;  // --stock FILE: the values of a table in place of the series
  double low = kSearchLowDefault, high = kSearchHighDefault;
  ToleranceSettings tolerance;
  bool analyserErrorGiven = false;
  std::string analyserError;  // as given, held below the supply voltage once every option is read
  std::optional<std::string> preciseTolerance;  // as given, held below the resistor tolerance likewise
  EnteredTolerance path;  // the tester's path and drift as entered, resolved once every option is read
  // The measuring chain as entered, resolved as the tolerance mode resolves it.
  EnteredAdc adc;
  std::optional<std::string> firstAdcSubOption;  // the first ADC option other than --adc-bits
  ResolvedAdc chain;
  int count = kSearchCountDefault;
  double seconds = kSearchSecondsDefault;
  uint64_t seed = kSearchSeedDefault;
  int threads = 0;
  bool largest = false;
  bool json = false;
  std::string out;
  bool outGiven = false;
};

void parseRange(const std::string& text, const std::string& separator, SuggestOptions& options) {
  // Exactly two dots between two numbers: "100...1000" is no range (it would read as 100..0.1).
  const size_t dots = text.find("..");
  if (dots == std::string::npos) usageError(filled(cli_texts::kRangeForm, {text}));
  const std::string low = text.substr(0, dots), high = text.substr(dots + 2);
  if (high.empty() || high.front() == '.' || high.find("..") != std::string::npos)
    usageError(filled(cli_texts::kRangeForm, {text}));
  options.low = numberOption("--range", low.c_str(), separator, 0, kNoUpperLimit, false);
  options.high = numberOption("--range", high.c_str(), separator, 0, kNoUpperLimit, false);
}

SuggestOptions parseSuggestOptions(int argc, char** argv, const std::string& separator) {
  SuggestOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) usageError(filled(cli_texts::kNeedsValue, {arg}));
      return argv[++i];
    };
    if (arg == "--suggest") {
      // One value passes, for the search to say why one is too few.
      const char* text = value();
      const double n = parsedNumber(arg, text, separator,
                                    rangeText(kMinSuggestConductors, kMaxSuggestConductors, true, separator));
      if (n != 1 && (n < kMinSuggestConductors || n > kMaxSuggestConductors))
        outOfRange(arg, text, rangeText(kMinSuggestConductors, kMaxSuggestConductors, true, separator));
      options.conductors = wholeOption(arg, text, separator, 1, kMaxSuggestConductors);
    } else if (arg == "--series") {
      const std::string name = value();
      std::optional<ESeries> series = parseSeries(name);
      if (!series) usageError(filled(cli_texts::kUnknownSeries, {name}));
      options.series = *series;
      options.seriesGiven = true;
    } else if (arg == "--stock") {
      options.stock = value();
      if (options.stock.empty()) usageError(cli_texts::kStockEmpty);
    } else if (arg == "--range") {
      parseRange(value(), separator, options);
    } else if (arg == FieldNames{}.preciseTolerance) {
      options.preciseTolerance = value();  // checked against the resistor tolerance once all are read
    } else if (std::optional<SettingsField> field = toleranceOption(arg);
               field && *field != SettingsField::kFixedShunt) {
      readToleranceOption(*field, value(), separator, options.tolerance);
      if (*field == SettingsField::kAnalyserError) {
        options.analyserErrorGiven = true;
        options.analyserError = argv[i];
      }
    } else if (std::optional<SettingsField> pathField = pathOption(arg)) {
      readPathOption(*pathField, value(), separator, options.path);
    } else if (std::optional<SettingsField> adcField = adcOption(arg);
               adcField && *adcField >= SettingsField::kAdcBits && *adcField <= SettingsField::kShuntSeries) {
      // The yield's options are not the search's (--seed is the search's own).
      EnteredSettings entered;
      entered.adc = options.adc;
      readAdcOption(*adcField, value(), separator, entered);
      options.adc = entered.adc;
      if (*adcField != SettingsField::kAdcBits && !options.firstAdcSubOption) options.firstAdcSubOption = arg;
    } else if (arg == "--voltage") {
      options.tolerance.supplyVoltage = numberOption(arg, value(), separator, 0, kNoUpperLimit, false);
    } else if (arg == "--count") {
      options.count = wholeOption(arg, value(), separator, kSuggestCountLowest, kSuggestCountHighest);
    } else if (arg == "--seconds") {
      options.seconds =
          numberOption(arg, value(), separator, kSearchSecondsAbove, kSearchSecondsHighest, false);
    } else if (arg == "--seed") {
      options.seed = static_cast<uint64_t>(wholeOption(arg, value(), separator, 0, 2147483647));
    } else if (arg == "--threads") {
      options.threads = wholeOption(arg, value(), separator, 1, 256);
    } else if (arg == "--max-conductors") {
      options.largest = true;
    } else if (arg == "--json") {
      options.json = true;
    } else if (arg == "--out") {
      options.out = value();
      options.outGiven = true;
    } else if (!arg.empty() && arg[0] == '-') {
      usageError(filled(cli_texts::kUnknownSuggestOption, {arg}));
    } else {
      usageError(filled(cli_texts::kSuggestNeedsNoFile, {arg}));
    }
  }
  if (options.seriesGiven && !options.stock.empty()) usageError(cli_texts::kStockAndSeries);
  // The tolerance mode's usage errors of the ADC's options.
  if (options.firstAdcSubOption && !options.adc.bits)
    usageError(*options.firstAdcSubOption + cli_texts::kNeedsAdcBits);
  if (options.adc.bits && options.analyserErrorGiven) usageError(cli_texts::kAnalyserErrorWithAdc);
  if (options.analyserErrorGiven) {
    const FieldResolution error = resolveField(SettingsField::kAnalyserError, options.analyserError,
                                               FieldNames{}, options.tolerance.supplyVoltage, separator);
    if (const SettingsProblem* problem = std::get_if<SettingsProblem>(&error)) usageError(problem->message);
  }
  if (options.preciseTolerance) {
    const FieldResolution precise = resolvePreciseTolerance(
        *options.preciseTolerance, options.tolerance.resistorTolerance, FieldNames{}, separator);
    if (const SettingsProblem* problem = std::get_if<SettingsProblem>(&precise)) usageError(problem->message);
    options.tolerance.preciseTolerance = std::get<std::optional<double>>(precise);
  }
  {
    // Each value was checked as it was read.
    const ToleranceResolution path = resolveTolerance(options.path, std::nullopt, 0, FieldNames{}, separator);
    if (const SettingsProblem* problem = std::get_if<SettingsProblem>(&path)) usageError(problem->message);
    const ToleranceSettings& given = std::get<ToleranceSettings>(path);
    ToleranceSettings& t = options.tolerance;
    t.pathMin = given.pathMin;
    t.pathMax = given.pathMax;
    t.tempco = given.tempco;
    t.shuntTempco = given.shuntTempco;
    t.temperatureMin = given.temperatureMin;
    t.temperatureMax = given.temperatureMax;
  }
  if (options.adc.referenceTolerance && (!options.adc.reference || *options.adc.reference == "supply"))
    usageError(cli_texts::kNeedsFixedReference);
  // Every value was checked as it was read: resolving names no field.
  AdcResolution chain = resolveAdc(options.adc, FieldNames{}, separator);
  if (const SettingsProblem* problem = std::get_if<SettingsProblem>(&chain)) usageError(problem->message);
  options.chain = std::get<ResolvedAdc>(chain);
  if (!options.conductors) {
    if (!options.largest) usageError(cli_texts::kNoConductors);
    options.conductors = kMinSuggestConductors;
  }
  // The table file is checked now, not after the whole search.
  if (options.outGiven)
    checkOutputPath(options.out,
                    {"--out", tableFormatOf(options.out) != TableFormat::kOther, cli_texts::kOutFormat,
                     texts::kRowTableWriteFailed},
                    {{options.stock, cli_texts::kOutputIsTheStock}});
  return options;
}

}  // namespace

bool isSuggestCommand(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--suggest") == 0 || std::strcmp(argv[i], "--max-conductors") == 0) return true;
  return false;
}

int runSuggestCommand(int argc, char** argv, const std::string& separator, const std::atomic<bool>& cancel) {
  SuggestOptions options = parseSuggestOptions(argc, argv, separator);
  SuggestRequest request;
  request.series = options.series;
  request.stockFile = options.stock;
  request.low = options.low;
  request.high = options.high;
  request.conductors = *options.conductors;
  request.count = options.count;
  request.seconds = options.seconds;
  request.seed = options.seed;
  request.threads = options.threads;
  request.largest = options.largest;
  request.tolerance = options.tolerance;
  request.adc = options.chain.adc;
  request.shuntSeries = options.chain.shuntSeries;
  request.decimalSeparator = separator;
  const std::string problem = suggestProblem(request);
  if (!problem.empty()) usageError(problem);

  TerminalCaption caption(isatty(fileno(stderr)) != 0);
  const SuggestOutcome outcome = runSuggestion(request, cancel, [&](int n, const SearchProgress& p) {
    caption.show([&] { return suggestProgressCaption(n, p, separator); });
  });
  caption.clear();
  // Found by reading the stock list.
  if (!outcome.problem.empty()) usageError(outcome.problem);
  // Cancelled before the first row was found: nothing to show.
  if (outcome.cancelled && outcome.rows.empty()) {
    std::fprintf(stderr, "%s\n", texts::kStatusCancelled);
    return kExitInterrupted;
  }
  if (outcome.failure) {
    if (outcome.failure->kind == FailureKind::kFile) {
      std::fprintf(stderr, "tarvelin-check: %s\n", outcome.failure->description.c_str());
      return kExitUsageError;
    }
    if (outcome.failure->kind == FailureKind::kMemory) {
      std::fprintf(stderr, "%s: %s\n", texts::kMemoryTitle, texts::kMemoryMessage);
      return kExitMemory;
    }
    if (outcome.failure->kind == FailureKind::kOverflow) {
      std::fprintf(stderr, "%s", cli_texts::kSuggestOverflow);
      return kExitMemory;
    }
    std::fprintf(stderr, "%s\n", standardFailureMessage(texts::kRunProcedure, *outcome.failure).c_str());
    return kExitUsageError;
  }
  // The budget ended inside the first evaluations: a row of many values takes long to analyse.
  if (outcome.rows.empty()) {
    std::fprintf(stderr, cli_texts::kNoRowInBudget, numberText(options.seconds, separator).c_str(),
                 outcome.conductors);
    return kExitUsageError;
  }

  StandardOutput output;
  if (options.json) {
    const RunSettings settings = suggestionSettings(request);
    for (size_t i = 0; i < outcome.rows.size(); ++i)
      output.write(suggestionJson(static_cast<int>(i) + 1, outcome.rows[i], settings,
                                  i == 0 && outcome.change ? &*outcome.change : nullptr) +
                   "\n");
  } else {
    for (const std::string& line : outcome.lines) output.write(line + "\n");
  }
  // Rows that were not written are no result: no table either.
  if (!output.flush()) return reportOutputFailure(output);

  if (options.outGiven) {
    std::vector<std::vector<double>> rows;
    for (const SuggestedRow& row : outcome.rows) rows.push_back(row.values);
    // The rows kept on cancel are written too: the cancel that stopped the search does not stop their
    // table (a second Ctrl-C ends the program).
    if (const std::optional<int> status =
            writeOutput([&] { writeRowTable(options.out, rows, outcome.cancelled ? nullptr : &cancel); }))
      return *status;
  }
  // Stopped early: the rows found so far are the output, and the status is still that of an interrupt.
  if (outcome.cancelled) {
    std::fprintf(stderr, "%s\n", texts::kStatusCancelled);
    return kExitInterrupted;
  }
  std::fprintf(stderr, "%s\n", texts::kStatusFinished);
  return kExitDone;
}

}  // namespace tarvelin
