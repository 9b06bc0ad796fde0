// The design report's content from a record and its settings.
#include "report/report_content.h"

#include <algorithm>
#include <cmath>
#include <queue>

#include "analysis/adc_codes.h"
#include "analysis/tolerance.h"
#include "chart/tolerance_chart.h"
#include "common/number_text.h"
#include "common/texts.h"
#include "export/firmware_header.h"
#include "report/report_texts.h"
#include "run/record_lines.h"
#include "session/output_rows.h"

namespace tarvelin {

namespace {

namespace rt = report_texts;

// Tables of readings and resistances round to this many digits: all of them are in the threshold table.
constexpr int kTableDigits = 6;
// Conductor and resistor columns side by side in the title block.
constexpr size_t kConductorPairsPerLine = 3;

// Settings hold tolerances as fractions, so 0.01 is shown as 1 with the percent sign; the space
// before the sign comes from kPercent.
std::string percent(double fraction, const std::string& separator) {
  return numberText(fraction * 100, separator) + rt::kPercent;
}

// Only for table cells: the settings block uses numberText, and margins in ADC steps take four
// digits instead of six.
std::string rounded(double value, const std::string& separator) {
  return significantText(value, kTableDigits, separator);
}

// Lays the values out row by row, three conductor and resistor pairs to a line. Seven values give
// three rows, the last with conductor 7 and two empty pairs. No values give the header alone.
ReportTable conductorTable(const std::vector<double>& values, const std::string& separator) {
  ReportTable table;
  for (size_t c = 0; c < kConductorPairsPerLine; ++c) {
    table.header.insert(table.header.end(), {rt::kConductor, rt::kResistorOhm});
    // Three pairs of 0.13 and 0.2 take 0.99 of the text width; another pair per line would need
    // smaller shares.
    table.widths.insert(table.widths.end(), {0.13, 0.2});
  }
  for (size_t i = 0; i < values.size(); i += kConductorPairsPerLine) {
    std::vector<std::string> row;
    // Runs past the end of values on purpose: the missing pairs become empty cells, so each row
    // has as many cells as the header. The bounds check must come before values[k] is read.
    for (size_t k = i; k < i + kConductorPairsPerLine; ++k) {
      row.push_back(k < values.size() ? std::to_string(k + 1) : std::string());
      row.push_back(k < values.size() ? numberText(values[k], separator) : std::string());
    }
    table.rows.push_back(std::move(row));
  }
  return table;
}

// Builds the settings block in the order it is read. A field that depends on an optional setting
// is left out when that setting is absent, so the number of fields varies and nothing may address
// them by position.
std::vector<ReportField> settingsFields(const RunSettings& settings) {
  const std::string& sep = settings.decimalSeparator;
  const ToleranceSettings& t = settings.tolerance;
  std::vector<ReportField> fields{
      {rt::kMode, settings.adc ? rt::kModeToleranceAdc : rt::kModeTolerance},
      {rt::kResistorTolerance, percent(t.resistorTolerance, sep)},
      {rt::kShuntTolerance, percent(t.shuntTolerance, sep)},
      {rt::kSupply, numberText(t.supplyVoltage, sep) + rt::kVolt},
      {rt::kSupplyTolerance, percent(t.supplyTolerance, sep)},
  };
  // Which conductors take it is the row's own choice, said by its lines.
  if (t.preciseTolerance) fields.emplace_back(rt::kPreciseTolerance, percent(*t.preciseTolerance, sep));
  // The two branches exclude each other: with the ADC its bits, reference and errors are listed,
  // without it the analyser's error in volts takes their place.
  if (const std::optional<AdcSettings>& adc = settings.adc) {
    fields.emplace_back(rt::kAdcBits, std::to_string(adc->bits) + rt::kBits);
    // Without a reference of its own the ADC measures against the supply, so the text names the
    // ratiometric measurement and referenceTolerance is not shown.
    fields.emplace_back(rt::kAdcReference, adc->reference ? numberText(*adc->reference, sep) + rt::kVolt +
                                                                rt::kAdcReferenceTolerance +
                                                                percent(adc->referenceTolerance, sep)
                                                          : std::string(rt::kAdcReferenceSupply));
    // This error is in ADC steps and is printed as stored, while the gain error below is a
    // fraction and goes through percent.
    fields.emplace_back(rt::kAdcError, numberText(adc->error, sep) + rt::kLsb);
    fields.emplace_back(rt::kAdcGainError, percent(adc->gainError, sep));
  } else {
    fields.emplace_back(rt::kAnalyserError, numberText(t.analyserError, sep) + rt::kVolt);
  }
  // A fixed shunt wins over a series. The series is named only with the ADC; without it the shunt
  // is described as free even if shuntSeries is set.
  if (t.fixedShunt)
    fields.emplace_back(rt::kShunt, rt::kShuntFixed + numberText(*t.fixedShunt, sep) + rt::kOhm);
  else if (settings.adc && settings.shuntSeries)
    fields.emplace_back(rt::kShunt, rt::kShuntSeries + *settings.shuntSeries);
  else
    fields.emplace_back(rt::kShunt, rt::kShuntFree);
  // The tester's path, when it is given, as its lines say it.
  if (t.hasPath())
    fields.emplace_back(rt::kPathResistance, t.pathMin == t.pathMax
                                                 ? numberText(t.pathMax, sep) + rt::kOhm
                                                 : rt::kFrom + numberText(t.pathMin, sep) + rt::kTo +
                                                       numberText(t.pathMax, sep) + rt::kOhm);
  // Temperatures are listed only along with a drift, since they matter here only through it.
  if (t.hasDrift()) {
    // Shows the coefficient and the drift it leads to, for example ±100 ppm/K (уход ±0,65 %) for a
    // drift of 0.0065. The bracket closed here is opened inside kDrift.
    auto tempco = [&](double ppm, double drift) {
      return rt::kPlusMinus + numberText(ppm, sep) + rt::kPpm + rt::kDrift + numberText(drift * 100, sep) +
             rt::kPercent + ")";
    };
    fields.emplace_back(rt::kTempco, tempco(t.tempco, t.drift()));
    fields.emplace_back(rt::kShuntTempco, tempco(t.shuntTempco, t.shuntDrift()));
    fields.emplace_back(rt::kTemperature, rt::kFrom + temperatureText(t.temperatureMin, sep) + rt::kTo +
                                              temperatureText(t.temperatureMax, sep) + rt::kCelsius);
  }
  // The number of testers, the distribution and the seed are listed together, because the yield
  // figures depend on all three.
  if (const std::optional<YieldSettings>& yield = settings.yield) {
    fields.emplace_back(rt::kYieldTesters, std::to_string(yield->testers));
    fields.emplace_back(rt::kYieldDistribution, yield->distribution == YieldDistribution::kNormal
                                                    ? rt::kYieldNormal
                                                    : rt::kYieldUniform);
    fields.emplace_back(rt::kYieldSeed, std::to_string(yield->seed));
  }
  if (settings.goodResultsOnly) fields.emplace_back(rt::kGoodOnly, rt::kYes);
  return fields;
}

// Quotes the chart's own name for the state, so that the pairs table and the yield block call a
// state the same thing.
std::string stateName(const LevelChart& chart, uint32_t mask) {
  return "«" + chart.conductorsOf(mask) + "»";
}

// The kReportPairs neighbours of the smallest gaps, smallest first (equal gaps by ascending reading): one
// pass over the row's bands.
ReportTable tightestPairs(const LevelChart& chart, const std::string& separator) {
  // A chart with adcBits above 0 is in ADC codes, otherwise in volts; this picks the units of both
  // the headings and the cells.
  const bool codes = chart.adcBits > 0;
  ReportTable table{{rt::kNumber, rt::kLower, rt::kUpper, codes ? rt::kMarginLsb : rt::kMarginVolt,
                     codes ? rt::kThresholdCode : rt::kThresholdVolt},
                    {0.06, 0.27, 0.27, 0.24, 0.16},
                    {}};
  using Gap = std::pair<double, int64_t>;
  // Gaps are ordered by size and then by band index, so the top is the kept gap to give up first.
  // Holding at most kReportPairs of them keeps memory small however many bands the row has.
  std::priority_queue<Gap> kept;  // the largest kept gap on top
  // There is one gap fewer than bands: a chart of one band gives a table without rows.
  for (int64_t i = 0; i + 1 < chart.size(); ++i) {
    const Gap gap{chart.gapAfter(i), i};
    if (kept.size() < kReportPairs) {
      kept.push(gap);
    } else if (gap < kept.top()) {
      // The index only grows, so a later gap equal to the top is not less than it and the earlier
      // pair stays: with (0.5, 7) on top, (0.5, 9) is passed over.
      kept.pop();
      kept.push(gap);
    }
  }
  std::vector<Gap> gaps;
  for (; !kept.empty(); kept.pop()) gaps.push_back(kept.top());
  // The queue gives its gaps up largest first; sorting puts the tightest pair at the head, with
  // ties by ascending index.
  std::sort(gaps.begin(), gaps.end());
  std::vector<int64_t> bands;
  // Each gap asks for two bands, the lower and then the upper, so the masks of gap k are at 2k and
  // 2k + 1. Gaps 4 and 5 together ask for 4, 5, 5, 6: the repeated band must stay, or the later
  // positions would shift.
  for (const Gap& g : gaps) bands.insert(bands.end(), {g.second, g.second + 1});
  const std::vector<uint32_t> masks = chart.masks(bands);
  for (size_t k = 0; k < gaps.size(); ++k) {
    const int64_t i = gaps[k].second;
    // In codes a threshold is printed only when the chart tells the two bands apart; otherwise the
    // cell says that they overlap. In volts the number is printed in either case.
    const std::string threshold =
        codes ? (chart.toldApartAfter(i) ? std::to_string(static_cast<uint32_t>(chart.thresholdAfter(i)))
                                         : std::string(rt::kOverlap))
              : rounded(chart.thresholdAfter(i), separator);
    // The first cell is the rank by tightness, not the number the state has in the threshold
    // table.
    table.rows.push_back(
        {std::to_string(k + 1), stateName(chart, masks[2 * k]), stateName(chart, masks[2 * k + 1]),
         // The margin as the row's lines say the tightest one.
         codes ? significantText(gaps[k].first, 4, separator) : numberText(gaps[k].first, separator),
         threshold});
  }
  return table;
}

// The empty table in volts. Its eight widths add up to 1, and the rows made in wholeTable and
// cutTable must fill the same eight columns in the same order.
ReportTable voltTableFrame() {
  return {{rt::kNumber, rt::kTableConductors, rt::kResistanceOhm, rt::kReadingVolt, rt::kLowVolt,
           rt::kHighVolt, rt::kThresholdVolt, rt::kMarginVolt},
          {0.06, 0.22, 0.13, 0.11, 0.11, 0.11, 0.13, 0.13},
          {}};
}

// The same for ADC codes, with seven columns: there is no nominal reading, and the code limits
// replace the voltage limits.
ReportTable codeTableFrame() {
  return {{rt::kNumber, rt::kStates, rt::kResistanceOhm, rt::kCodeLow, rt::kCodeHigh, rt::kThresholdCode,
           rt::kMarginLsb},
          {0.06, 0.3, 0.16, 0.11, 0.11, 0.12, 0.14},
          {}};
}

// Mask 0 means that no conductor is connected. The tables in codes can hold this state, so it
// needs words where a list of numbers would have nothing to list.
std::string conductorsOrOpen(uint32_t mask) {
  return mask == 0 ? std::string(rt::kOpenState) : conductorNumbersText(mask);
}

// The whole table, from the bands the threshold table and the firmware header are written from.
ReportTable wholeTable(const RowRecord& record, const RunSettings& settings, double shunt) {
  const std::string& sep = settings.decimalSeparator;
  if (settings.adc) {
    // The codes are worked out again for the shunt passed in, the one the record's result was
    // found with, so the table agrees with the result lines.
    const AdcCodes codes = adcCodes(record.values, recordTolerances(record, settings.tolerance),
                                    atChosenShunt(*settings.adc), shunt);
    ReportTable table = codeTableFrame();
    // States in codes are numbered from 0 and the volt table below from 1; reportContent allows
    // for this in the line about a cut table, so change them together.
    for (size_t k = 0; k < codes.bands.size(); ++k) {
      const AdcBand& band = codes.bands[k];
      // A threshold and a margin lie between a band and the next one. The last band has neither,
      // and the check also keeps thresholds[k] and bands[k + 1] within range.
      const bool last = k + 1 == codes.bands.size();
      table.rows.push_back(
          {std::to_string(k), conductorsOrOpen(band.mask),
           band.mask == 0 ? std::string("—") : rounded(band.resistance, sep), std::to_string(band.codeLo),
           std::to_string(band.codeHi), last ? std::string() : std::to_string(codes.thresholds[k]),
           last ? std::string() : significantText(codes.bands[k + 1].xLo - band.xHi, 4, sep)});
    }
    return table;
  }
  const std::vector<ConnectionBand> bands =
      connectionBands(record.values, recordTolerances(record, settings.tolerance), shunt);
  ReportTable table = voltTableFrame();
  for (size_t k = 0; k < bands.size(); ++k) {
    const ConnectionBand& band = bands[k];
    const bool last = k + 1 == bands.size();
    // The threshold is halfway between this band's top and the next one's bottom: 1.2 V and 1.3 V
    // give a threshold of 1.25 V and a margin of 0.1 V. Where bands overlap the margin is
    // negative.
    table.rows.push_back({std::to_string(k + 1), conductorNumbersText(band.mask),
                          rounded(band.resistance, sep), rounded(band.reading, sep), rounded(band.lo, sep),
                          rounded(band.hi, sep),
                          last ? std::string() : rounded((band.hi + bands[k + 1].lo) / 2, sep),
                          last ? std::string() : rounded(bands[k + 1].lo - band.hi, sep)});
  }
  return table;
}

// The kReportCutStates states around the tightest pair, from the chart's bands.
ReportTable cutTable(const LevelChart& chart, const std::string& sep, int64_t& first) {
  const bool codes = chart.adcBits > 0;
  const int64_t size = chart.size();
  // A negative tightest counts as 0, so the window then starts at the first state.
  const int64_t centre = std::max<int64_t>(chart.tightest, 0);
  // Puts the pair in the middle: with 511 states and tightest 231 the window is 200 to 263, with
  // 31 rows on either side of 231 and 232. Near an end it is shifted, not shortened: tightest 505
  // would give 474 and is held at 447.
  first = std::clamp<int64_t>(centre - kReportCutStates / 2 + 1, 0, size - kReportCutStates);
  std::vector<int64_t> bands;
  for (int64_t i = first; i < first + kReportCutStates; ++i) bands.push_back(i);
  const std::vector<uint32_t> masks = chart.masks(bands);
  ReportTable table = codes ? codeTableFrame() : voltTableFrame();
  for (int64_t i = first; i < first + kReportCutStates; ++i) {
    // The masks were fetched for the window only, so they are indexed from its start and not by
    // the chart index.
    const uint32_t mask = masks[static_cast<size_t>(i - first)];
    // Compared with the whole chart and not the window: the bottom row of a cut table still shows
    // its threshold and margin to the next state, which is not listed.
    const bool last = i + 1 == size;
    const double resistance = chart.readings->resistance(i);
    if (codes) {
      // The chart keeps the limits of a band as values on the ADC scale; adcCode turns them into
      // the codes that are printed.
      table.rows.push_back(
          {std::to_string(i), conductorsOrOpen(mask), mask == 0 ? std::string("—") : rounded(resistance, sep),
           std::to_string(adcCode(chart.lo(i), chart.adcBits)),
           std::to_string(adcCode(chart.hi(i), chart.adcBits)),
           last                      ? std::string()
           : chart.toldApartAfter(i) ? std::to_string(static_cast<uint32_t>(chart.thresholdAfter(i)))
                                     : std::string(rt::kOverlap),
           last ? std::string() : significantText(chart.gapAfter(i), 4, sep)});
    } else {
      table.rows.push_back({std::to_string(i + 1), conductorNumbersText(mask), rounded(resistance, sep),
                            rounded(chart.nominal(i), sep), rounded(chart.lo(i), sep),
                            rounded(chart.hi(i), sep),
                            last ? std::string() : rounded(chart.thresholdAfter(i), sep),
                            last ? std::string() : rounded(chart.gapAfter(i), sep)});
    }
  }
  return table;
}

// Gives no fields when the row has no firmware header. Tables already made by the caller are
// reused; otherwise they are computed here just for their sizes and checksum.
std::vector<ReportField> firmwareFields(const RowRecord& record, const RunSettings& settings,
                                        const FirmwareTables* header) {
  const std::optional<FirmwareHeaderRow> row = firmwareRow(record, settings);
  if (!row) return {};
  const FirmwareTables tables = header ? *header : firmwareTables(*row);
  // Each conductor is either connected or not, so nine values give 2^9 = 512 states, the open one
  // included. The shift is done in 64 bits.
  return {
      {rt::kFirmwareStates, std::to_string(uint64_t{1} << row->values.size())},
      {rt::kFirmwareBytes,
       std::to_string(tables.bytes()) + rt::kFirmwareBytesUnit + std::to_string(tables.thresholdBytes) +
           rt::kFirmwareMasks + std::to_string(tables.maskBytes) +
           (tables.bandBytes > 0 ? rt::kFirmwareBands + std::to_string(tables.bandBytes) : std::string()) +
           rt::kFirmwareBytesEnd},
      {rt::kFirmwareCrc, crc32Text(tables.crc32)}};
}

// The yield result is already in percent, so it is not multiplied by 100 as the tolerances are. No
// computed yield gives no fields.
std::vector<ReportField> yieldFields(const RowRecord& record, const LevelChart& chart,
                                     const std::string& sep) {
  if (!record.yield) return {};
  const YieldResult& y = *record.yield;
  std::vector<ReportField> fields = {
      {rt::kYieldShare, significantText(y.percent, 4, sep) + rt::kPercent},
      {rt::kYieldIntervalLabel,
       significantText(y.intervalLo, 4, sep) + "…" + significantText(y.intervalHi, 4, sep) + rt::kPercent},
      {rt::kYieldSamples, std::to_string(y.samples)}};
  // Flagged testers and those reading another state are told apart only when the yield was
  // computed with bands.
  if (y.bands) {
    fields.emplace_back(rt::kYieldFlagged, significantText(y.flaggedPercent, 4, sep) + rt::kPercent);
    fields.emplace_back(rt::kYieldOtherState, significantText(y.misreadPercent, 4, sep) + rt::kPercent);
  }
  // This field is always present once there is a yield: either the state misread most often with
  // its number of testers, or the words that none was.
  fields.emplace_back(rt::kYieldMisread, y.mostMisread
                                             ? stateName(chart, *y.mostMisread) + rt::kYieldMisreadBy +
                                                   std::to_string(y.mostMisreadCount)
                                             : std::string(rt::kYieldNone));
  return fields;
}

}  // namespace

// Fills the blocks one by one. The chart has to be made before the yield fields, the pairs and the
// threshold table, which take state names, gaps and the number of states from it.
ReportContent reportContent(const RowRecord& record, const RunSettings& settings, const ReportSource& source,
                            const FirmwareTables* header) {
  const std::string& sep = settings.decimalSeparator;
  ReportContent content;
  content.title = rt::kTitle + std::to_string(record.row);
  content.about = {{rt::kTableFile, source.tableFile},
                   {rt::kRowNumber, std::to_string(record.row)},
                   {rt::kDate, source.date},
                   {rt::kProgram, std::string(texts::kProductName) + rt::kProgramVersion + TARVELIN_VERSION}};
  content.conductors = conductorTable(record.values, sep);
  content.settings = settingsFields(settings);
  content.lines = toleranceRecordLines(record, settings);
  const std::optional<ChartInput> input = chartInput(record, settings);
  content.chart = inputChart(*input);
  content.firmware = firmwareFields(record, settings, header);
  content.yield = yieldFields(record, content.chart, sep);
  content.pairs = tightestPairs(content.chart, sep);
  // The ADC result comes first, as in the result lines; without it the record must hold a
  // tolerance result.
  const double shunt = record.adc ? record.adc->shunt : record.tolerance->shunt;
  // The number of states in the chart decides. A whole table is recomputed from the record, while
  // a cut one reads only its window of the chart. tableCut stays empty for a whole table.
  if (content.chart.size() <= kReportWholeStates) {
    content.table = wholeTable(record, settings, shunt);
  } else {
    int64_t first = 0;
    content.table = cutTable(content.chart, sep, first);
    // Matches the numbers in the first column of cutTable. With first at 200 the line says 200–263
    // in codes and 201–264 in volts.
    const int64_t base = content.chart.adcBits > 0 ? 0 : 1;
    content.tableCut = rt::kTableCut + std::to_string(first + base) + rt::kTableCutTo +
                       std::to_string(first + base + kReportCutStates - 1) + rt::kTableCutOf +
                       std::to_string(content.chart.size()) + rt::kTableCutEnd;
  }
  return content;
}

}  // namespace tarvelin
