// The XML parts of a zip package parsed with orcus's SAX parser into handlers that see local names, and the
// helpers that read the values of attributes and elements.
#pragma once

#include <charconv>
#include <cmath>
#include <orcus/sax_parser.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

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
// closed (a truncated part otherwise parses without complaint).
template <typename Handler>
class LocalNames {
 public:
  explicit LocalNames(Handler& h) : h_(h) {}
  void doctype(const orcus::sax::doctype_declaration&) {}
  void start_declaration(std::string_view) { inDeclaration_ = true; }
  void end_declaration(std::string_view) { inDeclaration_ = false; }
  void start_element(const orcus::sax::parser_element& e) {
    ++depth_;
    h_.start(localName(e.name));
  }
  void end_element(const orcus::sax::parser_element& e) {
    h_.end(localName(e.name));
    if (--depth_ == 0) closed_ = true;
  }
  void characters(std::string_view v, bool) { h_.text(v); }
  void attribute(const orcus::sax::parser_attribute& a) {
    if (!inDeclaration_) h_.attribute(localName(a.name), !a.ns.empty(), a.value);
  }
  bool closed() const { return closed_; }

 private:
  Handler& h_;
  int depth_ = 0;
  bool closed_ = false;
  bool inDeclaration_ = false;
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
template <typename Handler>
bool parseXmlText(std::string& xml, Handler& handler) {
  if (!isWellFormedUtf8(xml)) throw MalformedXml{};
  LocalNames<Handler> adapter(handler);
  const size_t size = xml.size();
  xml.append(kXmlBlankPadding, ' ');
  xml.append(kXmlZeroPadding, '\0');
  struct Restore {
    std::string& text;
    size_t size;
    ~Restore() { text.resize(size); }
  } restore{xml, size};
  orcus::sax_parser<LocalNames<Handler>> parser(xml.data(), size + kXmlBlankPadding, adapter);
  parser.parse();
  return adapter.closed();
}

}  // namespace tarvelin
