// UTF-8 encoding, UTF-16 decoding and the UTF-8 well-formedness test.
#include "common/utf.h"

namespace tarvelin {

// Does not check `cp`: the caller passes at most 0x10FFFF and no surrogate, which Utf16Decoder
// ensures by sending U+FFFD for unpaired ones.
void appendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    // For example, 0x416 gives 0xC0 | 0x10 = D0, then 0x80 | 0x16 = 96.
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

void Utf16Decoder::unit(uint32_t unit) {
  // Zero can mean "nothing pending" because a high surrogate is at least 0xD800.
  if (pendingHigh_) {
    if (unit >= 0xDC00 && unit < 0xE000) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      appendUtf8(out_, 0x10000 + ((pendingHigh_ - 0xD800) << 10) + (unit - 0xDC00));
      pendingHigh_ = 0;
      return;
    }
    // The pending half found no partner; its U+FFFD goes out first, then the current unit is
    // handled afresh and not lost.
    flush();
  }
  if (unit >= 0xD800 && unit < 0xDC00)
    pendingHigh_ = unit;
  else
    appendUtf8(out_, unit >= 0xDC00 && unit < 0xE000 ? 0xFFFD : unit);
}

void Utf16Decoder::flush() {
  if (pendingHigh_) appendUtf8(out_, 0xFFFD);
  pendingHigh_ = 0;
}

std::string utf16leToUtf8(const unsigned char* bytes, size_t count) {
  std::string out;
  out.reserve(count);
  Utf16Decoder decoder(out);
  for (size_t i = 0; i < count; ++i)
    decoder.unit(static_cast<uint32_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
  // Without this a high surrogate ending the input would vanish.
  decoder.flush();
  return out;
}

bool isWellFormedUtf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  size_t n = text.size();
  for (size_t i = 0; i < n;) {
    unsigned char c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t length = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    // Checked before the continuation bytes are read, which keeps p[i + k] inside the text: E2 82
    // at the end leaves 2 bytes of 3.
    if (length == 0 || n - i < length) return false;
    for (size_t k = 1; k < length; ++k)
      if ((p[i + k] & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

}  // namespace tarvelin
