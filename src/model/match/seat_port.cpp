#include "model/match/seat_port.h"

#include "model/data/compiled_skill.h"
#include "model/match/rules/shop_rules.h"
#include "model/match/tavern/purchase_rules.h"

MatchError SeatPort::refusal(const Command& command) const {
  // The fight's clock and time-outs are the host's: a seat asking is answered
  // as the game server answers a client asking for them.
  const CommandKind k = command.kind;
  if (k == CommandKind::FIGHT_START || k == CommandKind::FIGHT_CLOCK || k == CommandKind::FIGHT_TIMEOUT ||
      k == CommandKind::FIGHT_HOST_MOVE)
    return MatchError::SERVER_ONLY;
  if (command.by_owner()) return MatchError::OWNER_ONLY;
  if (command.seat != _seat) return MatchError::WRONG_SEAT;
  if (_seat < 0 || _seat >= _model->seat_count()) return MatchError::UNKNOWN_SEAT;
  return MatchError::OK;
}

Outcome SeatPort::apply(const Command& command) {
  if (const MatchError e = refusal(command); e != MatchError::OK) {
    Outcome out;
    out.error = e;
    return out;
  }
  return _model->apply(command);
}

MatchError SeatPort::check(const Command& command) const {
  if (const MatchError e = refusal(command); e != MatchError::OK) return e;
  return _model->check(command);
}

BuyQuote SeatPort::buy_quote(ShopRowId row, int index, bool blood_price) const {
  BuyQuote q;
  const SeatState& s = state();
  q.error = _model->buy_error(s, row, index);
  if (q.error != MatchError::OK) return q;
  const std::vector<std::string>& ids = row == ShopRowId::RACIAL ? s.rows.racial : s.rows.general;
  const CardPtr card = _model->card(ids[static_cast<size_t>(index)]);
  std::vector<CardPtr> board_cards;
  for (const CombatUnit& u : s.board)
    if (u.card_data) board_cards.push_back(u.card_data);
  const PurchaseQuote p = PurchaseRules::quote(card.get(), board_cards, s.economy.buy_discount_used,
                                               CompiledSkill::record_of(blood_price ? s.blood_price_skill() : nullptr), s.economy.gold,
                                               s.hero.hp);
  q.gold = p.gold_price;
  q.blood = p.blood_price;
  if (p.error == "not_enough_gold") q.error = MatchError::NOT_ENOUGH_GOLD;
  else if (p.error == "not_enough_hp") q.error = MatchError::NOT_ENOUGH_HP;
  else if (p.error == PurchaseRules::BLOOD_PRICE_FATAL) q.error = MatchError::BLOOD_PRICE_FATAL;
  else if (!p.error.empty()) q.error = MatchError::BOARD_LIMIT;
  return q;
}

int SeatPort::sell_price(int slot) const {
  const SeatState& s = state();
  const CombatUnit* u = s.unit_at(slot);
  return u ? ShopRules::sell_price(u->card_data.get(), s.modifier("SELL_BONUS"), u->stack_count) : -1;
}

int SeatPort::upgrade_cost() const {
  const SeatState& s = state();
  return s.may_upgrade(_model->rules()) ? s.effective_upgrade_cost() : -1;
}
