#pragma once
// What a card widget needs of the zone that holds it (a tavern row or a
// board). The drop zones of the match screen implement this next to their
// QWidget base; the card finds its zone by walking up its parents.
#include <QPoint>
#include <QPointer>
#include <QString>
#include <memory>

#include "model/data/card_data.h"

class CardUI;
class QWidget;

// The data of a card drag: "type" "card", the source's record and the source.
struct CardDragPayload {
  QString type = "card";
  std::shared_ptr<const CardData> card_data;
  QPointer<CardUI> source_node;
  bool valid() const { return type == "card" && !source_node.isNull(); }
};

class CardZone {
 public:
  enum ZoneType { SHOP = 0, PLAYER_BOARD = 1, ENEMY_BOARD = 2 };
  virtual ~CardZone() = default;

  virtual ZoneType zone_type() const = 0;
  // The index of the slot that holds the card, -1 when it is not in this zone.
  virtual int slot_index_of(const CardUI* card) const = 0;
  virtual bool has_empty_slot() const = 0;
  // Drops at a point in the zone's own coordinates.
  virtual bool can_drop_card(const QPoint& at, const CardDragPayload& payload) = 0;
  virtual void drop_card(const QPoint& at, const CardDragPayload& payload) = 0;
  // A drag moves over the zone or leaves it (slot light, sell hint).
  virtual void drag_hover(const QPoint& at, const CardDragPayload& payload) {
    (void)at;
    (void)payload;
  }
  virtual void drag_left() {}

  // The zone as a widget, for coordinate mapping.
  virtual QWidget* zone_widget() = 0;
};
