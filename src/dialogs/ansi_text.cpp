// Decoding of 8-bit text files: UTF-8 when valid, else the system's code page, Windows-1251 by default.
#include "dialogs/ansi_text.h"

#include <QStringDecoder>
#include <array>
#include <optional>

#ifndef _WIN32
#include <langinfo.h>

#include <cstring>
#endif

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

std::optional<QString> asUtf8(const QByteArray& bytes) {
  QStringDecoder decoder(QStringConverter::Utf8);
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) return std::nullopt;
  return text;
}

QString asWindows1251(const QByteArray& bytes) {
  QStringDecoder decoder("windows-1251");
  if (decoder.isValid()) return decoder.decode(bytes);
  return decodeWindows1251(bytes);
}

QString asSystemCodePage(const QByteArray& bytes) {
#ifdef _WIN32
  QStringDecoder decoder(QStringConverter::System);
  return decoder.decode(bytes);
#else
  // A UTF-8 or ASCII locale has no 8-bit code page of its own: the user interface is Russian, so the file is
  // taken as the Russian Windows code page it was written in.
  const char* codeset = nl_langinfo(CODESET);
  if (codeset && *codeset && std::strcmp(codeset, "UTF-8") != 0 &&
      std::strcmp(codeset, "ANSI_X3.4-1968") != 0 && std::strcmp(codeset, "ASCII") != 0) {
    QStringDecoder decoder(codeset);
    if (decoder.isValid()) return decoder.decode(bytes);
  }
  return asWindows1251(bytes);
#endif
}

}  // namespace

QString decodeWindows1251(const QByteArray& bytes) {
  QString text;
  text.reserve(bytes.size());
  for (char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      text += QChar(byte);
    } else if (byte < 0xC0) {
      text += QChar(kWindows1251High[byte - 0x80]);
    } else {
      text += QChar(char16_t(0x0410 + (byte - 0xC0)));
    }
  }
  return text;
}

QString decodeEightBitText(const QByteArray& bytes) {
  if (std::optional<QString> text = asUtf8(bytes)) return *text;
  return asSystemCodePage(bytes);
}

}  // namespace tarvelin
