// The lines of List_Results, stored compactly (UTF-8 bytes in blocks of a fixed size and 8 bytes of index per
// line) so that a list of millions of lines costs the same per line as a short one, and a growing list never
// copies the lines it holds.
#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QFont>
#include <QString>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tarvelin {

class ResultLinesModel : public QAbstractListModel {
  Q_OBJECT

 public:
  // Bytes of one block of lines: a line never spans blocks, a longer line gets a block of its own size.
  static constexpr size_t kBlockSize = size_t{1} << 20;

  explicit ResultLinesModel(QObject* parent = nullptr, size_t blockSize = kBlockSize);
  ~ResultLinesModel() override;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  // As the list model's, without asking rowCount and columnCount: a view lays out all its rows after every
  // insertion and asks for each row's index, so that this is the cost per line of showing new lines.
  QModelIndex index(int row, int column = 0, const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  // Stores a line at the end; views learn of it at the next publish(), so that lines come in batches.
  void append(std::string_view line);
  // Removes the last stored line, shown or not.
  void removeLast();
  void clear();
  // Tells the views about every line stored since the last call.
  void publish();

  int count() const { return count_; }  // stored lines, shown or not
  std::string_view line(int i) const;
  // Every stored line, joined by `separator`, with nothing after the last: UTF-8 text in one allocation.
  QByteArray joined(char separator) const;
  // The font the view shows the lines in: every line's size is that of the longest line (a view of uniform
  // item sizes takes one line's size for all), so that the view can scroll to the end of the longest.
  void setFont(const QFont& font) { font_ = font; }

 private:
  // Buffers of one size (the line blocks of the usual size, the index chunks) with their pages already
  // mapped, made on a thread of their own, so that the thread that appends the lines (the window's) does not
  // wait for the system to map fresh memory, which costs more than copying the lines into it. The thread
  // starts with the first buffer taken and keeps a few ready from then on.
  template <typename T>
  class ReadyBuffers {
   public:
    explicit ReadyBuffers(size_t count) : count_(count) {}
    ~ReadyBuffers();
    // A ready buffer of `count` elements, or a new one when none is.
    std::unique_ptr<T[]> take();

   private:
    void prepare();

    const size_t count_;
    std::mutex mutex_;
    std::condition_variable wanted_;
    std::vector<std::unique_ptr<T[]>> ready_;
    bool stop_ = false;
    bool tried_ = false;  // to start the thread
    std::thread thread_;
  };

  struct Block {
    std::unique_ptr<char[]> bytes;
    size_t size = 0;  // bytes taken by lines
    size_t capacity = 0;
  };
  // A line's place: its block in the high bits, the offset in the block where it ends in the low ones; it
  // begins where the line before it ends when that one is in the same block, at the block's start otherwise.
  static constexpr unsigned kEndBits = 40;
  static constexpr uint64_t kEndMask = (uint64_t{1} << kEndBits) - 1;
  // Places per chunk of the index: chunks are never moved, so that a growing index copies nothing either.
  static constexpr unsigned kChunkBits = 16;
  static constexpr size_t kChunkSize = size_t{1} << kChunkBits;

  uint64_t place(int i) const {
    return chunks_[static_cast<size_t>(i) >> kChunkBits][static_cast<size_t>(i) & (kChunkSize - 1)];
  }
  size_t beginOf(int i, size_t block) const;

  size_t blockSize_;
  ReadyBuffers<char> readyBlocks_;
  ReadyBuffers<uint64_t> readyChunks_;
  QFont font_;
  std::vector<Block> blocks_;
  Block spare_;  // the last block emptied by removeLast, kept for the next line
  std::vector<std::unique_ptr<uint64_t[]>> chunks_;
  int count_ = 0;
  // The line with the most characters since the list was last cleared (a wider scroll range than the lines
  // left need does no harm), its characters and its width in the font, -1 until measured.
  std::string longest_;
  size_t longestLength_ = 0;
  mutable int width_ = -1;
  bool wider_ = false;  // a longer line came since the last publish()
  int shown_ = 0;       // lines the views know of
};

}  // namespace tarvelin
