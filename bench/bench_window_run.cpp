// The window's run path on one table file: Form_Main shown offscreen, its real check run and result list.
//
//   bench_window_run FILE rows|accuracy
//
// Prints the run's seconds, the lines in the list and a hash of the lines as the checker writes them (each
// followed by a line feed), for bench_big_tables to set beside the checker; then the peak memory of the run
// (MiB), the seconds of "Скопировать в буфер" after it, the same hash of the text it put on the clipboard,
// and the processor time of the run (user and system, all threads, seconds).
#include <sys/resource.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "app/form_main.h"
#include "app/result_lines_model.h"
#include "support/fake_dialogs.h"
#include "support/form_controls.h"

namespace {

// User and system time so far of every thread of the process, or of the calling thread.
double cpuSeconds(int who = RUSAGE_SELF) {
  rusage usage{};
  getrusage(who, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The process's peak resident memory so far.
double peakMiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_window_run FILE rows|accuracy\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir folder;
  // A settings file as a first save writes it: no first-start help.
  const std::pair<const char*, const char*> files[] = {
      {"Справка.txt", "Справка\r\n"},
      {"Settings.ini",
       "[Form_Main]\r\nForm_Main_Check_Good_Results_Only=0\r\nForm_Main_Text_Shunt_Accuracy_Needed=3\r\n"
       "Form_Main_Text_Voltage_Needed=5\r\nForm_Main_Text_Accuracy_Needed=3\r\n"
       "Form_Main_Option_Calculate_Accuracy_Voltage=False\r\nForm_Main_Option_Check_Matrix=True\r\n"
       "Form_Main_Check_Clear_Listbox_Results=1\r\nForm_Main_Check_Use_R_Measurement=0\r\n"
       "[Program_Settings]\r\nForm_Left=1500\r\nForm_Top=1500\r\n"}};
  for (const auto& [name, content] : files) {
    QFile file(folder.filePath(QString::fromUtf8(name)));
    if (!file.open(QIODevice::WriteOnly)) return 2;
    file.write(content);
  }
  tarvelin::FakeDialogs dialogs;
  dialogs.onMessage = [](const QString&, const QString& text, tarvelin::MessageIcon) {
    std::fprintf(stderr, "message: %s\n", text.toUtf8().constData());
  };
  const QString path = QString::fromLocal8Bit(argv[1]);
  dialogs.onChooseFile = [path](const QString&, const QStringList&, const QString&) {
    return std::optional<QString>(path);
  };
  tarvelin::Form_Main form(folder.path());
  const tarvelin::FormControls ui(form);
  (std::string(argv[2]) == "accuracy" ? ui.Option_Calculate_Accuracy_Voltage : ui.Option_Check_Matrix)
      ->setChecked(true);
  form.show();
  QCoreApplication::processEvents();
  QElapsedTimer timer;
  const double cpuBefore = cpuSeconds();
  const double threadBefore = cpuSeconds(RUSAGE_THREAD);
  timer.start();
  ui.Command_Check->click();
  const double seconds = timer.elapsed() / 1000.0;
  const double runCpu = cpuSeconds() - cpuBefore;
  const double threadCpu = cpuSeconds(RUSAGE_THREAD) - threadBefore;
  const tarvelin::ResultLinesModel& lines = form.resultLines();
  uint64_t hash = 1469598103934665603ull;
  auto add = [&](char c) { hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull; };
  for (int i = 0; i < lines.count(); ++i) {
    for (char c : lines.line(i)) add(c);
    add('\n');
  }
  const double runPeakMiB = peakMiB();
  timer.restart();
  ui.Command_Copy->click();
  const double copySeconds = timer.elapsed() / 1000.0;
  // The clipboard's text with every carriage return read as a line feed, and one after the last line.
  uint64_t copyHash = 1469598103934665603ull;
  const QByteArray copied = QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("text/plain"));
  for (char c : copied)
    copyHash = (copyHash ^ static_cast<unsigned char>(c == '\r' ? '\n' : c)) * 1099511628211ull;
  if (lines.count() > 0) copyHash = (copyHash ^ static_cast<unsigned char>('\n')) * 1099511628211ull;
  std::printf("%.3f %d %016llx %.0f %.3f %016llx %.3f %.3f\n", seconds, lines.count(),
              static_cast<unsigned long long>(hash), runPeakMiB, copySeconds,
              static_cast<unsigned long long>(copyHash), runCpu, threadCpu);
  return 0;
}
