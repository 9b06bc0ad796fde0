// What every reader's fuzz target does with its file: a private temporary path, and reading the table back.
#pragma once

#include <unistd.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "check/spreadsheet/workbook.h"
#include "common/failure.h"

namespace tarvelin::fuzzing {

// A temporary file of this process, made once per target.
inline std::string tempPath(const std::string& stem) {
  std::string name = "/tmp/" + stem + "_XXXXXX";
  int fd = mkstemp(name.data());
  if (fd >= 0) close(fd);
  return name;
}

// Opens the file and reads the first rows as a run would, then a few far cells; failures of damaged files
// are the expected outcome.
inline void readTable(const std::string& path, std::initializer_list<std::pair<int, int>> farCells) {
  try {
    auto book = openWorkbook(path);
    for (int row = 0; row < 64; ++row)
      for (int column = 0; column < 40; ++column) book->cell(row, column);
    for (const auto& [row, column] : farCells) book->cell(row, column);
  } catch (const FailureError&) {
  }
}

}  // namespace tarvelin::fuzzing
