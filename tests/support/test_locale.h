// The C library's locale of a test run. Test programs start in the "C" locale; the run under a generated
// regional locale (./test.sh --ru-locale) names it in TARVELIN_TEST_LOCALE, and the test program takes it for
// the whole process, as the window does, so that whatever formats numbers through the C library meets the
// decimal comma. A named locale that cannot be set ends the program: the run must not pass in "C" unseen.
#pragma once

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#if !defined(_WIN32)
#include <locale.h>
#endif

namespace tarvelin::testing {

inline void adoptTestLocale() {
  const char* name = std::getenv("TARVELIN_TEST_LOCALE");
  if (name == nullptr || *name == '\0') return;
  if (std::setlocale(LC_ALL, name) == nullptr) {
    std::fprintf(stderr, "TARVELIN_TEST_LOCALE=%s: the locale is not available (LOCPATH?)\n", name);
    std::exit(2);
  }
}

// A number written with "." (as files and JSON hold them), read whatever the locale; NaN when there is none.
inline double cNumber(std::string_view text) {
  double value = std::nan("");
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// The shortest text with "." that reads back as `value`, whatever the locale.
inline std::string cText(double value) {
  char text[32];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// The "C" locale for the calling thread while it lives: for fixtures written through a library that formats
// numbers with the C library (libxlsxwriter), which are no subject of the test.
class CLocaleForThread {
 public:
#if defined(_WIN32)
  CLocaleForThread() = default;
#else
  CLocaleForThread() : c_(newlocale(LC_ALL_MASK, "C", nullptr)), previous_(c_ ? uselocale(c_) : nullptr) {}
  ~CLocaleForThread() {
    if (!c_) return;
    uselocale(previous_);
    freelocale(c_);
  }
#endif
  CLocaleForThread(const CLocaleForThread&) = delete;
  CLocaleForThread& operator=(const CLocaleForThread&) = delete;

 private:
#if !defined(_WIN32)
  locale_t c_;
  locale_t previous_;
#endif
};

}  // namespace tarvelin::testing
