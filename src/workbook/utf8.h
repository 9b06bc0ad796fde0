// UTF-8 encoding of code points, shared by the readers of formats that store UTF-16 text.
#pragma once

#include <cstdint>
#include <string>

namespace tarvelin {

// Appends the UTF-8 form of a code point (callers pass U+FFFD for unpaired surrogates).
void appendUtf8(std::string& out, uint32_t codePoint);

}  // namespace tarvelin
