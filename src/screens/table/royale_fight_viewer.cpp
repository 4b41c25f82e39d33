/*
 * Replays a recorded royale fight on the player's own board and afterwards puts the board back.
 * watch_fight finds the record, and watch_record re-simulates it, saves both zones and the enemy
 * hero, holds the buy clock and fills the zones with the fight's units. present_next then feeds
 * the events one by one to the combat view. The end of the events only emits a signal; the saved
 * board returns with stop_watching. _generation ties each callback to its watch, so late ones from
 * an ended watch do nothing.
 */
#include "screens/table/royale_fight_viewer.h"

#include "core/log.h"
#include "core/text.h"
#include "model/bots/fight_result.h"
#include "model/bots/royale_fight_sim.h"
#include "model/combat/combat_catalog.h"
#include "model/combat/combat_state.h"
#include "model/data/card_database.h"
#include "model/data/hero_database.h"
#include "screens/card/card_match_hooks.h"
#include "screens/card/card_ui.h"
#include "screens/table/card_drop_zone.h"
#include "screens/table/combat_view.h"
#include "screens/table/game_board.h"
#include "screens/table/hero_hud.h"
#include "services/app/content_scope.h"
#include "services/match/event_bus.h"
#include "services/match/hero_manager.h"
#include "services/match/player_state.h"
#include "services/match/phase_timer.h"

namespace {

// Entries that are not strings are skipped, and a value that is not an array gives an empty list.
std::vector<std::string> string_list(const Dict& value) {
  std::vector<std::string> out;
  if (!value.is_array()) return out;
  for (const Dict& v : value)
    if (v.is_string()) out.push_back(v.get<std::string>());
  return out;
}

std::vector<Dict> dict_list(const Dict& value) {
  std::vector<Dict> out;
  if (!value.is_array()) return out;
  for (const Dict& v : value)
    if (v.is_object()) out.push_back(v);
  return out;
}

// The uids the re-simulation gives each side's units, in row order.
std::vector<int> side_uids(const CombatState& state, int side) {
  std::vector<int> uids;
  for (const CombatUnit* u : state.living_units(side)) uids.push_back(u->uid);
  return uids;
}

}  // namespace

RoyaleFightViewer::RoyaleFightViewer(GameBoard* board, CombatView* view, HeroManager* heroes, EventBus* bus,
                                     QObject* parent)
    : QObject(parent), _board(board), _view(view), _heroes(heroes), _bus(bus) {
  setObjectName("RoyaleFightViewer");
}

// Copies the cards' values rather than keeping the widgets, because show_units clears the zone.
// Rows come in slot order, and the fields match those restore_zone reads. Cards without health or
// card data are left out and so do not come back.
std::vector<Dict> RoyaleFightViewer::capture_zone(const CardDropZone* zone) {
  std::vector<Dict> rows;
  if (!zone) return rows;
  for (int slot = 0; slot < zone->max_slots(); ++slot) {
    CardUI* card = nullptr;
    for (CardUI* c : zone->get_placed_cards())
      if (zone->slot_index_of(c) == slot) card = c;
    if (!card || card->health <= 0 || !card->card_data) continue;
    Dict poison = Dict::array();
    for (const Dict& p : card->poison_stacks) poison.push_back(p);
    rows.push_back(Dict{{"card_id", card->card_data->id},
                        {"attack", card->attack},
                        {"health", card->health},
                        {"statuses", card->statuses.is_object() ? card->statuses : Dict::object()},
                        {"stack_count", card->stack_count},
                        {"tags", card->tags},
                        {"poison_stacks", poison},
                        {"slot", slot},
                        {"key", card->id}});
  }
  return rows;
}

// Returns null without a database or for an unknown id. The card has no parent, so the caller must
// place it in a zone or delete it.
CardUI* RoyaleFightViewer::new_card(const std::string& card_id) const {
  const CardDatabase* db = ContentScope::of(this).cards;
  CardPtr record = db ? db->get_card(text::trim(card_id)) : nullptr;
  if (!record) return nullptr;
  auto* card = new CardUI();
  card->adopt_services_of(_board.data());
  card->setup(record);
  return card;
}

