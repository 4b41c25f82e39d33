#pragma once
// A layout that keeps its items in order and owns them; subclasses only
// place them (flowing rows, wrapping tiles).
#include <QLayout>
#include <vector>

class ItemListLayout : public QLayout {
 public:
  explicit ItemListLayout(QWidget* parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }
  ~ItemListLayout() override {
    while (QLayoutItem* item = takeAt(0)) delete item;
  }
  void addItem(QLayoutItem* item) override { _items.push_back(item); }
  int count() const override { return int(_items.size()); }
  QLayoutItem* itemAt(int i) const override { return i >= 0 && i < count() ? _items[size_t(i)] : nullptr; }
  QLayoutItem* takeAt(int i) override {
    if (i < 0 || i >= count()) return nullptr;
    QLayoutItem* item = _items[size_t(i)];
    _items.erase(_items.begin() + i);
    return item;
  }

 protected:
  std::vector<QLayoutItem*> _items;
};
