// The main window's columns of tolerance and measuring-chain fields right of the result list: their rows of
// buttons stay in view, their frames scroll; side by side where the window is wide enough, one above the
// other where it is not.
#pragma once

#include <QWidget>
#include <vector>

class QGridLayout;
class QScrollArea;

namespace tarvelin {

class SidePanes : public QWidget {
 public:
  // Column i is `headers[i]` (a row of buttons, never scrolled) above `panes[i]` (its frames); the widgets
  // keep the fixed sizes they have.
  SidePanes(std::vector<QWidget*> headers, std::vector<QWidget*> panes, QWidget* parent);

  // Lays the columns side by side (true) or one above the other (false).
  void setSideBySide(bool sideBySide);
  bool sideBySide() const { return sideBySide_; }
  // The width the panes take in either arrangement, the scroll bar included.
  int widthFor(bool sideBySide) const;
  QScrollArea* scrollArea() const { return scroll_; }

 private:
  void arrange();

  std::vector<QWidget*> headers_;
  std::vector<QWidget*> panes_;
  QGridLayout* headerGrid_;
  QGridLayout* paneGrid_;
  QScrollArea* scroll_;
  bool sideBySide_ = true;
};

}  // namespace tarvelin
