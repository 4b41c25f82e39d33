/*
 * Carries units between the zones on screen and the combat model's states, keeping a list that
 * pairs each state uid with a card's instance key. A snapshot starts that list afresh while it
 * fills both sides and the heroes; after the rules have run on a state, sync_boards gives keyless
 * units a key and writes the living ones back to the zones. Buy-phase events take a separate path,
 * which pairs uids by slot and turns the seat's sides into the screen's. The pairs hold for the
 * latest state or event batch only, since uids differ between states.
 */
#include "services/match/combat_board_link.h"

#include <algorithm>

#include "core/text.h"
#include "model/bots/bot_buy_turn_seat.h"
#include "model/combat/combat_catalog.h"
#include "services/match/hero_manager.h"
#include "services/match/player_state.h"

namespace {
CombatBoard::Zone zone_of_side(int side, int local_side) {
  return side == local_side ? CombatBoard::Zone::PLAYER : CombatBoard::Zone::ENEMY;
}
}  // namespace

// ---------------------------------------------------------------- keys

void CombatBoardLink::lend(int uid, const std::string& instance_key) {
  // Dropping the old pair first keeps one key per uid, which key_for relies on because it returns
  // the first match. An empty key therefore just removes the pair.
  _uid_keys.erase(std::remove_if(_uid_keys.begin(), _uid_keys.end(), [uid](const auto& p) { return p.first == uid; }),
                  _uid_keys.end());
  if (!instance_key.empty()) _uid_keys.emplace_back(uid, instance_key);
}

std::string CombatBoardLink::key_for(int uid) const {
  for (const auto& [u, key] : _uid_keys)
    if (u == uid) return key;
  return "";
}

// As the presenter gives the new widgets of such units an id.
void CombatBoardLink::give_keys(CombatState& state) {
  for (CombatUnit* u : state.all_living_units()) {
    if (u->instance_key.empty()) u->instance_key = text::fmt("unit_%d", {std::to_string(_next_key++)});
    // A pair that is missing or names another key is replaced, so key_for agrees with the unit
    // from here on.
    if (key_for(u->uid) != u->instance_key) lend(u->uid, u->instance_key);
  }
}

void CombatBoardLink::take_keys_of(const CombatState& state) {
  _uid_keys.clear();
  for (const CombatUnit& u : state.units())
    if (!u.instance_key.empty()) _uid_keys.emplace_back(u.uid, u.instance_key);
}

// ---------------------------------------------------------------- states

CombatState CombatBoardLink::snapshot(int64_t seed, std::shared_ptr<const CombatCatalog> catalog, const Seats& seats) {
  CombatState state;
  state.set_seed(seed);
  state.catalog = std::move(catalog);
  // Pairs of an earlier state would give wrong keys for this one's uids.
  _uid_keys.clear();
  for (int side : {CombatState::SIDE_A, CombatState::SIDE_B})
    fill_side(state, zone_of_side(side, seats.local_side), side);
  fill_heroes(state, seats);
  return state;
}

void CombatBoardLink::fill_side(CombatState& state, CombatBoard::Zone zone, int side) {
  const int slots = _board ? _board->slot_count(zone) : -1;
  // A missing zone, at -1, gets the default slot count; a zone larger than the model allows is cut
  // to MAX_SLOTS.
  state.set_slot_count(side, slots < 0 ? CombatState::DEFAULT_SLOTS : std::min(slots, CombatState::MAX_SLOTS));
  if (!_board) return;
  const CombatCatalog* cat = state.catalog.get();
  for (const BoardCard& card : _board->cards(zone)) {
    // A record without a health value counts as 0 and is left out, like a dead unit.
    if (dict_int(card.unit, "health", 0) <= 0) continue;
    CombatUnit unit = CombatUnit::from_dict(card.unit, cat);
    if (!unit.card_data && cat) unit.card_data = cat->get_card(unit.card_id);
    // A unit whose card data is found neither in its record nor in the catalog stays out of the
    // state.
    if (!unit.card_data) continue;
    unit.uid = -1;
    unit.is_dead = false;
    if (cat) unit.faction_key = cat->get_faction_key(unit.card_id);
    // The state gets at least 1 for maximum health and attacks, even where the record holds 0.
    unit.max_health = std::max(1, unit.max_health);
    unit.max_attacks = std::max(1, unit.max_attacks);
    unit.instance_key = card.instance_key;
    // The uid is read from the placed unit, as the local one was reset to -1 and moved away. A
    // unit that add_unit turns down leaves no pair.
    if (CombatUnit* placed = state.add_unit(std::move(unit), side, card.slot))
      _uid_keys.emplace_back(placed->uid, placed->instance_key);
  }
}

