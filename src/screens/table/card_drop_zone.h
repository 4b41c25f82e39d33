#pragma once
// One eight-slot grid of the match screen: a tavern row or a board. It holds
// card widgets in slot panels, answers slot queries, places cards quietly for
// code that rebuilds boards, and decides what a dropped card does (buy, sell,
// move, swap, merge, graft or absorb, elemental fusion; online only intents).
// While a drag passes over it, it lights the slot under the pointer and over
// a tavern row shows the selling price.
#include <QPointer>
#include <QImage>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "model/match/tavern/tavern_rows.h"
#include "screens/card/card_zone.h"
#include "screens/table/drop_zone_links.h"
#include "screens/table/fuse_dialog.h"
#include "screens/theme/pixel_placement.h"

class CardUI;

class SellHintPanel;

// A slot panel: drawn as a socket, kept at its minimum size, passing presses
// on to the card in it or the zone behind it.
class DropSlot : public QWidget {
  Q_OBJECT
 public:
  explicit DropSlot(QWidget* parent = nullptr);
  bool plus_mark = false;
  bool lit = false;
  void set_look(bool plus, bool is_lit);
  CardUI* card() const;  // the first card-widget child

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The socket as last drawn: a card's living art repaints the slot under it
  // many times a second, and the socket's gradients and rims stand still.
  QImage _socket;
  PixelPlacement _socket_at;
  QSize _socket_size;
  bool _socket_plus = false, _socket_lit = false;
};

class CardDropZone : public QWidget, public CardZone {
  Q_OBJECT
 public:
  static constexpr int GRID_COLUMNS = 8;
  static constexpr int SLOT_SEPARATION = 14;
  static constexpr int SLOT_W = 120;
  static constexpr int SLOT_H = 174;
  static constexpr int SELL_HINT_LAYER = 20;
  static constexpr double SELL_HINT_POP_SEC = 0.12;
  static constexpr int FUSE_ASK = 0;
  static constexpr int FUSE_YES = 1;
  static constexpr int FUSE_NO = 2;

  explicit CardDropZone(QWidget* parent = nullptr);
  ~CardDropZone() override;

  // What the match services give the zone: the links attached nearest up its parents.
  const DropZoneLinks& links() const;

  // ---- set-up
  void set_zone_type(ZoneType type);
  ZoneType zone_type() const override { return _type; }
  void set_max_slots(int count);
  int max_slots() const { return int(_slots.size()); }
  void set_columns(int columns);
  int columns() const { return _columns; }
  // Which tavern row a shop zone draws (the shop's purchase names it).
  std::optional<ShopRowKind> row_kind;

  // ---- queries and placement
  std::vector<DropSlot*> get_slots() const { return _slots; }
  std::vector<CardUI*> get_placed_cards() const;
  std::vector<DropSlot*> get_empty_slots() const;
  int get_slot_index(const QWidget* slot) const;
  CardUI* get_card_in_slot(const QWidget* slot) const;
  DropSlot* _find_first_empty_slot() const;
  DropSlot* _get_slot_at(const QPoint& position) const;
  bool place_card_quietly(CardUI* card, int index);
  void add_card(CardUI* card, int index = -1);
  void _reparent_to_slot(CardUI* card, DropSlot* slot);
  static void fit_card_to_slot(CardUI* card);
  void clear_cards();
  void apply_slot_size(QSize slot_size, int separation = -1);
  QSize slot_size() const { return _slot_size; }
  int separation() const { return _separation; }
  void _swap_or_place(CardUI* dragged, DropSlot* target_slot, int fuse_choice = FUSE_ASK);

  // ---- drag and drop (CardZone)
  int slot_index_of(const CardUI* card) const override;
  bool has_empty_slot() const override { return _find_first_empty_slot() != nullptr; }
  bool can_drop_card(const QPoint& at, const CardDragPayload& payload) override;
  void drop_card(const QPoint& at, const CardDragPayload& payload) override;
  void drag_hover(const QPoint& at, const CardDragPayload& payload) override;
  void drag_left() override;
  QWidget* zone_widget() override { return this; }

  // ---- rules, public for the shop's tap mode and tests
  static CardUI* dragged_card(const CardDragPayload& payload);
  static CardDropZone* source_zone_of(const CardUI* card);
  bool drop_allowed(CardUI* dragged) const;
  bool _may_fuse_into(CardUI* dragged, CardUI* existing) const;
  DropSlot* lit_slot() const { return _lit; }
  SellHintPanel* sell_hint() const { return _sell_hint; }
  FuseDialog* fuse_dialog() const { return _fuse_dialog; }
  int sell_price_for(const CardUI* card) const;

  QSize sizeHint() const override { return minimumSize(); }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void _layout_slots();
  void _refresh_min_size();
  void _refresh_socket_looks();
  void _set_lit(DropSlot* slot);
  void _show_sell_hint(CardUI* card);
  void _clear_sell_hint();
  void _clear_drag_marks();
  bool _is_buy_phase() const;
  bool _is_online() const;
  bool _is_watch_only() const;
  void _open_fuse_dialog(CardUI* dragged, CardUI* existing, DropSlot* target_slot);
  // "Fused!" over the card a fusion made.
  void _float_fused(const std::string& result_id);

  ZoneType _type = SHOP;
  int _columns = GRID_COLUMNS;
  QSize _slot_size{SLOT_W, SLOT_H};
  int _separation = SLOT_SEPARATION;
  std::vector<DropSlot*> _slots;
  QPointer<DropSlot> _lit;
  SellHintPanel* _sell_hint = nullptr;
  QPointer<FuseDialog> _fuse_dialog;
};
