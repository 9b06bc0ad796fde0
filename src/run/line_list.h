// A result list kept as a vector of lines: the checker's list, and the list of tests.
#pragma once

#include <string>
#include <vector>

#include "run/run_engine.h"

namespace tarvelin {

class LineList : public ResultList {
 public:
  LineList() = default;
  explicit LineList(std::vector<std::string> lines) : lines_(std::move(lines)) {}

  void append(std::string_view line) override { lines_.emplace_back(line); }
  std::string last() const override { return lines_.empty() ? std::string() : lines_.back(); }
  bool lastIs(std::string_view line) const override { return !lines_.empty() && lines_.back() == line; }
  void removeLast() override {
    if (!lines_.empty()) lines_.pop_back();
  }
  int count() const override { return static_cast<int>(lines_.size()); }

  const std::vector<std::string>& lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

}  // namespace tarvelin
