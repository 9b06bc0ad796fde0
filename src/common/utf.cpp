// UTF-8 encoding, UTF-16 decoding, the UTF-8 well-formedness test and Windows-1251.
#include "common/utf.h"

#include <array>

namespace tarvelin {

namespace {

// Windows-1251 from 0x80 to 0xBF; 0xC0 to 0xFF are А to я in alphabetical order.
constexpr std::array<char16_t, 64> kWindows1251High = {
    u'\u0402', u'\u0403', u'\u201A', u'\u0453', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
    u'\u20AC', u'\u2030', u'\u0409', u'\u2039', u'\u040A', u'\u040C', u'\u040B', u'\u040F',
    u'\u0452', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
    u'\u0098', u'\u2122', u'\u0459', u'\u203A', u'\u045A', u'\u045C', u'\u045B', u'\u045F',
    u'\u00A0', u'\u040E', u'\u045E', u'\u0408', u'\u00A4', u'\u0490', u'\u00A6', u'\u00A7',
    u'\u0401', u'\u00A9', u'\u0404', u'\u00AB', u'\u00AC', u'\u00AD', u'\u00AE', u'\u0407',
    u'\u00B0', u'\u00B1', u'\u0406', u'\u0456', u'\u0491', u'\u00B5', u'\u00B6', u'\u00B7',
    u'\u0451', u'\u2116', u'\u0454', u'\u00BB', u'\u0458', u'\u0405', u'\u0455', u'\u0457',
};

uint32_t windows1251CodePoint(unsigned char byte) {
  if (byte < 0x80) return byte;
  if (byte < 0xC0) return kWindows1251High[byte - 0x80];
  // The upper 64 bytes run in step with U+0410 to U+044F, so an offset replaces table entries:
  // 0xFF gives 0x0410 + 0x3F = 0x044F.
  return 0x0410 + (byte - 0xC0);
}

}  // namespace

// The value picks the length, one to four bytes; 0x20AC becomes E2 82 AC. Surrogates are not
// filtered here, so callers replace them beforehand.
void appendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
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

// A high surrogate is held in pendingHigh_ until the next unit shows whether it has a partner; 0
// means nothing is held.
void Utf16Decoder::unit(uint32_t unit) {
  if (pendingHigh_) {
    if (unit >= 0xDC00 && unit < 0xE000) {
      // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      appendUtf8(out_, 0x10000 + ((pendingHigh_ - 0xD800) << 10) + (unit - 0xDC00));
      pendingHigh_ = 0;
      return;
    }
    // The held surrogate has no partner and becomes U+FFFD; the current unit is still handled
    // below and may itself be held.
    flush();
  }
  if (unit >= 0xD800 && unit < 0xDC00)
    pendingHigh_ = unit;
  else
    appendUtf8(out_, unit >= 0xDC00 && unit < 0xE000 ? 0xFFFD : unit);
}

// Must follow the last unit, or a trailing high surrogate would vanish from the output. A repeated
// call adds nothing.
void Utf16Decoder::flush() {
  if (pendingHigh_) appendUtf8(out_, 0xFFFD);
  pendingHigh_ = 0;
}

// `count` is in 16-bit units, so 2 * count bytes must be readable.
std::string utf16leToUtf8(const unsigned char* bytes, size_t count) {
  std::string out;
  out.reserve(count);
  Utf16Decoder decoder(out);
  for (size_t i = 0; i < count; ++i)
    decoder.unit(static_cast<uint32_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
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
    // C0 and C1 could only encode values below 0x80, and leads from F5 up exceed U+10FFFF, so they
    // get length 0, as do stray continuation bytes.
    size_t length = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (length == 0 || n - i < length) return false;
    for (size_t k = 1; k < length; ++k)
      if ((p[i + k] & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

std::string windows1251ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (char c : text) appendUtf8(out, windows1251CodePoint(static_cast<unsigned char>(c)));
  return out;
}

// Expects well-formed UTF-8, since the length is taken from the lead byte alone. One character
// without a Windows-1251 byte fails the whole text.
std::optional<std::string> utf8ToWindows1251(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  for (size_t i = 0; i < text.size();) {
    const unsigned char lead = p[i];
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (i + length > text.size()) return std::nullopt;
    // The shift leaves the lead's payload bits: for D0 90 the mask is 0x1F, giving 0x10, then
    // (0x10 << 6) | 0x10 = 0x410.
    uint32_t cp = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) cp = (cp << 6) | (p[i + k] & 0x3F);
    i += length;
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
      continue;
    }
    // An int, because an unsigned char would wrap after 0xFF and the search could not end; 0x100
    // means no match.
    int byte = 0x80;
    while (byte <= 0xFF && windows1251CodePoint(static_cast<unsigned char>(byte)) != cp) ++byte;
    if (byte > 0xFF) return std::nullopt;
    out.push_back(static_cast<char>(byte));
  }
  return out;
}

}  // namespace tarvelin
