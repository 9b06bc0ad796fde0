// Case folding of ASCII letters only, for names of files and parts and for fixed keywords, which must not
// depend on the locale the program runs in.
#pragma once

#include <string>
#include <string_view>

namespace tarvelin {

inline char lowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string lowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lowerAscii(c);
  return out;
}

// Equal when ASCII letters are compared without regard to case; other bytes must match exactly.
inline bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  return true;
}

// Whether `s` ends with `tail`, ASCII letters compared without regard to case (names of files and parts).
inline bool endsWithNoCase(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && equalsNoCase(s.substr(s.size() - tail.size()), tail);
}

}  // namespace tarvelin
