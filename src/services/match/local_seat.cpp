// The combat headers come before any Qt header: CombatState has a member
// named like Qt's "slots" keyword macro.
#include "model/combat/combat_state.h"
#include "model/combat/combat_catalog.h"
#include "services/match/local_seat.h"

#include <algorithm>

#include "core/text.h"
#include "model/match/match_model.h"
#include "model/match/seat_port.h"
#include "model/net/client_messages.h"
#include "services/app/clock.h"
#include "services/app/frame_clock.h"
#include "services/match/ability_engine.h"
#include "services/match/combat_controller.h"
#include "services/match/event_bus.h"
#include "services/match/match_stats.h"
#include "services/match/player_state.h"
#include "services/match/shop_controller.h"

namespace {

double now(const FrameClock* frames) { return FrameClock::wall_of(frames).now_seconds(); }

UnitSnapshot snapshot_of(const CombatUnit& u) {
  UnitSnapshot d = u.to_dict();
  d["instance_key"] = u.instance_key;
  d["slot"] = u.slot;
  return d;
}

}  // namespace

LocalSeat::LocalSeat(SeatPort port, LocalSeatServices services)
    : _port(port),
      _bus(services.bus),
      _player(services.player),
      _shop(services.shop),
      _driver(services.driver),
      _abilities(services.abilities),
      _stats(services.stats),
      _frames(services.frames) {
  _gold_spent_seen = seat().stats.gold_spent;
}

LocalSeat::~LocalSeat() {
  if (_flight_tick) QObject::disconnect(_flight_tick);
}

const SeatState& LocalSeat::seat() const { return _port.state(); }

std::optional<Command> LocalSeat::command_for(const SeatState& seat, const std::string& name, const Dict& args) {
  if (name == "choose_hero") return Command::choose_hero(SEAT, text::trim(dict_str(args, "hero_id")));
  // The seat's intents read as the game server reads a client's.
  return BuyIntent::of(name, args, 0).command(SEAT, seat).command;
}

std::string LocalSeat::intent(const std::string& name, const Dict& args) {
  const std::optional<Command> command = command_for(_port.state(), name, args);
  if (!command) return error_code(MatchError::BAD_COMMAND);
  const Outcome out = apply(*command);
  return out.ok() ? "" : error_code(out.error);
}

Outcome LocalSeat::apply(const Command& command) {
  // What a sale takes off the board, for its sound.
  CardPtr sold;
  if (command.kind == CommandKind::SELL)
    if (const CombatUnit* u = seat().unit_at(command.slot)) sold = u->card_data;
  const int tier_before = seat().economy.tavern_tier;
  const int points_before = seat().hero.skill_points;
  const Outcome out = _port.apply(command);
  if (!out.ok()) {
    refuse(out.error, command);
    return out;
  }
  // The draft on the screen already shows its pick; the first buy phase draws the seat.
  if (command.kind == CommandKind::CHOOSE_HERO) return out;
  // While the screen fights only a skill can be learnt; the rest of the
  // player state is the fight's until the settlement.
  if (_player && _player->links().phase() != MatchPhase::BUY) {
    _player->take_view_skills(_port.view(), _player->skill_points() - (points_before - seat().hero.skill_points));
    return out;
  }
  if (_shop) {
    PurchaseSounds* sounds = _shop->sounds();
    if (sold && sounds) sounds->play_card_sound(sold, "drop");
    if (command.kind == CommandKind::REROLL && _stats) _stats->count_reroll();
    for (const MatchEvent& e : out.events) {
      if (e.kind != MatchEventKind::CARD_BOUGHT) continue;
      const CardPtr card = _port.card(e.id);
      if (!card) continue;
      if (_bus) Q_EMIT _bus->card_bought(*card);
      if (sounds) sounds->play_buy_sound(card);
    }
  }
  // Every gold the seat paid, purchases, rerolls, upgrades and effects alike.
  const int spent = seat().stats.gold_spent;
  if (spent != _gold_spent_seen && _stats) _stats->count_gold_spent(spent - _gold_spent_seen);
  _gold_spent_seen = spent;
  present(out, command);
  if (seat().economy.tavern_tier > tier_before && _shop) _shop->on_tavern_upgraded();
  return out;
}

int LocalSeat::sell_price(int slot) const { return _port.sell_price(slot); }

