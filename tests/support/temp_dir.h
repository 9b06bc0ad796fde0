// The temporary folder of the running test, for the tests that write files.
#pragma once

#include <gtest/gtest.h>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

#include <filesystem>
#include <string>
#include <system_error>

namespace tarvelin::testing {

// One folder per test and process: ctest runs the tests in parallel processes, and other checkouts on the
// same machine run the same tests.
// The folder is emptied the first time a test asks for it: a process id comes again after a while, and a
// file an earlier run left there (a header it wrote) must not pass for one this run wrote.
inline std::filesystem::path tempDir() {
  namespace fs = std::filesystem;
#ifdef _WIN32
  const int process = _getpid();
#else
  const int process = static_cast<int>(::getpid());
#endif
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  fs::path dir = fs::temp_directory_path() /
                 ("tarvelin_" + std::to_string(process) + "_" + test->test_suite_name() + "_" + test->name());
  static const ::testing::TestInfo* emptied = nullptr;
  if (emptied != test) {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    emptied = test;
  }
  fs::create_directories(dir);
  return dir;
}

}  // namespace tarvelin::testing
