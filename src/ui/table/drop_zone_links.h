#pragma once
// What the drop zones ask of the match services: the shop's purchase and
// sale, the combat driver's board operations, online sync's intents, the
// shop's tap mode, the player's sell modifier, toasts and floating texts.
// The match services own one bundle and attach it to each match screen they
// make; a zone reads the bundle nearest up its parents. An unset entry
// answers as no match would (nothing bought, sold or run), and the phase,
// online and watch questions fall back to the card hooks found there.
#include <QColor>
#include <QPoint>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "app/service_scope.h"
#include "core/dict_fwd.h"

class CardDropZone;
class CardUI;
class CombatEngine;

struct DropZoneLinks {
  static constexpr const char* SCOPE_KEY = "quorval_drop_zone_links";
  // The bundle attached nearest to the object; the empty one outside any.
  static const DropZoneLinks& of(const QObject* object) { return HookScope<DropZoneLinks>::of(object); }

  using BoardOp = std::function<void(CombatEngine&)>;

  std::function<int()> current_phase;

  // ShopController.buy_card for an offer of a tavern row, aimed at a board slot.
  std::function<void(CardUI* card, CardDropZone* row, int preferred_slot)> buy_card;
  // ShopController.sell_card of the unit in a board slot.
  std::function<void(CardUI* card, int board_slot)> sell_card;
  // PlayerState.get_modifier("SELL_BONUS").
  std::function<int()> sell_bonus;
  // CombatController.run_board_op and the local player's side (0 when unset).
  std::function<std::vector<Dict>(const BoardOp& op)> run_board_op;
  std::function<int()> local_side;
  // OnlineBuySync.send.
  std::function<int(const std::string& intent, const Dict& payload)> send_buy_intent;
  // ShopController's tap mode.
  std::function<bool()> has_tap_selection;
  std::function<bool(CardDropZone* zone, const QPoint& position)> handle_zone_tap;
  // Presentation.
  std::function<void(const QString& text, double seconds)> show_info;
  std::function<void(CardUI* card, const QString& text, const QColor& colour)> float_text;
};

using DropZoneLinksScope = HookScope<DropZoneLinks>;
