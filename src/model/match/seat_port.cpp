#include "model/match/seat_port.h"

#include <algorithm>

#include "model/match/match_fight.h"
#include "model/match/match_streams.h"

#include "model/data/compiled_skill.h"
#include "model/match/rules/shop_rules.h"
#include "model/match/tavern/purchase_rules.h"

MatchError SeatPort::refusal(const Command& command) const {
  // The fight's clock and time-outs are the host's: a seat asking is answered
  // as the game server answers a client asking for them.
  const CommandKind k = command.kind;
  if (!command_kind_known(k)) return MatchError::BAD_COMMAND;
  if (k == CommandKind::FIGHT_START || k == CommandKind::FIGHT_CLOCK || k == CommandKind::FIGHT_TIMEOUT ||
      k == CommandKind::FIGHT_HOST_MOVE || k == CommandKind::FIGHT_CLOSE)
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
  return seen(_model->apply(command));
}

namespace {

// Of another seat, what every seat sees in its view (its rivals' rows).
bool public_of_other(MatchEventKind kind) {
  switch (kind) {
    case MatchEventKind::PHASE_CHANGED:
    case MatchEventKind::ROUND_STARTED:
    case MatchEventKind::HP_CHANGED:
    case MatchEventKind::HERO_CHOSEN:
    case MatchEventKind::SEAT_ELIMINATED:
    case MatchEventKind::GAME_OVER:
    case MatchEventKind::STORY_WAVE:
    case MatchEventKind::STORY_DECIDED: return true;
    default: return false;
  }
}

bool about_a_fight(MatchEventKind kind) {
  return kind == MatchEventKind::FIGHT_RESOLVED || kind == MatchEventKind::FIGHT_STARTED ||
         kind == MatchEventKind::FIGHT_TURN || kind == MatchEventKind::FIGHT_TIME_UP ||
         kind == MatchEventKind::FIGHT_ENDED;
}

}  // namespace

Outcome SeatPort::seen(Outcome outcome) const {
  // Of the round's hosted fights (a royale hosts one per pair it shows), the seat's own.
  const MatchFight* own = _model->fight_of(_seat);
  const auto in_own = [own](int seat) { return own && seat >= 0 && own->side_of(seat) >= 0; };
  std::erase_if(outcome.events, [&](const MatchEvent& e) {
    if (about_a_fight(e.kind)) {
      // The two seats a resolved or started fight names; the turns, time-ups
      // and end of the seat's own fight (an end names its loser, or none for a draw).
      if (e.kind == MatchEventKind::FIGHT_RESOLVED || e.kind == MatchEventKind::FIGHT_STARTED)
        return e.seat != _seat && e.value != _seat;
      if (e.kind == MatchEventKind::FIGHT_ENDED) return !own || (e.value >= 0 && !in_own(e.value));
      return !in_own(e.seat);
    }
    return e.seat >= 0 && e.seat != _seat && !public_of_other(e.kind);
  });
  // The combat events of the seat's own board steps and of the fights it takes part in.
  std::vector<Dict> kept;
  std::vector<int> kept_seats;
  std::vector<std::array<int, 2>> kept_fights;
  for (size_t i = 0; i < outcome.combat_events.size(); ++i) {
    const int owner = i < outcome.combat_event_seats.size() ? outcome.combat_event_seats[i] : -1;
    const std::array<int, 2> fight =
        i < outcome.combat_event_fights.size() ? outcome.combat_event_fights[i] : std::array<int, 2>{-1, -1};
    const bool mine = owner >= 0 ? owner == _seat : (fight[0] == _seat || fight[1] == _seat);
    if (!mine) continue;
    kept.push_back(std::move(outcome.combat_events[i]));
    kept_seats.push_back(owner);
    kept_fights.push_back(fight);
  }
  outcome.combat_events = std::move(kept);
  outcome.combat_event_seats = std::move(kept_seats);
  outcome.combat_event_fights = std::move(kept_fights);
  return outcome;
}

DetRng SeatPort::bot_stream() const {
  return MatchStreams::stream(_model->seed(), StreamKind::BOT, static_cast<uint64_t>(_seat));
}

const MatchFight* SeatPort::own_fight() const {
  // Of the round's hosted fights, the one the seat fights in (never a ghost's copy of it).
  return _model->fight_of(_seat);
}

int SeatPort::living_rivals() const {
  int n = 0;
  for (const SeatState& s : _model->state().seats) n += s.alive && s.index != _seat ? 1 : 0;
  return n;
}

std::vector<CombatState> SeatPort::scouted_boards() const {
  std::vector<CombatState> boards;
  if (_sight != SeatSight::BOT) return boards;
  for (const SeatState& s : _model->state().seats)
    if (s.alive && s.index != _seat) boards.push_back(_model->board_state(s));
  return boards;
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
