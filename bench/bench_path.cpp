// The tolerance analysis in volts and in 12-bit ADC codes with the tester's path (0 … 0.2 Ω per conductor)
// and a drift (25 ppm/K resistors, 10 ppm/K shunt, −40 … 85 °C) against the same analysis without them, on
// the same row: each analysis timed alone (the ordered table built once beforehand), and the row's whole
// work (table and analysis), where the path's analysis orders the states itself and needs no nominal table,
// and the row as the checker runs it (the run engine on a table of that row, its lines made); best of five.
//
//   bench_path [low n = 16] [high n = 22] [threads = 0 (all cores)]
//
// "defaults" are the checker's tolerances (1 % resistors: these rows do not separate, the search of the
// largest tolerance ends at once); "ideal parts" makes the shunt, supply and analyser exact and the
// resistors 0.0001 %, so every row is searched in full without a path (with one the drift alone overlaps
// these rows' closest states, and the search ends at once); "ideal parts, slight path" takes a path of
// 1 nΩ and a drift of 1e-7 ppm/K, which keep the states as far apart as without them (tolerances of 1e-11 at
// n = 20), so both analyses search in full.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "analysis/adc_codes.h"
#include "analysis/path_ends.h"
#include "analysis/tolerance.h"
#include "check/parallel.h"
#include "run/line_list.h"
#include "run/run_engine.h"
#include "support/bench_rows.h"
#include "support/memory_workbook.h"

namespace {

using namespace tarvelin;

template <typename Work>
double best(Work&& work, int repeats = 5) {
  double fastest = 1e300;
  for (int r = 0; r < repeats; ++r) {
    const auto start = std::chrono::steady_clock::now();
    work();
    fastest =
        std::min(fastest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return fastest;
}

ToleranceSettings withPath(ToleranceSettings s, double path, double tempco) {
  s.pathMin = 0;
  s.pathMax = path;
  s.tempco = tempco;
  s.shuntTempco = tempco / 2.5;
  s.temperatureMin = -40;
  s.temperatureMax = 85;
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  const int low = argc > 1 ? std::atoi(argv[1]) : 16;
  const int high = argc > 2 ? std::atoi(argv[2]) : 22;
  const int threads = threadCount(argc > 3 ? std::atoi(argv[3]) : 0);
  SilentProgress silent;
  const std::atomic<bool> cancel{false};
  WorkPoll poll(silent, cancel, threads);
  std::printf("Threads: %d.\n\n", threads);
  std::printf(
      "| n | case | analysis | plain | path + drift | ratio | table + analysis: plain | path + drift | ratio "
      "| run: plain | path + drift | ratio |\n|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  ToleranceSettings ideal;
  ideal.resistorTolerance = 1e-6;
  ideal.shuntTolerance = 0;
  ideal.analyserError = 0;
  AdcSettings adc;
  adc.bits = 12;
  // What the path's analysis builds beside the plain one's: its order of the states (the sums with their
  // masks), against the ordered table alone; printed after the table.
  std::string builds;
  for (int n = low; n <= high; ++n) {
    const std::vector<double> row = reference::benchRow(n);
    {
      const ToleranceSettings path = withPath({}, 0.2, 25);
      const double order = best([&] { PathEnds ends(row, path, poll); });
      const double table = best([&] { ConnectionValues built(row, poll); });
      char text[160];
      std::snprintf(text, sizeof text,
                    "n = %d: the order of the states %.1f ms, the ordered table %.1f ms.\n", n, order * 1e3,
                    table * 1e3);
      builds += text;
    }
    const ConnectionValues values(row, poll);
    const reference::MemoryWorkbook book = reference::MemoryWorkbook::ofNumbers({row});
    struct Case {
      const char* name;
      ToleranceSettings plain, path;
    };
    for (const Case& c :
         {Case{"defaults", {}, withPath({}, 0.2, 25)}, Case{"ideal parts", ideal, withPath(ideal, 0.2, 25)},
          Case{"ideal parts, slight path", ideal, withPath(ideal, 1e-9, 1e-7)}}) {
      const char* name = c.name;
      const ToleranceSettings& plain = c.plain;
      const ToleranceSettings& path = c.path;
      auto volts = [&](const ToleranceSettings& s) {
        return best([&] { analyseTolerance(values, row, s, poll); });
      };
      auto codes = [&](const ToleranceSettings& s) {
        return best([&] { analyseAdc(values, row, s, adc, poll); });
      };
      // The plain analysis reads the ordered table; the path's orders the states itself.
      auto wholeVolts = [&](const ToleranceSettings& s) {
        return best([&] {
          const ConnectionValues table = needsEnds(s) ? ConnectionValues() : ConnectionValues(row, poll);
          analyseTolerance(table, row, s, poll);
        });
      };
      auto wholeCodes = [&](const ToleranceSettings& s) {
        return best([&] {
          const ConnectionValues table = needsEnds(s) ? ConnectionValues() : ConnectionValues(row, poll);
          analyseAdc(table, row, s, adc, poll);
        });
      };
      // The checker's run of the row: the engine decides what the row's analysis needs.
      auto run = [&](const ToleranceSettings& s, bool inCodes) {
        RunSettings settings;
        settings.mode = Mode::kTolerance;
        settings.threads = threads;
        settings.tolerance = s;
        if (inCodes) settings.adc = adc;
        return best([&] {
          LineList lines;
          runCheck(book, settings, lines, silent, cancel);
        });
      };
      const double vp = volts(plain), vq = volts(path), wp = wholeVolts(plain), wq = wholeVolts(path);
      const double rp = run(plain, false), rq = run(path, false);
      std::printf(
          "| %d | %s | volts | %.1f ms | %.1f ms | %.2f | %.1f ms | %.1f ms | %.2f | %.1f ms | %.1f ms | "
          "%.2f |\n",
          n, name, vp * 1e3, vq * 1e3, vq / vp, wp * 1e3, wq * 1e3, wq / wp, rp * 1e3, rq * 1e3, rq / rp);
      const double cp = codes(plain), cq = codes(path), xp = wholeCodes(plain), xq = wholeCodes(path);
      const double kp = run(plain, true), kq = run(path, true);
      std::printf(
          "| %d | %s | 12-bit codes | %.1f ms | %.1f ms | %.2f | %.1f ms | %.1f ms | %.2f | %.1f ms | %.1f "
          "ms | "
          "%.2f |\n",
          n, name, cp * 1e3, cq * 1e3, cq / cp, xp * 1e3, xq * 1e3, xq / xp, kp * 1e3, kq * 1e3, kq / kp);
      std::fflush(stdout);
    }
  }
  std::printf("\n%s", builds.c_str());
  return 0;
}
