/*
 * Turns units and seats into plain dictionaries and back, and condenses fight events into a
 * fingerprint text. seat_record writes a seat through rows_from_state; build_state reads two such
 * records through populate_side and unit_from_row, so a key renamed on the writing side has to be
 * renamed on the reading side too. The fingerprint functions stand apart from this and share one
 * rule for joining events, whether they come one by one or as a list.
 */
#include "model/match/match_fight_rows.h"

#include <algorithm>
#include <utility>

#include "core/text.h"
#include "model/combat/combat_catalog.h"
#include "model/data/compiled_skill.h"
#include "model/data/faction_database.h"
#include "model/match/match_model.h"

namespace {

// Rows come from outside (server jobs, saved logs): keep stats far from overflow.
int bounded_int(const Dict& row, const char* key, int def) {
  // The value is read in 64 bits and clamped before it is narrowed, so an oversized number ends at
  // the limit and does not wrap to another value.
  const int64_t limit = CombatUnit::SNAPSHOT_INT_LIMIT;
  return static_cast<int>(std::clamp<int64_t>(dict_int64(row, key, def), -limit, limit));
}

CardPtr find_card(const std::string& card_id, const CombatCatalog* catalog) {
  return catalog ? catalog->get_card(card_id) : nullptr;
}

// The row's statuses take the place of the card's wholesale; only flags and
// whole numbers exist in the model's status store.
void replace_statuses(CombatUnit& unit, const Dict& statuses) {
  // The keys are copied out first, because erasing from the store while walking it would upset the
  // iteration.
  std::vector<std::string> keys;
  keys.reserve(unit.status_count());
  for (const auto& entry : unit.statuses()) keys.push_back(entry.first.str());
  for (const std::string& key : keys) unit.erase_status(key);
  size_t count = 0;
  for (auto it = statuses.begin(); it != statuses.end(); ++it) {
    // Only stored entries count towards the cap; a value that is neither a flag nor a number is
    // passed over without using up a place.
    if (count >= CombatUnit::MAX_SNAPSHOT_STATUSES) break;
    const Dict& value = it.value();
    if (value.is_boolean()) {
      unit.set_status(it.key(), value.get<bool>());
    } else if (value.is_number()) {
      unit.set_status_int(it.key(), dict::to_int(value, 0));
    } else {
      continue;
    }
    ++count;
  }
}

Dict statuses_of(const CombatUnit& unit) {
  Dict out = Dict::object();
  for (const auto& [key, value] : unit.statuses()) {
    // Flags and numbers are written as different types so that replace_statuses can restore each
    // as the kind it was.
    if (value.boolean)
      out[key.str()] = value.value != 0;
    else
      out[key.str()] = value.value;
  }
  return out;
}

Dict poison_of(const CombatUnit& unit) {
  Dict out = Dict::array();
  for (const PoisonStack& p : unit.poison_stacks) out.push_back(Dict{{"amount", p.amount}, {"turns_left", p.turns_left}});
  return out;
}


// Events of the listed types add their key figures, others just their type: 3 damage to the hero
// of side 1 reads "hd:1:3". A missing figure shows its default, as in "ts:-1". Any change to these
// texts changes every fingerprint that contains them.
std::string event_part(const Dict& e) {
  auto num = [&](const char* key, int64_t def) { return std::to_string(dict::to_int(dict::get(e, key), def)); };
  auto str = [&](const char* key) { return dict::to_str(dict::get(e, key), ""); };
  const std::string type = str("type");
  if (type == "combat_ended") return "end:" + str("reason") + ":" + num("loser_side", -1);
  if (type == "hero_damaged") return "hd:" + num("side", -1) + ":" + num("amount", 0);
  if (type == "unit_died") return "ud:" + num("side", -1) + ":" + str("card_id");
  if (type == "attack_resolved") return "ar:" + num("attacker_uid", -1) + ":" + num("damage", 0);
  if (type == "turn_started") return "ts:" + num("side", -1);
  return type;
}

}  // namespace

