// Messages built from a pattern of the texts' headers: "%1", "%2", … stand for the parts a caller knows.
#pragma once

#include <initializer_list>
#include <string>

namespace tarvelin {

// `pattern` with %1, %2, … replaced by the arguments in order; a placeholder without an argument stays.
inline std::string filled(const char* pattern, std::initializer_list<std::string> arguments) {
  std::string text;
  for (const char* p = pattern; *p; ++p) {
    if (p[0] == '%' && p[1] >= '1' && p[1] <= '9' && static_cast<size_t>(p[1] - '1') < arguments.size()) {
      text += *(arguments.begin() + (p[1] - '1'));
      ++p;
    } else {
      text += *p;
    }
  }
  return text;
}

}  // namespace tarvelin
