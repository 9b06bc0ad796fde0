// The result list's model: lines appended in batches, shown in one line each, never elided.
#include "app/result_lines_model.h"

#include <QFontMetrics>

namespace tarvelin {

int ResultLinesModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : shown_;
}

namespace {

QString textOf(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Characters of UTF-8 text: every byte that does not continue a character.
size_t characters(std::string_view text) {
  size_t n = 0;
  for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// Room beside the text that the view's item takes.
constexpr int kTextMargin = 8;

}  // namespace

QVariant ResultLinesModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= shown_) return QVariant();
  if (role == Qt::DisplayRole) return textOf(line(index.row()));
  if (role == Qt::SizeHintRole) {
    const QFontMetrics metrics(font_);
    if (width_ < 0) width_ = metrics.horizontalAdvance(textOf(longest_));
    return QSize(width_ + kTextMargin, metrics.height());
  }
  return QVariant();
}

std::string_view ResultLinesModel::line(int i) const {
  const uint64_t begin = i == 0 ? 0 : ends_[static_cast<size_t>(i) - 1];
  return std::string_view(chars_).substr(begin, ends_[static_cast<size_t>(i)] - begin);
}

void ResultLinesModel::append(std::string_view line) {
  chars_.append(line);
  ends_.push_back(chars_.size());
  const size_t length = characters(line);
  if (length > longestLength_) {
    longestLength_ = length;
    longest_.assign(line);
    width_ = -1;
    wider_ = true;
  }
}

void ResultLinesModel::removeLast() {
  if (ends_.empty()) return;
  const int last = count() - 1;
  const bool shown = last < shown_;
  if (shown) beginRemoveRows(QModelIndex(), last, last);
  ends_.pop_back();
  chars_.resize(ends_.empty() ? 0 : ends_.back());
  if (shown) {
    shown_ = last;
    endRemoveRows();
  }
}

void ResultLinesModel::clear() {
  beginResetModel();
  chars_.clear();
  chars_.shrink_to_fit();
  ends_.clear();
  ends_.shrink_to_fit();
  shown_ = 0;
  longest_.clear();
  longestLength_ = 0;
  width_ = -1;
  endResetModel();
}

void ResultLinesModel::publish() {
  if (shown_ == count()) return;
  const bool wider = shown_ > 0 && wider_;
  wider_ = false;
  beginInsertRows(QModelIndex(), shown_, count() - 1);
  shown_ = count();
  endInsertRows();
  // One line's size stands for every line: a new longest line changes it.
  if (wider) emit dataChanged(index(0), index(shown_ - 1), {Qt::SizeHintRole});
}

QString ResultLinesModel::joined(char separator) const {
  std::string text;
  text.reserve(chars_.size() + ends_.size());
  uint64_t begin = 0;
  for (size_t i = 0; i < ends_.size(); ++i) {
    if (i > 0) text += separator;
    text.append(chars_, begin, ends_[i] - begin);
    begin = ends_[i];
  }
  return QString::fromStdString(text);
}

}  // namespace tarvelin
