// The lines of a text that ends its lines at CR LF, CR or LF, as the help text and paper output split it.
#pragma once

#include <QList>
#include <QStringView>

namespace tarvelin {

// One line of a text: from `start` to `end`, the index of its line end or the size of the text.
struct LineSpan {
  qsizetype start;
  qsizetype end;
};

// The lines of `text`, one more than it has line ends: the empty text is one empty line, and a line end at
// the very end is followed by an empty line.
QList<LineSpan> lineSpans(QStringView text);

}  // namespace tarvelin