void CombatBoardLink::fill_heroes(CombatState& state, const Seats& seats) {
  const int own = seats.local_side;
  const int foe = CombatState::opponent(own);
  const size_t o = static_cast<size_t>(own);
  const size_t f = static_cast<size_t>(foe);
  // Each source is optional: without a player, hero holder or bot, the fields it would fill keep
  // the state's own defaults.
  if (const PlayerState* player = seats.player) {
    state.hero_present[o] = true;
    state.hero_hp[o] = player->current_hp();
    state.hero_max_hp[o] = player->get_max_hp();
    state.gold[o] = player->gold();
    state.set_hero_passives(own, player->get_unlocked_passives());
    state.used_skills[o] = player->used_skills_this_phase();
    state.set_tally(own, player->tally().to_dict());
  }
  const HeroManager* heroes = seats.heroes;
  if (heroes && heroes->player_hero) state.hero_ids[o] = heroes->player_hero->id;

  if (heroes && heroes->enemy_hero) {
    // A ghost's hero is marked absent, yet its health and id are still filled in.
    state.hero_present[f] = !seats.enemy_ghost;
    state.hero_hp[f] = heroes->enemy_health();
    state.hero_max_hp[f] = heroes->enemy_hero->max_health;
    state.hero_ids[f] = heroes->enemy_hero->id;
  }
  if (const BotBuySeat* bot = seats.bot) {
    state.gold[f] = bot->gold();
    state.set_hero_passives(foe, bot->get_unlocked_passives());
    state.used_skills[f] = bot->used_skills();
    state.set_tally(foe, bot->tally().to_dict());
    // This runs after the hero's own maximum is set and can only raise it: a hero at 30 with a bot
    // seat at 35 gives 35.
    state.hero_max_hp[f] = std::max(state.hero_max_hp[f], bot->max_hero_hp());
  }
}

void CombatBoardLink::sync_boards(CombatState& state, int local_side) {
  if (!_board) return;
  // Keys must be given before the units are turned into records, because the zone matches its
  // cards to them by key.
  give_keys(state);
  for (int side : {CombatState::SIDE_A, CombatState::SIDE_B}) {
    std::vector<UnitSnapshot> units;
    for (const CombatUnit* u : state.living_units(side)) units.push_back(u->to_dict());
    _board->sync_zone(zone_of_side(side, local_side), units);
  }
}

BoardView CombatBoardLink::player_board(const CombatCatalog* catalog) const {
  const int slots = _board ? _board->slot_count(CombatBoard::Zone::PLAYER) : -1;
  // The view has one entry per slot, blank where no card lies, and is empty when the zone is
  // missing. Without a catalog all entries stay blank.
  BoardView view(static_cast<size_t>(std::max(0, slots)));
  if (!_board || !catalog) return view;
  for (const BoardCard& card : _board->cards(CombatBoard::Zone::PLAYER)) {
    if (card.slot < 0 || card.slot >= slots) continue;
    BoardSlot& s = view[static_cast<size_t>(card.slot)];
    s.card = catalog->get_card(dict_str(card.unit, "card_id"));
    s.instance_key = card.instance_key;
    s.health = dict_int(card.unit, "health", 0);
    s.stack_count = dict_int(card.unit, "stack_count", 1);
  }
  return view;
}

CombatUnit* CombatBoardLink::unit_of(CombatState* state, const std::string& instance_key) {
  // An empty key would otherwise match the first living unit that has no key yet.
  if (!state || instance_key.empty()) return nullptr;
  for (int side : {CombatState::SIDE_A, CombatState::SIDE_B}) {
    for (CombatUnit* u : state->living_units(side))
      if (u->instance_key == instance_key) return u;
  }
  return nullptr;
}

// ---------------------------------------------------------------- buy-phase events

void CombatBoardLink::present_buy_events(const std::vector<Dict>& events, CombatBoard::Zone zone, int local_side) {
  if (!_board || _board->slot_count(zone) < 0) return;
  // The pairing runs over the whole batch before anything is presented, so an early event can
  // already name a card that only a later event's unit identifies.
  _uid_keys.clear();
  // The seat's uids are mapped to the cards by slot on its zone.
  const std::vector<BoardCard> own = _board->cards(zone);
  for (const Dict& event : events) {
    const Dict& unit = dict::get(event, "unit");
    if (!unit.is_object()) continue;
    const int slot = dict_int(unit, "slot", -1);
    for (const BoardCard& card : own)
      if (card.slot == slot) lend(dict_int(unit, "uid", -1), card.instance_key);
  }
  // The seat's side 0 is the side its zone stands for on this screen.
  const int seat_side = zone == CombatBoard::Zone::PLAYER ? local_side : CombatState::opponent(local_side);
  // With seat_side 1, an event's side 0 becomes 1 and 1 becomes 0. Missing or non-integer fields
  // are left as they are.
  auto on_screen = [seat_side](Dict& d) {
    for (const char* key : {"side", "caster_side"})
      if (d.contains(key) && d[key].is_number_integer())
        d[key] = d[key].get<int>() == CombatState::SIDE_A ? seat_side : CombatState::opponent(seat_side);
  };
  for (const Dict& event : events) {
    const std::string type = dict_str(event, "type");
    if (std::find(PRESENTED_BUY_EVENTS.begin(), PRESENTED_BUY_EVENTS.end(), type) == PRESENTED_BUY_EVENTS.end())
      continue;
    // When the seat stands for side A the sides already agree, so the event is passed on without a
    // copy.
    if (seat_side == CombatState::SIDE_A) {
      _board->present(event, nullptr);
      continue;
    }
    Dict shown = event;
    on_screen(shown);
    // The nested unit record carries a side of its own, which has to be turned along with the
    // event's.
    if (shown.contains("unit") && shown["unit"].is_object()) on_screen(shown["unit"]);
    _board->present(shown, nullptr);
  }
}
