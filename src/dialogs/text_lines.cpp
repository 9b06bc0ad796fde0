// Splitting a text into its lines at CR LF, CR or LF.
#include "dialogs/text_lines.h"

namespace tarvelin {

namespace {

bool isLineEnd(QChar c) {
  return c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

}  // namespace

QList<LineSpan> lineSpans(QStringView text) {
  QList<LineSpan> lines;
  qsizetype start = 0;
  for (;;) {
    qsizetype end = start;
    while (end < text.size() && !isLineEnd(text[end])) ++end;
    lines.append({start, end});
    if (end >= text.size()) break;
    const bool crLf =
        text[end] == QLatin1Char('\r') && end + 1 < text.size() && text[end + 1] == QLatin1Char('\n');
    start = end + (crLf ? 2 : 1);
  }
  return lines;
}

}  // namespace tarvelin
