// The checker's stdout with every write checked: output that was not written is never reported as done.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

namespace tarvelin {

class StandardOutput {
 public:
  // `stop`, when given, is set at the first failure, so that a run ends early: there is no point in
  // computing lines that cannot be written.
  explicit StandardOutput(std::atomic<bool>* stop = nullptr) : stop_(stop) {}

  // Writes `text` to stdout; nothing once a write has failed. False when this or an earlier write failed.
  bool write(std::string_view text);
  // Flushes stdout; false when this or any earlier write failed.
  bool flush();
  // Records a failed write to stdout with its errno value; the first failure is kept. Any thread.
  void failed(int error);
  bool ok() const { return error_.load() == 0; }

  // The failure as the checker states it on stderr: "tarvelin-check: не удалось записать стандартный вывод
  // (stdout): нет места на диске".
  std::string message() const;

 private:
  std::atomic<bool>* stop_;
  std::atomic<int> error_{0};
};

// Whether the descriptor of stdout is open. A closed one is refused before anything else: the next file the
// program opened would take its number, and the lines would go into that file.
bool standardOutputOpen();

// Prints the failure on stderr and returns the checker's status for it: 2, as for any output the checker
// cannot write (the tables and charts of --table, --out and --plot).
int reportOutputFailure(const StandardOutput& output);

}  // namespace tarvelin
