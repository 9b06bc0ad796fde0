// Decoding of 8-bit text files: UTF-8 when valid, else the system's code page, Windows-1251 by default.
#include "dialogs/ansi_text.h"

#include <QStringDecoder>
#include <optional>
#include <string_view>

#include "common/utf.h"

#ifndef _WIN32
#include <langinfo.h>

#include <cstring>
#endif

namespace tarvelin {

namespace {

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
  return QString::fromStdString(windows1251ToUtf8(std::string_view(bytes.constData(), bytes.size())));
}

QString decodeEightBitText(const QByteArray& bytes) {
  if (std::optional<QString> text = asUtf8(bytes)) return *text;
  return asSystemCodePage(bytes);
}

}  // namespace tarvelin