namespace FightRows {

std::optional<CombatUnit> unit_from_row(const Row& row, const CombatCatalog* catalog) {
  if (!row.is_object()) return std::nullopt;
  const std::string card_id = text::trim(dict_str(row, "card_id", ""));
  if (card_id.empty()) return std::nullopt;

  // max_health marks a full unit dictionary, which from_dict loads by itself. The rows made by
  // rows_from_state lack that key and are rebuilt from the card below.
  if (row.contains("max_health")) {
    CombatUnit unit = CombatUnit::from_dict(row, catalog);
    // The trimmed id replaces the one from_dict read, so the card lookup and the stored id agree.
    unit.card_id = card_id;
    if (catalog && !unit.card_data) unit.card_data = catalog->get_card(card_id);
    unit.uid = -1;
    unit.is_dead = false;
    unit.attacks_left = 0;
    return unit;
  }

  // A short row holds only what differs from its card, so without a catalogue or a known card
  // there is no unit.
  CardPtr card = find_card(card_id, catalog);
  if (!card) return std::nullopt;
  std::string faction_key = dict_str(row, "faction_key", "");
  // A record's faction was resolved by its catalogue when it was made.
  if (faction_key.empty()) faction_key = FactionDatabase::resolve_in(nullptr, card->faction);

  CombatUnit unit = CombatUnit::from_card_data(card, faction_key);
  unit.attack = bounded_int(row, "attack", unit.attack);
  unit.health = bounded_int(row, "health", unit.health);
  // A missing count means 1, and a count of 0 or less is raised to 1.
  unit.stack_count = std::clamp(bounded_int(row, "stack_count", 1), 1, CombatUnit::MAX_STACK_COUNT);

  // An absent key counts as no statuses (a null iterates as empty); a value that is not a dictionary
  // leaves the card's own.
  const Dict& statuses = dict::get(row, "statuses");
  if (statuses.is_object() || statuses.is_null()) replace_statuses(unit, statuses);

  const Dict& tags = dict::get(row, "tags");
  if (tags.is_array()) {
    size_t added = 0;
    for (const Dict& tag : tags) {
      // The cap counts tags that add_tag took; the ones it turned down do not use it up.
      if (added >= CombatUnit::MAX_SNAPSHOT_TAGS) break;
      if (!tag.is_string()) continue;
      if (unit.add_tag(tag.get_ref<const std::string&>())) ++added;
    }
  }

  const Dict& stacks = dict::get(row, "poison_stacks");
  if (stacks.is_array()) {
    for (const Dict& stack : stacks) {
      // Checks the whole list, so stacks the unit already had count towards the cap.
      if (unit.poison_stacks.size() >= CombatUnit::MAX_SNAPSHOT_POISON_STACKS) break;
      if (!stack.is_object()) continue;
      unit.poison_stacks.push_back(PoisonStack{bounded_int(stack, "amount", 0), bounded_int(stack, "turns_left", 0)});
    }
  }
  // The tag adder hands inspiration its strikes at once; a board unit has none
  // until its fight begins.
  unit.attacks_left = 0;
  return unit;
}

std::vector<Row> rows_from_state(const CombatState& state, int side) {
  std::vector<Row> rows;
  if (!CombatState::is_side(side)) return rows;
  // Only living units are written; the dead leave no row.
  for (const CombatUnit* unit : state.living_units(side)) {
    Row row = Dict::object();
    row["card_id"] = unit->card_id;
    row["attack"] = unit->attack;
    row["health"] = unit->health;
    row["statuses"] = statuses_of(*unit);
    row["stack_count"] = unit->stack_count;
    row["tags"] = unit->tag_list();
    row["poison_stacks"] = poison_of(*unit);
    row["slot"] = unit->slot;
    row["faction_key"] = unit->faction_key;
    rows.push_back(std::move(row));
  }
  return rows;
}

void populate_side(CombatState& state, int side, const SeatRecord& seat,
                   const std::shared_ptr<const CombatCatalog>& catalog) {
  if (!CombatState::is_side(side)) return;
  const size_t s = static_cast<size_t>(side);
  state.hero_present[s] = !dict_bool(seat, "is_ghost", false);
  const int hp = dict_int(seat, "hero_hp", 0);
  state.hero_hp[s] = hp;
  // Without a maximum the current hit points serve as one, but never less than 1: a record with 0
  // hit points and no maximum gets 1.
  state.hero_max_hp[s] = std::max(1, dict_int(seat, "hero_max_hp", hp));
  state.hero_ids[s] = dict_str(seat, "hero_id", "");
  state.gold[s] = dict_int(seat, "gold", 0);
  const Dict& tally = dict::get(seat, "tally");
  // Anything but a dictionary becomes an empty tally, so the state is never handed another type.
  state.set_tally(side, tally.is_object() ? tally : Dict::object());
  const Dict& passives = dict::get(seat, "passives");
  if (passives.is_array()) state.set_hero_passives(side, std::vector<Dict>(passives.begin(), passives.end()));

  const Dict& units = dict::get(seat, "units");
  if (!units.is_array()) return;
  int converted = 0;
  for (const Dict& row : units) {
    if (!row.is_object()) continue;
    std::optional<CombatUnit> unit = unit_from_row(row, catalog.get());
    if (!unit) continue;
    // A row without a slot takes the number of units converted before it. Of three such rows with
    // an unknown card in the middle, the first asks for slot 0 and the third for slot 1.
    const int slot = dict_int(row, "slot", converted);
    ++converted;
    // A full side drops the unit; the state already falls back to the first free slot.
    state.add_unit(std::move(*unit), side, slot);
  }
}

CombatState build_state(const SeatRecord& seat_a, const SeatRecord& seat_b, int64_t seed_value,
                        const std::shared_ptr<const CombatCatalog>& catalog) {
  CombatState state(CombatState::DEFAULT_SLOTS);
  // The state holds its own share of the catalogue, which read_result later uses to look up the
  // survivors' cards.
  state.catalog = catalog;
  state.set_seed(seed_value);
  populate_side(state, CombatState::SIDE_A, seat_a, catalog);
  populate_side(state, CombatState::SIDE_B, seat_b, catalog);
  return state;
}

SeatRecord seat_record(const MatchModel& model, const SeatState& seat) {
  SeatRecord out = Dict::object();
  Dict units = Dict::array();
  // A seat's own board is always read as side A, whichever side it will fight on; the order of
  // arguments to build_state decides that. No is_ghost key is written here, so the hero counts as
  // present unless one is added.
  for (Row& row : rows_from_state(model.board_state(seat), CombatState::SIDE_A)) units.push_back(std::move(row));
  out["units"] = std::move(units);
  out["hero_hp"] = seat.hero.hp;
  out["hero_max_hp"] = seat.hero.max_hp();
  out["hero_id"] = seat.hero.hero_id;
  out["gold"] = seat.economy.gold;
  out["tally"] = seat.economy.tally.to_dict();
  Dict passives = Dict::array();
  for (const SkillHandle& p : model.passives(seat)) passives.push_back(p->record());
  out["passives"] = std::move(passives);
  return out;
}

void add_fingerprint(std::string& out, size_t& parts, const Dict& event) {
  if (!event.is_object()) return;
  // The count decides on the separator, not whether the text is empty: an event without a type
  // adds an empty part, and two of them still give "|".
  if (parts > 0) out += "|";
  out += event_part(event);
  ++parts;
}

// Gives the same text as adding the events one at a time, for example "ts:0|hd:1:3".
std::string fingerprint(const std::vector<Dict>& events) {
  std::string out;
  size_t parts = 0;
  for (const Dict& e : events) add_fingerprint(out, parts, e);
  return out;
}

}  // namespace FightRows
