// The result list's model: lines appended in batches, shown in one line each, never elided.
#include "app/result_lines_model.h"

#include <QFontMetrics>
#include <algorithm>
#include <cstring>
#include <new>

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

ResultLinesModel::ResultLinesModel(QObject* parent, size_t blockSize)
    : QAbstractListModel(parent), blockSize_(blockSize) {}

ResultLinesModel::~ResultLinesModel() = default;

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

size_t ResultLinesModel::beginOf(int i, size_t block) const {
  if (i == 0) return 0;
  const uint64_t before = place(i - 1);
  return (before >> kEndBits) == block ? static_cast<size_t>(before & kEndMask) : 0;
}

std::string_view ResultLinesModel::line(int i) const {
  const uint64_t at = place(i);
  const size_t block = static_cast<size_t>(at >> kEndBits);
  const size_t begin = beginOf(i, block);
  return std::string_view(blocks_[block].bytes.get() + begin, static_cast<size_t>(at & kEndMask) - begin);
}

void ResultLinesModel::append(std::string_view line) {
  // Room in the index first: a block is never left without its line.
  if (static_cast<size_t>(count_) == chunks_.size() * kChunkSize) {
    std::unique_ptr<uint64_t[]> chunk(new uint64_t[kChunkSize]);
    chunks_.push_back(std::move(chunk));
  }
  if (blocks_.empty() || blocks_.back().capacity - blocks_.back().size < line.size()) {
    if (blocks_.size() > (~uint64_t{0} >> kEndBits) || line.size() > kEndMask) throw std::bad_alloc();
    Block block;
    if (line.size() <= blockSize_ && spare_.bytes) {
      block = std::move(spare_);
      spare_ = Block();
    } else {
      block.capacity = std::max(blockSize_, line.size());
      block.bytes.reset(new char[block.capacity]);
    }
    blocks_.push_back(std::move(block));
  }
  Block& block = blocks_.back();
  if (!line.empty()) std::memcpy(block.bytes.get() + block.size, line.data(), line.size());
  block.size += line.size();
  const size_t i = static_cast<size_t>(count_);
  chunks_[i >> kChunkBits][i & (kChunkSize - 1)] =
      (static_cast<uint64_t>(blocks_.size() - 1) << kEndBits) | block.size;
  ++count_;
  // A line of no more bytes than the longest line has characters cannot be longer.
  if (line.size() <= longestLength_) return;
  const size_t length = characters(line);
  if (length > longestLength_) {
    longestLength_ = length;
    longest_.assign(line);
    width_ = -1;
    wider_ = true;
  }
}

void ResultLinesModel::removeLast() {
  if (count_ == 0) return;
  const int last = count_ - 1;
  const bool shown = last < shown_;
  if (shown) beginRemoveRows(QModelIndex(), last, last);
  const size_t block = static_cast<size_t>(place(last) >> kEndBits);
  blocks_[block].size = beginOf(last, block);
  // A block left without lines goes; one of the usual size waits for the next line.
  if (last == 0 || (place(last - 1) >> kEndBits) != block) {
    if (blocks_.back().capacity == blockSize_) spare_ = std::move(blocks_.back());
    blocks_.pop_back();
  }
  count_ = last;
  if (shown) {
    shown_ = last;
    endRemoveRows();
  }
}

void ResultLinesModel::clear() {
  beginResetModel();
  blocks_.clear();
  blocks_.shrink_to_fit();
  spare_ = Block();
  chunks_.clear();
  chunks_.shrink_to_fit();
  count_ = 0;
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

QByteArray ResultLinesModel::joined(char separator) const {
  if (count_ == 0) return QByteArray();
  size_t size = static_cast<size_t>(count_) - 1;
  for (const Block& block : blocks_) size += block.size;
  QByteArray text(static_cast<qsizetype>(size), Qt::Uninitialized);
  char* out = text.data();
  for (int i = 0; i < count_; ++i) {
    if (i > 0) *out++ = separator;
    const std::string_view one = line(i);
    std::memcpy(out, one.data(), one.size());
    out += one.size();
  }
  return text;
}

}  // namespace tarvelin
