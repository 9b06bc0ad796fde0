// UTF-8 and UTF-16 text: encoding code points, decoding UTF-16 code units with their surrogate pairs, the
// well-formedness test of UTF-8 text, and the Russian Windows code page (Windows-1251).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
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

// Windows-1251 text in UTF-8. Every byte has a code point of its own (0x98, which the code page leaves
// undefined, becomes the C1 control U+0098, as the system converts it), so the conversion back gives the
// same bytes.
std::string windows1251ToUtf8(std::string_view text);
// Well-formed UTF-8 text in Windows-1251; none when a character has no byte there.
std::optional<std::string> utf8ToWindows1251(std::string_view text);

}  // namespace tarvelin