// Two situations allow watching: during an active royale only the buy phase, and after it a player
// who already has a final place. A refusal returns false and leaves the board untouched.
bool RoyaleFightViewer::watch_fight(const std::string& fight_id, int view_side) {
  const bool active = _royale && _royale->royale_active();
  const int place = _royale ? _royale->player_place() : 0;
  if ((!active && place <= 0) || _watching) return false;
  if (active && !(_phase && _phase->buy_phase())) {
    if (_warnings) _warnings->warn("ui.royale.watch_buy_only", "Watch fights between rounds", BUY_ONLY_TOAST_SEC);
    return false;
  }
  if (_combat && _combat->combat_active()) return false;
  const std::vector<Dict> log = _royale ? _royale->fight_log() : std::vector<Dict>{};
  // Points into log, the local copy of the fight log, so log must live until watch_record has
  // returned.
  const Dict* record = nullptr;
  for (const Dict& entry : log) {
    if (entry.is_object() && dict_str(entry, "fight_id", "") == fight_id) {
      record = &entry;
      break;
    }
  }
  if (!record || dict_bool(*record, "pending", false)) {
    if (_warnings) _warnings->warn("ui.royale.fight_not_ready", "Fight not recorded yet", NOT_READY_TOAST_SEC);
    return false;
  }
  return watch_record(*record, view_side);
}

// The checks up to the missing board return before anything is saved or changed. A return of true
// means the watch was set up, not that it has finished; a fight without events even emits
// presentation_finished before this returns.
bool RoyaleFightViewer::watch_record(const Dict& record, int view_side) {
  if (_watching || (_combat && _combat->combat_active())) return false;
  if (!record.is_object() || record.empty() || dict_bool(record, "pending", false)) return false;
  std::shared_ptr<const CombatCatalog> catalog = _combat ? _combat->catalog() : nullptr;
  const FightResult again = RoyaleFightSim::resimulate(record, catalog);
  // The fingerprint may stand in the record or in its result. A mismatch is only logged, and the
  // re-simulated events are shown all the same.
  std::string expected = dict_str(record, "event_fingerprint", "");
  if (expected.empty() && record.contains("result") && record["result"].is_object())
    expected = dict_str(record["result"], "event_fingerprint", "");
  if (!expected.empty() && expected != again.event_fingerprint)
    Log::error(text::fmt("Royale fight re-sim mismatch fight_id=%s expected=%s got=%s",
                         std::vector<std::string>{dict_str(record, "fight_id", ""), expected, again.event_fingerprint}));
  if (!_board) return false;

  // Must happen before show_units empties both zones and show_opposing_hero replaces the enemy
  // hero.
  _saved_player = capture_zone(_board->player_zone);
  _saved_enemy = capture_zone(_board->enemy_zone);
  _saved_enemy_hero = _heroes ? _heroes->enemy_hero : std::nullopt;
  _saved_enemy_hp = _heroes ? _heroes->enemy_health() : 0;
  _saved_enemy_seat = _heroes ? _heroes->enemy_seat() : -1;

  _watching = true;
  _presented_all = false;
  // Callbacks still pending from an earlier watch carry the old number and are dropped in
  // present_next.
  const uint64_t generation = ++_generation;
  PhaseTimer* timer = _phase ? _phase->buy_timer() : nullptr;
  // The viewer's own named hold: another hold on the clock (a popup's) may
  // come off while the fight is watched, and the clock must still wait.
  if (timer && !_held_timer) {
    timer->pause(TIMER_HOLD);
    _held_timer = true;
  }

  // Side b is shown from below only for a view_side of 1; every other value means side a.
  const int local = view_side == 1 ? 1 : 0;
  const Dict empty = Dict::object();
  const Dict& seat_a = record.contains("seat_a") && record["seat_a"].is_object() ? record["seat_a"] : empty;
  const Dict& seat_b = record.contains("seat_b") && record["seat_b"].is_object() ? record["seat_b"] : empty;
  const Dict& mine = local == 0 ? seat_a : seat_b;
  const Dict& theirs = local == 0 ? seat_b : seat_a;
  // The re-simulation's own numbering of the units, side a first.
  const CombatState numbered = RoyaleFightSim::build_state(seat_a, seat_b, RoyaleFightSim::seed_of(dict::get(record, "seed")), catalog);
  // The uids must come from the same side as the seat: with view_side 1 the near zone shows seat_b
  // and takes the uids of side 1.
  const std::vector<int> mine_uids = side_uids(numbered, local);
  const std::vector<int> theirs_uids = side_uids(numbered, 1 - local);

  // The fight is shown on the combat layout, with the enemy zone in view.
  _board->apply_phase_layout(phase_value(MatchPhase::COMBAT));
  if (_view) _view->bind(_board, local);
  _shown.clear();
  show_units(_board->player_zone, mine.contains("units") ? mine["units"] : Dict::array(), mine_uids);
  show_units(_board->enemy_zone, theirs.contains("units") ? theirs["units"] : Dict::array(), theirs_uids);
  show_opposing_hero(theirs);

  _events = again.events;
  if (!_view || !_board) {
    _watching = false;
    release_timer();
    return true;
  }
  // Starts the chain only after the units and the opposing hero are in place.
  present_next(generation, 0);
  return true;
}

