// What every reader's fuzz target does with its file: a private temporary path, and reading the table back.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

#include "common/failure.h"
#include "support/stored_zip.h"
#include "workbook/workbook.h"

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

// Replaces the leading parts by the pieces of `input` cut at "\xFF\xFE"; parts beyond the pieces keep their
// defaults, pieces beyond the parts are dropped.
template <size_t N>
void splitInto(const std::string& input, std::string (&parts)[N]) {
  size_t start = 0;
  for (size_t i = 0; i < N && start <= input.size(); ++i) {
    size_t end = input.find("\xFF\xFE", start);
    parts[i] = input.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (end == std::string::npos) break;
    start = end + 2;
  }
}

// The input of a zip reader's target: written as it is when it starts like a zip, else made into a package by
// `packageOf`; then the table is read back.
template <typename PackageOf>
void fuzzZipBook(const uint8_t* data, size_t size, const std::string& path, PackageOf packageOf) {
  std::string input(reinterpret_cast<const char*>(data), size);
  bool raw = size >= 2 && data[0] == 'P' && data[1] == 'K';
  testing::writeFile(path, raw ? input : packageOf(input));
  readTable(path, {{5000, 0}, {1048575, 16383}});
}

}  // namespace tarvelin::fuzzing
