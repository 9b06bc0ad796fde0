// The checker's progress line on a terminal: one caption rewritten in place on stderr.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

namespace tarvelin {

// Shows at most one caption every 100 ms, and nothing when stderr is no terminal; `build` is called only
// for a caption that is shown.
class TerminalCaption {
 public:
  explicit TerminalCaption(bool terminal) : terminal_(terminal) {}
  ~TerminalCaption() { clear(); }
  TerminalCaption(const TerminalCaption&) = delete;
  TerminalCaption& operator=(const TerminalCaption&) = delete;

  template <typename Build>
  void show(Build&& build) {
    if (!terminal_) return;
    auto now = std::chrono::steady_clock::now();
    if (shown_ && now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    shown_ = true;
    const std::string caption = build();
    std::fprintf(stderr, "\r%s\x1b[K", caption.c_str());
    std::fflush(stderr);
  }

  void clear() {
    if (terminal_ && shown_) std::fputs("\r\x1b[K", stderr);
    shown_ = false;
  }

 private:
  bool terminal_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point last_;
};

}  // namespace tarvelin
