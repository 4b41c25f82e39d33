#pragma once
// What the drop zones ask of the match services: the shop's purchase, sale
// and tap mode and the player's sell modifier. The match services own one bundle and attach it to each match
// screen they make; a zone reads the bundle nearest up its parents. A missing
// interface answers as no match would (nothing bought or sold); the
// phase, the intents, the online and watch questions and the toasts come
// from the card hooks found there.
#include <QPoint>
#include <optional>
#include <string>

#include "services/app/service_scope.h"

class CardDropZone;
class CardUI;

struct ZoneShop {
  virtual ~ZoneShop() = default;
  // ShopController.buy_card for an offer of a tavern row, aimed at a board slot.
  virtual void buy_card(CardUI* card, CardDropZone* row, int preferred_slot) = 0;
  // ShopController.sell_card of the unit in a board slot.
  virtual void sell_card(CardUI* card, int board_slot) = 0;
  // The seat's own price for a sale of the unit in a board slot (its view's
  // quote, online the server's); -1 where the view quotes none.
  virtual int sell_price(int board_slot) const {
    (void)board_slot;
    return -1;
  }
  // ShopController's tap mode: a tap on the zone while a card is selected.
  virtual bool handle_zone_tap(CardDropZone* zone, const QPoint& position) = 0;

  // The seat's answer to a move of its unit from one board slot onto another,
  // without making it: the card an elemental pair fuses into ("" for none) and
  // whether a move asking for a fusion (a graft or an absorption) would be taken.
  struct MoveAnswer {
    std::string fused;
    bool fusion_taken = false;
  };
  // None where no seat answers (online, where the zone reads the cards' abilities itself).
  virtual std::optional<MoveAnswer> move_answer(int from, int to) const {
    (void)from;
    (void)to;
    return std::nullopt;
  }
};

struct DropZoneLinks {
  static constexpr const char* SCOPE_KEY = "quorval_drop_zone_links";
  // The bundle attached nearest to the object; the empty one outside any.
  static const DropZoneLinks& of(const QObject* object) { return HookScope<DropZoneLinks>::of(object); }

  ZoneShop* shop = nullptr;
};

using DropZoneLinksScope = HookScope<DropZoneLinks>;
