// The lines of List_Results, stored compactly (one arena of UTF-8 bytes and the offsets where lines end) so
// that a list of millions of lines costs the same per line as a short one.
#pragma once

#include <QAbstractListModel>
#include <QFont>
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

class ResultLinesModel : public QAbstractListModel {
  Q_OBJECT

 public:
  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  // Stores a line at the end; views learn of it at the next publish(), so that lines come in batches.
  void append(std::string_view line);
  // Removes the last stored line, shown or not.
  void removeLast();
  void clear();
  // Tells the views about every line stored since the last call.
  void publish();

  int count() const { return static_cast<int>(ends_.size()); }  // stored lines, shown or not
  std::string_view line(int i) const;
  // Every stored line, joined by `separator`, with nothing after the last.
  QString joined(char separator) const;
  // The font the view shows the lines in: every line's size is that of the longest line (a view of uniform
  // item sizes takes one line's size for all), so that the view can scroll to the end of the longest.
  void setFont(const QFont& font) { font_ = font; }

 private:
  QFont font_;
  std::string chars_;
  // The line with the most characters since the list was last cleared (a wider scroll range than the lines
  // left need does no harm), its characters and its width in the font, -1 until measured.
  std::string longest_;
  size_t longestLength_ = 0;
  mutable int width_ = -1;
  bool wider_ = false;          // a longer line came since the last publish()
  std::vector<uint64_t> ends_;  // line i is chars_[ends_[i - 1], ends_[i])
  int shown_ = 0;               // lines the views know of
};

}  // namespace tarvelin
