// The XML parts of a zip package parsed with orcus's SAX parser into handlers that see local names, and the
// helpers that read the values of attributes and elements.
#pragma once

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <orcus/sax_parser.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/utf.h"

namespace tarvelin {

std::string_view trimXmlSpace(std::string_view s);

// The name after the last ":" of a name.
inline std::string_view localName(std::string_view name) {
  size_t colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

template <typename T>
bool parseXmlInt(std::string_view s, T& out) {
  s = trimXmlSpace(s);
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size() && !s.empty();
}

// A finite xsd:double ("+" allowed, blanks around it ignored).
bool parseXmlDouble(std::string_view s, double& out);

// Adapts sax_parser's callbacks to a handler with attribute(localName, prefixed, value) (before the start of
// its element), start(localName), end(localName) and text(characters), and tells whether the root element was
// closed (a truncated part otherwise parses without complaint). Elements that start before `openEnd` or end
// at or after `closeFrom` in the parsed text are the wrapper of a piece of a longer text: they are not passed
// on.
template <typename Handler>
class LocalNames {
 public:
  explicit LocalNames(Handler& h) : h_(h) {}
  void doctype(const orcus::sax::doctype_declaration&) {}
  void start_declaration(std::string_view) { inDeclaration_ = true; }
  void end_declaration(std::string_view) { inDeclaration_ = false; }
  void start_element(const orcus::sax::parser_element& e) {
    if (e.begin_pos < openEnd_) return;
    ++depth_;
    h_.start(localName(e.name));
  }
  void end_element(const orcus::sax::parser_element& e) {
    if (e.begin_pos >= closeFrom_) return;
    h_.end(localName(e.name));
    if (--depth_ == 0) closed_ = true;
  }
  void characters(std::string_view v, bool) { h_.text(v); }
  void attribute(const orcus::sax::parser_attribute& a) {
    if (!inDeclaration_) h_.attribute(localName(a.name), !a.ns.empty(), a.value);
  }
  bool closed() const { return closed_; }
  // The elements open where the next text starts (their start tags are the wrapper, not passed on).
  void startAtDepth(int depth) { depth_ = depth; }
  void wrap(std::ptrdiff_t openEnd, std::ptrdiff_t closeFrom) {
    openEnd_ = openEnd;
    closeFrom_ = closeFrom;
  }

 private:
  Handler& h_;
  int depth_ = 0;
  bool closed_ = false;
  bool inDeclaration_ = false;
  std::ptrdiff_t openEnd_ = 0;
  std::ptrdiff_t closeFrom_ = PTRDIFF_MAX;
};

// orcus's parser trusts the length that a UTF-8 lead byte announces: on a broken sequence it steps over the
// bytes that follow, at the end of the text past the buffer, and then reads on or fails its own assertion
// (found by fuzzing). So a part must be well-formed UTF-8, as XML requires, before it is parsed. The blanks
// after the text (XML allows them after the root element) and the zero bytes after them are a second guard.
inline constexpr size_t kXmlBlankPadding = 8;
inline constexpr size_t kXmlZeroPadding = 16;
inline constexpr size_t kXmlPadding = kXmlBlankPadding + kXmlZeroPadding;

struct MalformedXml : std::runtime_error {
  MalformedXml() : std::runtime_error("not UTF-8") {}
};

// Parses a whole XML text into `handler`; `xml` is padded while it is parsed and given back as it was
// (reserve kXmlPadding bytes beyond it to spare a copy). Returns whether the root element was closed. Throws
// MalformedXml for a text that is not UTF-8, and orcus's errors (std::invalid_argument from a bad character
// reference) for broken XML; the handler's own exceptions pass.
template <typename Adapter>
void parseWithPadding(std::string& xml, Adapter& adapter) {
  if (!isWellFormedUtf8(xml)) throw MalformedXml{};
  const size_t size = xml.size();
  xml.append(kXmlBlankPadding, ' ');
  xml.append(kXmlZeroPadding, '\0');
  struct Restore {
    std::string& text;
    size_t size;
    ~Restore() { text.resize(size); }
  } restore{xml, size};
  orcus::sax_parser<Adapter> parser(xml.data(), size + kXmlBlankPadding, adapter);
  parser.parse();
}

template <typename Handler>
bool parseXmlText(std::string& xml, Handler& handler) {
  LocalNames<Handler> adapter(handler);
  parseWithPadding(xml, adapter);
  return adapter.closed();
}

// Finds the places where an XML text read piece by piece can be cut: after a tag that leaves exactly `depth`
// elements open. A piece from one cut to the next parses on its own once the elements open at its start are
// written before it and those open at its end are closed after it. Markup is followed through comments,
// CDATA sections, processing instructions, the document type and quoted attribute values.
class XmlCutter {
 public:
  explicit XmlCutter(int depth) : depth_(depth) {}
  // Scans what was appended to `text` since the last call; `atEnd` when nothing more will come.
  void scan(std::string_view text, bool atEnd);
  // The last cut found in the text (0 for none), and the names of the elements open there, outermost first.
  size_t cut() const { return cut_; }
  const std::vector<std::string>& openAtCut() const { return openAtCut_; }
  // The caller dropped text[0, n), n at most cut().
  void dropped(size_t n) {
    pos_ -= n;
    cut_ -= n;
    if (tagStart_ != std::string::npos) tagStart_ -= n;
  }

 private:
  enum class State { kText, kMarkup, kStartTag, kEndTag, kComment, kCdata, kInstruction, kDeclaration };
  void tagEnded(std::string_view text, bool opens, bool closes);

  int depth_;
  State state_ = State::kText;
  size_t pos_ = 0;
  size_t tagStart_ = std::string::npos;
  char quote_ = 0;
  int brackets_ = 0;
  int open_ = 0;
  std::vector<std::string> names_;  // of the open elements up to `depth_` levels
  size_t cut_ = 0;
  std::vector<std::string> openAtCut_;
};

// One piece of an XML text cut where `depth` elements are open (see XmlCutter): the text from one cut to the
// next, after the start tags of the elements open at its start and before the end tags of those open at its
// end, so that it parses on its own; wrap an adapter with `openEnd`, `closeFrom` and `depthAtStart`.
struct XmlPiece {
  std::string text;
  std::ptrdiff_t openEnd = 0;              // the written start tags end here
  std::ptrdiff_t closeFrom = PTRDIFF_MAX;  // the written end tags start here
  int depthAtStart = 0;                    // elements open at the piece's start
  std::vector<std::string> openAtStart;    // their names, outermost first
  uint64_t begin = 0, end = 0;             // where the piece lies in the whole text
  bool last = false;                       // the text ends with this piece
};

// Cuts an XML text that `source.read(buffer, capacity)` gives piece by piece (0 at its end) into pieces of
// about `pieceBytes`, handed in order to `take(XmlPiece&&)`, so that the whole text is never held.
template <typename Source, typename Take>
void cutXmlPieces(Source& source, int depth, Take&& take, size_t pieceBytes = size_t{1} << 20) {
  XmlCutter cutter(depth);
  std::vector<std::string> openAtStart;
  std::string text;
  uint64_t done = 0;
  const size_t readBytes = pieceBytes / 4 + 1;
  for (bool atEnd = false; !atEnd;) {
    const size_t old = text.size();
    text.resize(old + readBytes);
    const size_t got = source.read(text.data() + old, readBytes);
    text.resize(old + got);
    atEnd = got == 0;
    cutter.scan(text, atEnd);
    size_t cut = atEnd ? text.size() : cutter.cut();
    if (!atEnd && (cut == 0 || (cut < pieceBytes && text.size() < 2 * pieceBytes))) continue;
    XmlPiece piece;
    piece.text.reserve(cut + 64 * (openAtStart.size() + 1) + kXmlPadding);
    for (const auto& name : openAtStart) piece.text.append("<").append(name).append(">");
    piece.openEnd = static_cast<std::ptrdiff_t>(piece.text.size());
    piece.text.append(text, 0, cut);
    piece.closeFrom = static_cast<std::ptrdiff_t>(piece.text.size());
    piece.depthAtStart = static_cast<int>(openAtStart.size());
    piece.openAtStart = openAtStart;
    piece.begin = done;
    piece.end = done += cut;
    piece.last = atEnd;
    if (!atEnd) {
      const auto& open = cutter.openAtCut();
      for (auto it = open.rbegin(); it != open.rend(); ++it) piece.text.append("</").append(*it).append(">");
      openAtStart = open;
    }
    text.erase(0, cut);
    if (!atEnd) cutter.dropped(cut);
    take(std::move(piece));
  }
}

// Parses one piece into `adapter` (whose depth and wrapper it sets); throws as parseXmlText does.
template <typename Adapter>
void parseXmlPiece(XmlPiece& piece, Adapter& adapter) {
  adapter.wrap(piece.openEnd, piece.closeFrom);
  adapter.startAtDepth(piece.depthAtStart);
  parseWithPadding(piece.text, adapter);
}

// Parses an XML text that `source` gives piece by piece into `handler`, a piece of about `pieceBytes` at a
// time cut where `depth` elements are open. Returns whether the root element was closed; throws as
// parseXmlText does.
template <typename Handler, typename Source>
bool parseXmlPieces(Source& source, int depth, Handler& handler, size_t pieceBytes = size_t{1} << 20) {
  LocalNames<Handler> adapter(handler);
  cutXmlPieces(
      source, depth, [&](XmlPiece&& piece) { parseXmlPiece(piece, adapter); }, pieceBytes);
  return adapter.closed();
}

}  // namespace tarvelin
