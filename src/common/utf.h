// UTF-8 and UTF-16 text: encoding code points, decoding UTF-16 code units with their surrogate pairs, and the
// well-formedness test of UTF-8 text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarvelin {

// Appends the UTF-8 form of a code point.
void appendUtf8(std::string& out, uint32_t codePoint);

// Turns UTF-16 code units, given one at a time, into UTF-8 appended to `out`. A surrogate pair becomes its
// code point; an unpaired surrogate becomes U+FFFD. Call flush() before anything else is appended to `out`
// and at the end of the text.
class Utf16Decoder {
 public:
  explicit Utf16Decoder(std::string& out) : out_(out) {}
  void unit(uint32_t unit);
  void flush();

 private:
  std::string& out_;
  uint32_t pendingHigh_ = 0;
};

// `count` little-endian UTF-16 code units at `bytes`, in UTF-8.
std::string utf16leToUtf8(const unsigned char* bytes, size_t count);

// Whether a text is well-formed UTF-8 (no overlong lead bytes C0/C1, no lead beyond F4, no sequence cut).
bool isWellFormedUtf8(std::string_view text);

}  // namespace tarvelin
