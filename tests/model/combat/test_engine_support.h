/*
 * Turns a JSON case into a Fight and the fight's events back into text. build_fight fills the
 * state and records a name for each placed unit; a test then runs an engine over fight->state,
 * hands the events to render_all, and uses action_from to turn scripted names back into uids. The
 * two name maps are written only while the fight is built, so "a0" stays with its unit whatever
 * happens later. Bad fixtures are reported with ADD_FAILURE, which fails the test but lets it run
 * on.
 */
#pragma once
// Fight fixtures for the engine tests: a small board described in JSON (cards,
// units per side, heroes, the first side, actions), fought with a CombatEngine,
// and the resulting events rendered as one short text line each, with units
// named by their starting place ("a0" = side A, slot 0) so an expected trace
// reads like the fight itself.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/dict.h"
#include "core/file_io.h"
#include "model/combat/combat_catalog.h"
#include "model/combat/combat_engine.h"
#include "model/combat/combat_event.h"
#include "model/combat/combat_rules.h"
#include "model/combat/combat_state.h"
#include "model/data/card_data.h"

namespace engine_test {

// Every spec field has a default, so a case spells out only what it tests: {"attack": 2} gives a
// 2/1 humans card with max_attacks 1. The maximum health follows "health" and cannot be set apart
// from it on a card, only on a unit.
inline CardPtr card_from(const std::string& id, const Dict& spec) {
  auto card = std::make_shared<CardData>();
  card->id = id;
  card->card_name = id;
  card->faction = dict_str(spec, "faction", "humans");
  card->base_attack = dict_int(spec, "attack", 1);
  card->base_health = dict_int(spec, "health", 1);
  card->max_health = card->base_health;
  card->max_attacks = dict_int(spec, "max_attacks", 1);
  card->xp_bounty = dict_int(spec, "xp_bounty", 10);
  card->tier = dict_int(spec, "tier", 1);
  card->cost = dict_int(spec, "cost", 3);
  card->tags = dict_str_list(spec, "tags");
  for (const Dict& a : dict_arr(spec, "abilities")) card->abilities.push_back(AbilityData::from_dictionary(a));
  return card;
}

// A state built from a fixture case, with the names of its starting units.
struct Fight {
  CombatState state;
  std::map<int, std::string> names;  // uid -> "a0", "b2", ...
  std::map<std::string, int> uids;   // the reverse

