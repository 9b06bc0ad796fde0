// Text files written in the user's 8-bit code page (the help file): UTF-8 where the bytes are valid UTF-8.
#pragma once

#include <QByteArray>
#include <QString>

namespace tarvelin {

// `bytes` as UTF-8 when they are valid UTF-8 (a leading byte-order mark dropped), else in the system's 8-bit
// code page: the ANSI code page on Windows, the locale's single-byte character set elsewhere, and
// Windows-1251 where the locale defines none (UTF-8 or plain ASCII locales).
QString decodeEightBitText(const QByteArray& bytes);

// Windows-1251 by a table of our own, for Qt builds whose converters do not know the code page. Bytes that
// the code page leaves undefined (0x98) become the C1 control of the same number, as the system does.
QString decodeWindows1251(const QByteArray& bytes);

}  // namespace tarvelin
