#pragma once
// Items side by side at their preferred sizes, wrapping to a new line where
// the width ends: the look picker's tiles, the editor rows' controls.
#include <QLayoutItem>
#include <QRect>
#include <QSizePolicy>
#include <QWidget>
#include <algorithm>

#include "screens/theme/item_list_layout.h"
#include "screens/theme/ui_tokens.h"

class WrapFlowLayout : public ItemListLayout {
 public:
  explicit WrapFlowLayout(QWidget* parent, int gap = UITokens::SPACE_SM) : ItemListLayout(parent), _gap(gap) {}
  // A widget whose children wrap, as tall as its rows and no more.
  static QWidget* row(QWidget* parent, int gap) {
    auto* row = new QWidget(parent);
    new WrapFlowLayout(row, gap);
    QSizePolicy p(QSizePolicy::Preferred, QSizePolicy::Maximum);
    p.setHeightForWidth(true);
    row->setSizePolicy(p);
    return row;
  }
  QSize sizeHint() const override { return minimumSize(); }
  QSize minimumSize() const override {
    QSize s;
    for (QLayoutItem* item : _items) s = s.expandedTo(item->minimumSize());
    return s;
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return place(QRect(0, 0, width, 0), false); }
  void setGeometry(const QRect& rect) override {
    QLayout::setGeometry(rect);
    place(rect, true);
  }

 private:
  int place(const QRect& rect, bool apply) const {
    int x = rect.x(), y = rect.y(), row = 0;
    for (QLayoutItem* item : _items) {
      if (item->isEmpty()) continue;
      const QSize s = item->sizeHint();
      if (x > rect.x() && x + s.width() > rect.right() + 1) {
        x = rect.x();
        y += row + _gap;
        row = 0;
      }
      if (apply) item->setGeometry(QRect(QPoint(x, y), s));
      x += s.width() + _gap;
      row = std::max(row, s.height());
    }
    return y + row - rect.y();
  }

  int _gap;
};
