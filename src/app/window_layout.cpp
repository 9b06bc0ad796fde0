// The side panes of the main window.
#include "app/window_layout.h"

#include <QGridLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace tarvelin {

namespace {
constexpr int kSpacing = 8;
}  // namespace

SidePanes::SidePanes(std::vector<QWidget*> headers, std::vector<QWidget*> panes, QWidget* parent)
    : QWidget(parent), headers_(std::move(headers)), panes_(std::move(panes)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(kSpacing);
  headerGrid_ = new QGridLayout;
  headerGrid_->setContentsMargins(0, 0, 0, 0);
  headerGrid_->setSpacing(kSpacing);
  layout->addLayout(headerGrid_);
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  auto* content = new QWidget;
  paneGrid_ = new QGridLayout(content);
  paneGrid_->setContentsMargins(0, 0, 0, 0);
  paneGrid_->setSpacing(kSpacing);
  scroll_->setWidget(content);
  layout->addWidget(scroll_, 1);
  for (QWidget* w : headers_) w->setParent(this);
  for (QWidget* w : panes_) w->setParent(content);
  arrange();
}

int SidePanes::widthFor(bool sideBySide) const {
  int width = 0;
  for (const std::vector<QWidget*>* column : {&headers_, &panes_}) {
    int sum = 0;
    int widest = 0;
    for (QWidget* w : *column) {
      // A row laid out by its own layout (buttons added to it) is as wide as they need.
      const int own = w->layout() ? w->sizeHint().width() : w->width();
      sum += own + (sum > 0 ? kSpacing : 0);
      widest = std::max(widest, own);
    }
    width = std::max(width, sideBySide ? sum : widest);
  }
  // The vertical scroll bar has its room, shown or not, so that nothing moves when it comes.
  return width + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + kSpacing / 2;
}

void SidePanes::setSideBySide(bool sideBySide) {
  if (sideBySide == sideBySide_) return;
  sideBySide_ = sideBySide;
  arrange();
}

void SidePanes::arrange() {
  for (QGridLayout* grid : {headerGrid_, paneGrid_}) {
    while (QLayoutItem* item = grid->takeAt(0)) delete item;
    for (int i = 0; i < grid->columnCount(); ++i) grid->setColumnStretch(i, 0);
    for (int i = 0; i < grid->rowCount(); ++i) grid->setRowStretch(i, 0);
  }
  const int n = static_cast<int>(std::max(headers_.size(), panes_.size()));
  for (int i = 0; i < n; ++i) {
    const int row = sideBySide_ ? 0 : i;
    const int column = sideBySide_ ? i : 0;
    if (i < static_cast<int>(headers_.size()))
      headerGrid_->addWidget(headers_[static_cast<size_t>(i)], row, column, Qt::AlignLeft | Qt::AlignTop);
    if (i < static_cast<int>(panes_.size()))
      paneGrid_->addWidget(panes_[static_cast<size_t>(i)], row, column, Qt::AlignLeft | Qt::AlignTop);
  }
  // What is left over goes below and right of the frames.
  const int rows = sideBySide_ ? 1 : n;
  const int columns = sideBySide_ ? n : 1;
  paneGrid_->setRowStretch(rows, 1);
  paneGrid_->setColumnStretch(columns, 1);
  headerGrid_->setColumnStretch(columns, 1);
  setFixedWidth(widthFor(sideBySide_));
}

}  // namespace tarvelin