// Places one card per usable row and remembers under which uid the fight speaks of it. Missing
// attack or health fall back to the card's base values.
void RoyaleFightViewer::show_units(CardDropZone* zone, const Dict& units, const std::vector<int>& uids) {
  if (!zone) return;
  zone->clear_cards();
  if (!units.is_array()) return;
  std::shared_ptr<const CombatCatalog> catalog = _combat ? _combat->catalog() : nullptr;
  size_t next_uid = 0;
  for (const Dict& row : units) {
    if (!row.is_object()) continue;
    // Rows the fight could not turn into units have no uid.
    const bool converted = RoyaleFightSim::unit_from_board_row(row, catalog.get()).has_value();
    // Uids are handed out to convertible rows only: rows good, bad, good with uids 1 and 2 get 1,
    // -1 and 2.
    const int uid = converted && next_uid < uids.size() ? uids[next_uid] : -1;
    // Counted before the card is made, so a card that cannot be created or placed does not shift
    // the uids of the rows after it.
    if (converted) ++next_uid;
    CardUI* card = new_card(dict_str(row, "card_id", ""));
    if (!card) continue;
    card->attack = dict_int(row, "attack", card->card_data->base_attack);
    card->health = dict_int(row, "health", card->card_data->base_health);
    card->stack_count = dict_int(row, "stack_count", 1);
    if (row.contains("statuses") && row["statuses"].is_object()) card->statuses = row["statuses"];
    DropSlot* slot = zone->_find_first_empty_slot();
    if (!slot || !zone->place_card_quietly(card, zone->get_slot_index(slot))) {
      card->deleteLater();
      continue;
    }
    // Runs after the values are set, so that the labels show the fight's numbers.
    card->sync_combat_labels();
    // A watched card is only shown: no drag, no sale, no inspection of the seat it stands on.
    card->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Cards without a uid stay visible but are not lent to the view.
    if (uid >= 0) _shown.emplace_back(uid, card);
  }
}

// Runs before each event, so it lends only cards the view does not already hold under their uid,
// and it leaves dying cards alone.
void RoyaleFightViewer::lend_shown() {
  if (!_view) return;
  for (const auto& [uid, card] : _shown)
    if (card && !card->is_dying() && _view->card_for(uid) != card.data()) _view->lend(uid, card);
}

// A seat without a hero id leaves the current enemy hero as it is.
void RoyaleFightViewer::show_opposing_hero(const Dict& seat) {
  const std::string hero_id = text::trim(dict_str(seat, "hero_id", ""));
  if (hero_id.empty() || !_heroes) return;
  const bool ghost = dict_bool(seat, "is_ghost", false);
  // A ghost is shown with its maximum hit points: hero_hp 12 and hero_max_hp 30 give 30 for a
  // ghost and 12 for a real opponent.
  const int hp = ghost ? dict_int(seat, "hero_max_hp", DEFAULT_HERO_HP) : dict_int(seat, "hero_hp", DEFAULT_HERO_HP);
  HeroDatabase* db = ContentScope::of(this).heroes;
  std::optional<HeroData> hero = db ? HeroDatabase::create_hero_from_dictionary(db->get_hero(hero_id), ContentScope::of(this).factions) : std::nullopt;
  _heroes->enemy_hero = hero;
  if (_board && _board->enemy_hero_ui && hero) {
    _board->enemy_hero_ui->setup(&*hero);
    _board->enemy_hero_ui->show();
  }
  // A watched fight's side is no seat of the player's view.
  _heroes->show_enemy_seat(PlayerState::WATCHED_SIDE, hp);
}

