// Big tables of short rows: the checker on one thread and on all threads, and the window's run path, each in
// a child process of its own (time and peak memory), on generated .csv tables of random values.
//
//   bench_big_tables [--million | --window | --xlsx] [folder for the tables = /tmp]
//
// Prints a Markdown table. --million adds 300 000 and 1 000 000 rows of 8 values in check-rows mode;
// --window runs only those two; --xlsx checks those two tables as .csv and as .xlsx (the same values, written
// by the program's own workbook writer) on all threads, median of 3, and compares. The window's memory
// is the peak of its run; the copy's, the peak of the whole window process, the copy after the run included.
// "Same lines": the checker's lines on one and on all threads, the window's and the copied text agree.
// "Window run / checker": the window's check run (from the click to the run's end) against the whole checker
// process on all threads; the window's own start and the copy are left out of it. With --window both are the
// medians of 3 runs, and the processor time (user and system, every thread) of the same runs is set side by
// side too: on a machine that other jobs keep busy it tells more than the wall time; and that of the window's
// thread in its run, which commits every row in order and bounds the run when cores are free.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/file_writer.h"
#include "export/xlsx_writer.h"

namespace {

struct Table {
  int rows;
  int values;
  std::vector<const char*> modes;
};

std::string writeTable(const std::string& folder, const Table& table) {
  const std::string path =
      folder + "/bench_" + std::to_string(table.rows) + "x" + std::to_string(table.values) + ".csv";
  if (std::FILE* existing = std::fopen(path.c_str(), "rb")) {
    std::fclose(existing);
    return path;
  }
  std::mt19937_64 random(table.rows * 31 + table.values);
  std::uniform_real_distribution<double> value(10, 100000);
  std::FILE* out = std::fopen(path.c_str(), "wb");
  for (int r = 0; r < table.rows; ++r)
    for (int c = 0; c < table.values; ++c)
      std::fprintf(out, "%.6g%c", value(random), c + 1 < table.values ? ',' : '\n');
  std::fclose(out);
  return path;
}

// The .csv table again as .xlsx: each value's text read back and written as the number it reads as.
std::string writeXlsx(const std::string& csv) {
  const std::string path = csv.substr(0, csv.size() - 4) + ".xlsx";
  if (std::FILE* existing = std::fopen(path.c_str(), "rb")) {
    std::fclose(existing);
    return path;
  }
  std::FILE* in = std::fopen(csv.c_str(), "rb");
  const tarvelin::WriteOutcome outcome = tarvelin::writeFileWhole(path, [&](tarvelin::OutputFile& file) {
    tarvelin::XlsxWriter book(file);
    book.addSheet("Ряды");
    char line[4096];
    while (std::fgets(line, sizeof line, in)) {
      book.newLine();
      for (char* cell = line; *cell && *cell != '\n';) {
        char* end = nullptr;
        book.number(std::strtod(cell, &end));
        cell = *end == ',' ? end + 1 : end;
      }
    }
    book.finish();
  });
  std::fclose(in);
  if (!outcome.ok()) std::fprintf(stderr, "could not write %s\n", path.c_str());
  return path;
}

struct Measure {
  double seconds = 0;
  double cpuSeconds = 0;  // user and system
  double peakMiB = 0;
  std::string output;  // the window's report, or the hash of the checker's lines
};

// Runs `argv` with stdout read here: hashed (FNV-1a) when `hash`, kept otherwise.
Measure runChild(const std::vector<std::string>& args, bool hash) {
  int pipeFd[2];
  if (pipe(pipeFd) != 0) return {};
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFd[1], 1);
    close(pipeFd[0]);
    close(pipeFd[1]);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(pipeFd[1]);
  uint64_t h = 1469598103934665603ull;
  std::string kept;
  char buffer[1 << 16];
  for (ssize_t n; (n = read(pipeFd[0], buffer, sizeof buffer)) > 0;) {
    if (hash)
      for (ssize_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(buffer[i])) * 1099511628211ull;
    else
      kept.append(buffer, static_cast<size_t>(n));
  }
  close(pipeFd[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  Measure m;
  m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  m.peakMiB = usage.ru_maxrss / 1024.0;
  m.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  if (hash) {
    char text[20];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    m.output = text;
  } else {
    m.output = kept;
  }
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  bool million = false;
  bool windowOnly = false;
  bool xlsx = false;
  std::string folder = "/tmp";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--million") == 0)
      million = true;
    else if (std::strcmp(argv[i], "--window") == 0)
      million = windowOnly = true;
    else if (std::strcmp(argv[i], "--xlsx") == 0)
      xlsx = true;
    else
      folder = argv[i];
  }
  if (xlsx) {
    std::printf(
        "| table | .csv, all threads | .xlsx, all threads | .xlsx / .csv | same lines "
        "|\n|---|---|---|---|---|\n");
    for (const Table& table : {Table{300000, 8, {}}, Table{1000000, 8, {}}}) {
      const std::string csv = writeTable(folder, table);
      const std::string book = writeXlsx(csv);
      Measure runs[2][3];
      for (int k = 0; k < 3; ++k)
        for (int f = 0; f < 2; ++f) runs[f][k] = runChild({TARVELIN_CHECK_EXE, f == 0 ? csv : book}, true);
      Measure median[2];
      for (int f = 0; f < 2; ++f) {
        std::sort(std::begin(runs[f]), std::end(runs[f]),
                  [](const Measure& a, const Measure& b) { return a.seconds < b.seconds; });
        median[f] = runs[f][1];
      }
      std::printf("| %d × %d | %.2f s, %.0f MiB | %.2f s, %.0f MiB | %.2f× | %s |\n", table.rows,
                  table.values, median[0].seconds, median[0].peakMiB, median[1].seconds, median[1].peakMiB,
                  median[1].seconds / median[0].seconds, median[0].output == median[1].output ? "yes" : "NO");
      std::fflush(stdout);
    }
    return 0;
  }
  std::vector<Table> tables;
  if (!windowOnly) tables = {{100000, 8, {"rows", "accuracy"}}, {10000, 16, {"rows", "accuracy"}}};
  if (million) {
    tables.push_back({300000, 8, {"rows"}});
    tables.push_back({1000000, 8, {"rows"}});
  }
  std::printf(
      "| table | mode | checker, 1 thread | checker, all threads | speed-up | window | window run / checker "
      "| copy to the clipboard | same lines | processor time: checker, window run | window run / checker "
      "| window's thread in the run |\n|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  for (const Table& table : tables) {
    const std::string path = writeTable(folder, table);
    for (const char* mode : table.modes) {
      const Measure one = runChild({TARVELIN_CHECK_EXE, "--mode", mode, "--threads", "1", path}, true);
      struct WindowRun {
        Measure process;
        double seconds = 0, runPeakMiB = 0, copySeconds = 0, cpuSeconds = 0, threadSeconds = 0;
        int lines = 0;
        char hash[20] = "", copyHash[20] = "";
      };
      const int repeats = windowOnly ? 3 : 1;
      std::vector<Measure> alls;
      std::vector<WindowRun> windows;
      for (int k = 0; k < repeats; ++k) {
        alls.push_back(runChild({TARVELIN_CHECK_EXE, "--mode", mode, path}, true));
        WindowRun w;
        w.process = runChild({TARVELIN_WINDOW_RUN_EXE, path, mode}, false);
        std::sscanf(w.process.output.c_str(), "%lf %d %19s %lf %lf %19s %lf %lf", &w.seconds, &w.lines,
                    w.hash, &w.runPeakMiB, &w.copySeconds, w.copyHash, &w.cpuSeconds, &w.threadSeconds);
        windows.push_back(w);
      }
      // Medians: of the wall times, and apart from them of the processor times.
      auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
      };
      std::vector<double> allSeconds, allCpu, windowSeconds, windowCpu, windowThread;
      for (const Measure& m : alls) {
        allSeconds.push_back(m.seconds);
        allCpu.push_back(m.cpuSeconds);
      }
      for (const WindowRun& w : windows) {
        windowSeconds.push_back(w.seconds);
        windowCpu.push_back(w.cpuSeconds);
        windowThread.push_back(w.threadSeconds);
      }
      std::sort(windows.begin(), windows.end(),
                [](const WindowRun& a, const WindowRun& b) { return a.seconds < b.seconds; });
      const WindowRun& window = windows[windows.size() / 2];
      const Measure& all = alls.front();
      bool same = one.output == all.output;
      for (const Measure& m : alls) same = same && m.output == all.output;
      for (const WindowRun& w : windows) same = same && all.output == w.hash && all.output == w.copyHash;
      std::printf(
          "| %d × %d | %s | %.2f s, %.0f MiB | %.2f s, %.0f MiB | %.1f× | %.2f s (run %.2f s), %.0f MiB | "
          "%.2f | %d lines: %.2f s, %.0f MiB | %s | %.2f s, %.2f s | %.2f | %.2f s |\n",
          table.rows, table.values, mode, one.seconds, one.peakMiB, median(allSeconds), all.peakMiB,
          one.seconds / median(allSeconds), window.process.seconds, median(windowSeconds), window.runPeakMiB,
          median(windowSeconds) / median(allSeconds), window.lines, window.copySeconds,
          window.process.peakMiB, same ? "yes" : "NO", median(allCpu), median(windowCpu),
          median(windowCpu) / median(allCpu), median(windowThread));
      std::fflush(stdout);
    }
  }
  return 0;
}
