// Runs tarvelin-check in a shell and collects its status, stdout and stderr, for the checker's tests.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace tarvelin::checker {

namespace fs = std::filesystem;

struct CheckerRun {
  int status = -1;
  std::string out;
  std::string err;
};

// The lines of a program's output, without their line breaks.
inline std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

using tarvelin::testing::tempDir;

inline fs::path writeTable(const std::string& name, const std::string& content) {
  fs::path path = tempDir() / name;
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

// Runs the checker under Russian regional settings; arguments are passed through the shell single-quoted.
inline CheckerRun check(const std::string& args, const std::string& lang = "ru_RU.UTF-8",
                        const std::string& prefix = "") {
  fs::path out = tempDir() / "out.txt";
  fs::path err = tempDir() / "err.txt";
  std::string command = prefix + "env -u LC_ALL -u LC_NUMERIC LANG=" + lang + " '" TARVELIN_CHECK_EXE "' " +
                        args + " >'" + out.string() + "' 2>'" + err.string() + "'";
  int raw = std::system(command.c_str());
  return CheckerRun{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readAll(out), readAll(err)};
}

inline std::string quoted(const fs::path& path) {
  return "'" + path.string() + "'";
}

}  // namespace tarvelin::checker
