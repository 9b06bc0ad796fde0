// The C library's locale of a test run. Test programs start in the "C" locale; the run under a generated
// regional locale (./test.sh --ru-locale) names it in TARVELIN_TEST_LOCALE, and the test program takes it for
// the whole process, as the window does, so that whatever formats numbers through the C library meets the
// decimal comma. A named locale that cannot be set ends the program: the run must not pass in "C" unseen.
#pragma once

#include <clocale>
#include <cstdio>
#include <cstdlib>

namespace tarvelin::testing {

inline void adoptTestLocale() {
  const char* name = std::getenv("TARVELIN_TEST_LOCALE");
  if (name == nullptr || *name == '\0') return;
  if (std::setlocale(LC_ALL, name) == nullptr) {
    std::fprintf(stderr, "TARVELIN_TEST_LOCALE=%s: the locale is not available (LOCPATH?)\n", name);
    std::exit(2);
  }
}

}  // namespace tarvelin::testing