// Plays one event and passes itself on as the callback for the next index, so events run strictly
// one after another. Entries that are not objects are skipped.
void RoyaleFightViewer::present_next(uint64_t generation, size_t index) {
  if (generation != _generation || !_watching) return;
  while (index < _events.size() && !_events[index].is_object()) ++index;
  if (index >= _events.size() || !_view) {
    // _watching stays true here, so the watched board remains in place until stop_watching is
    // called.
    _presented_all = true;
    Q_EMIT presentation_finished();
    return;
  }
  // The view forgets its uids when a fight opens; the shown cards are its
  // units before every event, so the fight finds them by the uids it names.
  lend_shown();
  // The view may call back after the viewer has been destroyed; the QPointer is null by then and
  // the chain ends.
  QPointer<RoyaleFightViewer> self(this);
  _view->present(_events[index], [self, generation, index] {
    if (self) self->present_next(generation, index + 1);
  });
}

// Builds new cards from the captured rows, so pointers to the cards that stood here before the
// watch do not lead to the restored ones.
void RoyaleFightViewer::restore_zone(CardDropZone* zone, const std::vector<Dict>& rows) {
  if (!zone) return;
  zone->clear_cards();
  for (const Dict& row : rows) {
    CardUI* card = new_card(dict_str(row, "card_id", ""));
    if (!card) continue;
    // The old id is carried over, so the new card is known by the same id as the one it replaces.
    card->id = dict_str(row, "key", card->id);
    card->attack = dict_int(row, "attack", card->card_data->base_attack);
    card->health = dict_int(row, "health", card->card_data->base_health);
    card->stack_count = dict_int(row, "stack_count", 1);
    card->statuses = row.contains("statuses") && row["statuses"].is_object() ? row["statuses"] : Dict::object();
    card->tags = string_list(row.contains("tags") ? row["tags"] : Dict::array());
    card->poison_stacks = dict_list(row.contains("poison_stacks") ? row["poison_stacks"] : Dict::array());
    int slot = dict_int(row, "slot", -1);
    // The original slot is tried first, then the first empty one; a card that fits in neither is
    // deleted.
    if (!zone->place_card_quietly(card, slot)) {
      DropSlot* free = zone->_find_first_empty_slot();
      if (!free || !zone->place_card_quietly(card, zone->get_slot_index(free))) {
        card->deleteLater();
        continue;
      }
    }
    card->sync_combat_labels();
  }
}

// Undoes watch_record: playback is ended first, then layout, zones, hero and clock are put back.
// It does nothing when no fight is being watched.
void RoyaleFightViewer::stop_watching() {
  if (!_watching) return;
  // Raised before abort_combat, so a callback that the abort sets off finds an outdated generation
  // and presents no further event.
  ++_generation;
  _watching = false;
  _shown.clear();
  if (_combat) _combat->abort_combat();
  if (_board) {
    // The layout of the live phase returns before the cards are put back into their zones.
    if (_phase) _board->apply_phase_layout(_phase->layout_phase());
    restore_zone(_board->player_zone, _saved_player);
    restore_zone(_board->enemy_zone, _saved_enemy);
    // The view showed the fight from the watched side and is tied to the live match's side again.
    if (_view) _view->bind(_board, _combat ? _combat->driver_side() : 0);
  }
  if (_heroes) {
    // The saved hero goes back before the seat is shown, so that hero and hit points belong
    // together.
    _heroes->enemy_hero = _saved_enemy_hero;
    if (_board && _board->enemy_hero_ui && _saved_enemy_hero) _board->enemy_hero_ui->setup(&*_saved_enemy_hero);
    _heroes->show_enemy_seat(_saved_enemy_seat, _saved_enemy_hp);
  } else if (_bus) {
    // Without a HeroManager the saved hit points are announced directly on the bus.
    Q_EMIT _bus->hero_health_changed(false, _saved_enemy_hp);
  }
  if (_royale && _royale->royale_active()) _royale->show_focus_pair();
  release_timer();
  // Comes last, when _watching is off and the board is restored, so listeners see the finished
  // state.
  if (_royale) _royale->standings_changed();
}

// _held_timer pairs each pause with one release, so a second call does nothing and holds under
// other names stay untouched.
void RoyaleFightViewer::release_timer() {
  if (!_held_timer) return;
  _held_timer = false;
  if (PhaseTimer* timer = _phase ? _phase->buy_timer() : nullptr) timer->release(TIMER_HOLD);
}

// Ends the watch and frees the clock without restoring zones or hero. A later stop_watching
// returns at once, because _watching is already false.
void RoyaleFightViewer::clear() {
  ++_generation;
  _watching = false;
  release_timer();
}
