// The result list's model: lines appended in batches, shown in one line each, never elided.
#include "app/result_lines_model.h"

#include <QFontMetrics>
#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>

namespace tarvelin {

int ResultLinesModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : shown_;
}

QModelIndex ResultLinesModel::index(int row, int column, const QModelIndex& parent) const {
  return row >= 0 && row < shown_ && column == 0 && !parent.isValid() ? createIndex(row, column)
                                                                      : QModelIndex();
}

namespace {

QString textOf(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Characters of UTF-8 text: every byte that does not continue a character (10xxxxxx). Most lines are
// counted (their Cyrillic takes two bytes a character), so eight bytes at a time: each byte's top bit is set
// when it continues a character, the flags summed per byte lane and the lanes of up to 31 words (at most 248
// flags, so that their sum fits the top lane) added together by one multiplication.
size_t characters(std::string_view text) {
  constexpr uint64_t kTopBits = 0x8080808080808080ull;
  constexpr size_t kWords = 31;
  size_t continuing = 0;
  size_t i = 0;
  while (i + 8 <= text.size()) {
    uint64_t lanes = 0;
    for (size_t words = 0; words < kWords && i + 8 <= text.size(); ++words, i += 8) {
      uint64_t word;
      std::memcpy(&word, text.data() + i, 8);
      lanes += (word & ~(word << 1) & kTopBits) >> 7;
    }
    continuing += static_cast<size_t>((lanes * 0x0101010101010101ull) >> 56);
  }
  for (; i < text.size(); ++i) continuing += (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
  return text.size() - continuing;
}

// Room beside the text that the view's item takes.
constexpr int kTextMargin = 8;

// Buffers kept ready of each size: the lines fill a block in about a millisecond, the thread maps one in
// less than half that.
constexpr size_t kReadyBuffers = 4;

}  // namespace

template <typename T>
ResultLinesModel::ReadyBuffers<T>::~ReadyBuffers() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wanted_.notify_one();
  if (thread_.joinable()) thread_.join();
}

template <typename T>
std::unique_ptr<T[]> ResultLinesModel::ReadyBuffers<T>::take() {
  std::unique_ptr<T[]> buffer;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!tried_) {
      tried_ = true;
      try {
        thread_ = std::thread([this] { prepare(); });
      } catch (const std::system_error&) {
        // No thread: every buffer is made here.
      }
    }
    if (!ready_.empty()) {
      buffer = std::move(ready_.back());
      ready_.pop_back();
    }
  }
  wanted_.notify_one();
  if (!buffer) buffer.reset(new T[count_]);
  return buffer;
}

template <typename T>
void ResultLinesModel::ReadyBuffers<T>::prepare() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wanted_.wait(lock, [this] { return stop_ || ready_.size() < kReadyBuffers; });
    if (stop_) return;
    lock.unlock();
    std::unique_ptr<T[]> buffer(new (std::nothrow) T[count_]);
    // Short of memory: the appending thread makes its buffers itself from now on and meets the shortage.
    if (!buffer) return;
    std::memset(buffer.get(), 0, count_ * sizeof(T));  // maps every page
    lock.lock();
    ready_.push_back(std::move(buffer));
  }
}

ResultLinesModel::ResultLinesModel(QObject* parent, size_t blockSize)
    : QAbstractListModel(parent), blockSize_(blockSize), readyBlocks_(blockSize), readyChunks_(kChunkSize) {}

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
    chunks_.push_back(readyChunks_.take());
  }
  if (blocks_.empty() || blocks_.back().capacity - blocks_.back().size < line.size()) {
    if (blocks_.size() > (~uint64_t{0} >> kEndBits) || line.size() > kEndMask) throw std::bad_alloc();
    Block block;
    if (line.size() <= blockSize_ && spare_.bytes) {
      block = std::move(spare_);
      spare_ = Block();
    } else if (line.size() <= blockSize_) {
      block.capacity = blockSize_;
      block.bytes = readyBlocks_.take();
    } else {
      block.capacity = line.size();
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