  // A negative uid, the default for a missing field, reads as "-". A uid that was not placed by
  // build_fight reads as "u" plus its number, so it still shows up in a trace.
  std::string name_of(int uid) const {
    if (uid < 0) return "-";
    auto it = names.find(uid);
    return it == names.end() ? "u" + std::to_string(uid) : it->second;
  }
  // An unknown name gives -1, which name_of prints as "-".
  int uid_of(const std::string& name) const {
    auto it = uids.find(name);
    return it == uids.end() ? -1 : it->second;
  }
  CombatUnit* unit(const std::string& name) { return state.get_unit(uid_of(name)); }
};

// The order matters: units are made from the catalogue, so the cards go in first. The Fight sits
// on the heap, so its state keeps its address when the pointer is moved; an engine works on that
// very state, and the Fight must outlive it.
inline std::unique_ptr<Fight> build_fight(const Dict& spec) {
  auto fight = std::make_unique<Fight>();
  std::vector<CardPtr> cards;
  const Dict& card_specs = dict::get(spec, "cards");
  // it.key() works only on objects, so any other value is passed over and the catalogue is built
  // from an empty list.
  if (card_specs.is_object())
    for (auto it = card_specs.begin(); it != card_specs.end(); ++it) cards.push_back(card_from(it.key(), it.value()));
  fight->state.catalog = CombatCatalog::from_cards(cards);
  fight->state.set_seed(dict_int64(spec, "seed", 7));
  const Dict& heroes = dict::get(spec, "heroes");
  for (int side = 0; side < 2; ++side) {
    const size_t s = static_cast<size_t>(side);
    fight->state.hero_present[s] = true;
    // Each side falls back on its own: "heroes": [30] gives side A 30 and side B 20, since size 1
    // is not above index 1.
    fight->state.hero_hp[s] = heroes.is_array() && heroes.size() > s ? static_cast<int>(dict::to_int(heroes[s], 20)) : 20;
    // The maximum is at least 40, so a hero at the default 20 has room to be healed; one given 50
    // starts at a maximum of 50.
    fight->state.hero_max_hp[s] = std::max(40, fight->state.hero_hp[s]);
  }
  for (int side = 0; side < 2; ++side) {
    const char* key = side == 0 ? "a" : "b";
    for (const Dict& u : dict_arr(spec, key)) {
      const std::string card_id = dict_str(u, "card", "");
      CardPtr card = fight->state.catalog->get_card(card_id);
      if (!card) {
        ADD_FAILURE() << "fixture names unknown card " << card_id;
        continue;
      }
      CombatUnit unit = CombatUnit::from_card_data(card, fight->state.catalog->get_faction_key(card_id));
      // Overrides touch only the keys that are present and are not checked against each other:
      // raising "health" alone leaves max_health as the card set it.
      if (u.contains("attack")) unit.attack = dict_int(u, "attack", unit.attack);
      if (u.contains("health")) unit.health = dict_int(u, "health", unit.health);
      if (u.contains("max_health")) unit.max_health = dict_int(u, "max_health", unit.max_health);
      if (u.contains("stack_count")) unit.stack_count = dict_int(u, "stack_count", 1);
      for (const std::string& tag : dict_str_list(u, "tags")) unit.add_tag(tag);
      for (const Dict& stack : dict_arr(u, "poison")) {
        // A stack is a pair in the field order of PoisonStack, so [2, 3] becomes PoisonStack{2,
        // 3}. An entry of another shape is skipped without a failure.
        if (!stack.is_array() || stack.size() != 2) continue;
        unit.poison_stacks.push_back(
            PoisonStack{static_cast<int>(dict::to_int(stack[0], 0)), static_cast<int>(dict::to_int(stack[1], 0))});
        // The stacks are pushed straight into the vector, so the tag is set by hand; a unit whose
        // entries were all skipped does not get it.
        unit.add_tag("poisoned");
      }
      // -1 stands for no slot given. The name below is built from placed->slot, not from this
      // value, so it tells where the unit really stands.
      const int slot = dict_int(u, "slot", -1);
      CombatUnit* placed = fight->state.add_unit(std::move(unit), side, slot);
      if (!placed) {
        ADD_FAILURE() << "fixture unit does not fit: " << card_id;
        continue;
      }
      const std::string name = std::string(key) + std::to_string(placed->slot);
      fight->names[placed->uid] = name;
      fight->uids[name] = placed->uid;
    }
  }
  for (const std::string& p : dict_str_list(spec, "modifiers_a"))
    fight->state.add_hero_passive(0, Dict{{"id", p}, {"trigger", "MODIFIER"}, {"effect", p}, {"value", 1}});
  for (const std::string& p : dict_str_list(spec, "modifiers_b"))
    fight->state.add_hero_passive(1, Dict{{"id", p}, {"trigger", "MODIFIER"}, {"effect", p}, {"value", 1}});
  return fight;
}

// Anything but a hero is named by its uid, so a target without one reads as "-".
inline std::string target_name(const Fight& fight, const Dict& target) {
  const std::string kind = dict_str(target, "kind", "");
  if (kind == "hero") return dict_int(target, "side", -1) == 0 ? "hero_a" : "hero_b";
  return fight.name_of(dict_int(target, "uid", -1));
}

inline std::string side_name(const Dict& e) { return dict_int(e, "side", -1) == 0 ? "a" : "b"; }

// One line per event, with the fields that matter to the rules.
inline std::string render(const Fight& f, const Dict& e) {
  const std::string type = dict_str(e, "type", "");
  // A missing number prints as 0 and a missing uid as "-", so an absent field still leaves its
  // mark in the line.
  auto n = [&](const char* key) { return f.name_of(dict_int(e, key, -1)); };
  auto i = [&](const char* key) { return std::to_string(dict_int64(e, key, 0)); };
  // This event carries "first_side" instead of "side", so it is wrapped in a small Dict for
  // side_name: first_side 1 by lots reads "combat_started first=b by=lots".
  if (type == "combat_started") return type + " first=" + side_name(Dict{{"side", dict_int(e, "first_side", 0)}}) +
                                       " by=" + dict_str(e, "first_by", "");
  if (type == "turn_started")
    return type + " " + side_name(e) + " follow=" + n("follow_up_uid") + " turn=" + i("turn");
  if (type == "turn_ended") return type + " " + side_name(e);
  if (type == "strike_started") return type + " " + n("attacker_uid") + " -> " + target_name(f, dict::get(e, "target")) +
                                       (dict_bool(e, "madness", false) ? " madness" : "");
  if (type == "strike_ended") return type + " " + n("attacker_uid");
  if (type == "attack_resolved")
    return type + " " + n("attacker_uid") + " -> " + target_name(f, dict::get(e, "target")) + " dmg=" + i("damage");
  // For example "damage b0 3/2 attack from a0", where amount is 3 and dealt is 2.
  if (type == "damage")
    return type + " " + n("uid") + " " + i("amount") + "/" + i("dealt") + " " + dict_str(e, "kind", "") + " from " +
           n("source_uid");
  if (type == "heal") return type + " " + n("uid") + " +" + i("amount") + " from " + n("source_uid");
  if (type == "poison_applied") return type + " " + n("uid") + " " + i("amount") + "x" + i("turns");
  if (type == "poison_tick")
    return type + " " + n("uid") + " " + i("amount") + (dict_bool(e, "converted", false) ? " converted" : "");
  if (type == "creatures_lost") return type + " " + n("uid") + " " + i("count") + " killer=" + n("killer_uid");
  if (type == "unit_died") return type + " " + n("uid") + " killer=" + n("killer_uid");
  if (type == "legacy")
    return type + " " + n("from_uid") + " -> " + n("to_uid") + " +" + i("attack") + "/+" + i("health");
  if (type == "hero_damaged") return type + " " + side_name(e) + " " + i("amount") + " hp=" + i("hp");
  if (type == "hero_healed") return type + " " + side_name(e) + " " + i("amount") + " hp=" + i("hp");
  if (type == "unit_updated") {
    std::string out = type + " " + n("uid") + " " + dict_str(e, "reason", "");
    if (e.contains("status")) out += ":" + dict_str(e, "status", "");
    return out;
  }
  // The one line that does not begin with the event's own type.
  if (type == "tally_changed")
    return "tally " + side_name(e) + " " + dict_str(e, "key", "") + " " + i("amount") + " =" + i("total");
  if (type == "unit_removed") return type + " " + n("uid") + " " + dict_str(e, "reason", "");
  if (type == "unit_summoned") return type + " " + n("uid") + " slot=" + i("slot");
  if (type == "combat_ended") return type + " " + dict_str(e, "reason", "") + " loser=" + i("loser_side");
  // Types without a branch above still give a line, with the unit's name if they carry a uid.
  if (e.contains("uid")) return type + " " + n("uid");
  return type;
}

inline std::vector<std::string> render_all(const Fight& f, const std::vector<Dict>& events) {
  std::vector<std::string> out;
  for (const Dict& e : events) out.push_back(render(f, e));
  return out;
}

inline TargetRef target_from(const Fight& f, const std::string& name) {
  if (name == "hero_a") return CombatAction::target_hero(0);
  if (name == "hero_b") return CombatAction::target_hero(1);
  return CombatAction::target_unit(f.uid_of(name));
}

// ["attack", "a0", "b0"], ["end_turn", "a"], ["timeout", "b"].
inline CombatAction action_from(const Fight& f, const Dict& spec) {
  const std::string kind = spec.is_array() && !spec.empty() ? dict::to_str(spec[0]) : "";
  auto arg = [&](size_t k) { return spec.size() > k ? dict::to_str(spec[k]) : std::string(); };
  if (kind == "attack") {
    const int uid = f.uid_of(arg(1));
    const CombatUnit* u = f.state.get_unit(uid);
    // The side comes from the attacker, not from whose turn it is, so a script can try a strike
    // out of turn and leave the refusal to the engine.
    return CombatAction::attack(u ? u->side : 0, uid, target_from(f, arg(2)));
  }
  const int side = arg(1) == "b" ? 1 : 0;
  if (kind == "timeout") return CombatAction::timeout(side);
  return CombatAction::end_turn(side);
}

inline Dict load_json(const std::string& path) {
  const FileReadResult file = FileIO::read(path);
  if (!file.ok) {
    ADD_FAILURE() << "cannot read " << path;
    // An empty object lets the caller's lookups fall back to their defaults after the failure is
    // noted.
    return Dict::object();
  }
  Dict out;
  if (!parse_dict(file.data, out)) ADD_FAILURE() << "malformed JSON in " << path;
  return out;
}

inline std::string fixture_path(const std::string& name) {
  // No extension is added, so the name must bring its own.
  return std::string(QUORVAL_FIXTURES) + "/combat/fights/" + name;
}

}  // namespace engine_test