void LocalSeat::refuse(MatchError error, const Command& command) {
  if (!_shop) return;
  if (command.kind == CommandKind::REROLL && error == MatchError::NOT_ENOUGH_GOLD) {
    _shop->warn(ShopController::NO_GOLD_REROLL_KEY);
    return;
  }
  if (command.kind == CommandKind::UPGRADE && error == MatchError::NOT_ENOUGH_GOLD) {
    _shop->warn(ShopController::NO_GOLD_UPGRADE_KEY);
    return;
  }
  _shop->reject(error_code(error));
  // A choice still owed comes back on the screen.
  if (error == MatchError::CHOICE_PENDING && seat().pending && _abilities) {
    if (seat().pending->kind == PendingChoice::Kind::PLAY_TARGET)
      _abilities->_maybe_start_play_target(seat().pending->instance_key);
    else
      _abilities->_maybe_start_mutation_draft(seat().pending->instance_key);
  }
}

void LocalSeat::present(const Outcome& out, const Command& command) {
  land_flights();
  if (_player) _player->take_view(_port.view());
  if (_shop) _shop->show_rows(seat().rows);
  // A bought unit flies for a moment before it lands; the model already holds it.
  bool unit_bought = false;
  if (command.kind == CommandKind::BUY)
    for (const MatchEvent& e : out.events)
      if (e.kind == MatchEventKind::CARD_BOUGHT)
        if (const CardPtr card = _port.card(e.id)) unit_bought = !card->is_consumable;
  _pending_events = out.seat_combat_events(SEAT);
  _pending_prompts.clear();
  for (const MatchEvent& e : out.events)
    if (e.kind == MatchEventKind::PLAY_TARGET_WANTED || e.kind == MatchEventKind::MUTATION_OFFERED)
      _pending_prompts.push_back(e.kind);
  if (unit_bought && _frames) {
    _flight_lands_at = now(_frames) + ShopController::BUY_FLY_SEC;
    watch_flight();
    return;
  }
  land_flights_now();
}

void LocalSeat::watch_flight() {
  if (_flight_tick || !_frames) return;
  _flight_tick = QObject::connect(_frames, &FrameClock::ticked, _frames, [this](double) {
    if (_flight_lands_at >= 0.0 && now(_frames) >= _flight_lands_at) land_flights();
  });
}

void LocalSeat::land_flights() {
  if (_flight_lands_at < 0.0) return;
  land_flights_now();
}

void LocalSeat::land_flights_now() {
  _flight_lands_at = -1.0;
  if (_flight_tick) {
    QObject::disconnect(_flight_tick);
    _flight_tick = {};
  }
  show_board();
  const std::vector<Dict> events = std::move(_pending_events);
  _pending_events.clear();
  if (_driver && !events.empty()) _driver->present_buy_events(events);
  const std::vector<MatchEventKind> prompts = std::move(_pending_prompts);
  _pending_prompts.clear();
  const SeatState& s = seat();
  if (!_abilities || !s.pending) return;
  for (MatchEventKind kind : prompts) {
    if (kind == MatchEventKind::PLAY_TARGET_WANTED && s.pending->kind == PendingChoice::Kind::PLAY_TARGET)
      _abilities->_maybe_start_play_target(s.pending->instance_key);
    else if (kind == MatchEventKind::MUTATION_OFFERED && s.pending->kind == PendingChoice::Kind::MUTATION)
      _abilities->_maybe_start_mutation_draft(s.pending->instance_key);
  }
}

void LocalSeat::show(const std::vector<Dict>& opening_events) {
  land_flights();
  // Gold the round's opening effects took counts as spent, as every payment does.
  const int spent = seat().stats.gold_spent;
  if (spent != _gold_spent_seen && _stats) _stats->count_gold_spent(spent - _gold_spent_seen);
  _gold_spent_seen = spent;
  if (_player) _player->take_view(_port.view());
  if (_shop) _shop->show_rows(seat().rows);
  show_board();
  // What the round's opening did on the board (its start, the passives) is shown as it was.
  if (_driver && !opening_events.empty()) _driver->present_buy_events(opening_events);
}

void LocalSeat::show_without_tavern(const std::vector<Dict>& events) {
  if (_player) _player->take_view(_port.view());
  show_board();
  if (_driver && !events.empty()) _driver->present_buy_events(events);
}

void LocalSeat::show_board() {
  if (!_driver || !_driver->board() || _driver->is_combat_active()) return;
  std::vector<UnitSnapshot> units;
  for (const CombatUnit& u : seat().board) units.push_back(snapshot_of(u));
  _driver->board()->sync_zone(CombatBoard::Zone::PLAYER, units);
}
