// Value helpers of the XML parts.
#include "workbook/xml_part.h"

#include <algorithm>
#include <cstring>

namespace tarvelin {

// Returns a view into the caller's characters, so it must not outlive them; all-blank input gives
// an empty view.
std::string_view trimXmlSpace(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

bool parseXmlDouble(std::string_view s, double& out) {
  s = trimXmlSpace(s);
  // from_chars accepts no leading plus.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  // Requiring `end` at the last character refuses "1.5x", and isfinite refuses the "inf" and "nan"
  // that from_chars takes. `out` may have been written even when this returns false.
  return ec == std::errc() && end == s.data() + s.size() && !s.empty() && std::isfinite(out);
}

}  // namespace tarvelin

namespace tarvelin {

// Resumes from `pos_` and `state_`, so `text` must be the earlier text with more appended, less
// what dropped() was told of.
void XmlCutter::scan(std::string_view text, bool atEnd) {
  const char* p = text.data();
  const size_t n = text.size();
  auto finish = [&](std::string_view close, State next) {
    size_t at = text.find(close, pos_);
    if (at == std::string_view::npos) {
      // The closer may be split between two calls, so the search backs up by its length: with n =
      // 100 and "-->", it resumes at 97. The max keeps it from going back into the opener, whose
      // dashes could otherwise count as part of the closer.
      pos_ = n > close.size() ? std::max(pos_, n - close.size()) : pos_;
      return false;
    }
    pos_ = at + close.size();
    state_ = next;
    // dropped() shifts every offset but npos; one left behind the cut would wrap below zero.
    tagStart_ = std::string::npos;
    return true;
  };
  while (pos_ < n) {
    switch (state_) {
      case State::kText: {
        const void* lt = std::memchr(p + pos_, '<', n - pos_);
        if (!lt) {
          pos_ = n;
          return;
        }
        tagStart_ = static_cast<size_t>(static_cast<const char*>(lt) - p);
        pos_ = tagStart_ + 1;
        state_ = State::kMarkup;
        break;
      }
      case State::kMarkup: {
        const char c = p[pos_];
        std::string_view rest = text.substr(pos_);
        if (c == '/') {
          state_ = State::kEndTag;
          ++pos_;
        } else if (c == '?') {
          state_ = State::kInstruction;
          ++pos_;
        } else if (c != '!') {
          state_ = State::kStartTag;
          quote_ = 0;
        } else if (rest.size() < 8 && !atEnd) {
          // `pos_` and `state_` stay put, so the next call looks at the same "!" again.
          return;  // too little to tell a comment or CDATA section from a declaration
        } else if (rest.substr(0, 3) == "!--") {
          state_ = State::kComment;
          pos_ += 3;
        } else if (rest.substr(0, 8) == "![CDATA[") {
          state_ = State::kCdata;
          pos_ += 8;
        } else {
          state_ = State::kDeclaration;
          brackets_ = 0;
          ++pos_;
        }
        break;
      }
      case State::kStartTag:
        for (; pos_ < n; ++pos_) {
          const char c = p[pos_];
          // `quote_` is a member because a quoted value, in which ">" is plain text, may run
          // across calls.
          if (quote_) {
            if (c == quote_) quote_ = 0;
          } else if (c == '"' || c == '\'') {
            quote_ = c;
          } else if (c == '>') {
            ++pos_;
            tagEnded(text, true, p[pos_ - 2] == '/' && pos_ - 2 > tagStart_);
            break;
          }
        }
        break;
      case State::kEndTag: {
        const void* gt = std::memchr(p + pos_, '>', n - pos_);
        if (!gt) {
          pos_ = n;
          return;
        }
        pos_ = static_cast<size_t>(static_cast<const char*>(gt) - p) + 1;
        tagEnded(text, false, true);
        break;
      }
      case State::kComment:
        if (!finish("-->", State::kText)) return;
        break;
      case State::kCdata:
        if (!finish("]]>", State::kText)) return;
        break;
      case State::kInstruction:
        if (!finish("?>", State::kText)) return;
        break;
      case State::kDeclaration:
        for (; pos_ < n; ++pos_) {
          const char c = p[pos_];
          if (c == '[') {
            ++brackets_;
          } else if (c == ']') {
            --brackets_;
          } else if (c == '>' && brackets_ <= 0) {
            ++pos_;
            state_ = State::kText;
            tagStart_ = std::string::npos;
            break;
          }
        }
        break;
    }
  }
}

// Both callers first move `pos_` past the ">", where a cut may fall. With `depth_` 2,
// "<a><b><c/></b>" is cut after "<b>" and again after "<c/>", which raises `open_` to 3 and lowers
// it back to 2; "</b>" leaves 1, so no cut.
void XmlCutter::tagEnded(std::string_view text, bool opens, bool closes) {
  if (opens) {
    ++open_;
    if (open_ <= depth_) {
      size_t begin = tagStart_ + 1;
      size_t end = text.find_first_of(" \t\r\n/>", begin);
      names_.emplace_back(text.substr(begin, end - begin));
    }
  }
  if (closes) {
    // Tests `open_` before it is lowered, since deeper elements never had a name stored.
    if (open_ > 0 && open_ <= depth_ && !names_.empty()) names_.pop_back();
    if (open_ > 0) --open_;
  }
  state_ = State::kText;
  tagStart_ = std::string::npos;
  if (open_ == depth_) {
    cut_ = pos_;
    if (openAtCut_ != names_) openAtCut_ = names_;
  }
}

}  // namespace tarvelin
