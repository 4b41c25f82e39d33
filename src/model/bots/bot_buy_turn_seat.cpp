/*
 * Keeps the record of one bot seat and turns it into the data a fight reads. reset_economy() fills
 * the shown view from the rules, and take_view() later replaces it whole, so the accessors answer
 * from whichever came last. Difficulty, bound hero and generator live beside the view and outlast
 * both. Rules, catalogues and the generator's seed have to be in place before initialize(), which
 * reads them and may draw a faction. fight_seat() finally gathers the view, the hero and the
 * passives into one record.
 */
#include "model/bots/bot_buy_turn_seat.h"

#include <algorithm>

#include "core/text.h"
#include "model/combat/combat_unit.h"
#include "model/data/card_database.h"
#include "model/data/compiled_skill.h"
#include "model/data/faction_database.h"
#include "model/data/hero_database.h"

// ------------------------------------------------------------------ env

const CardDatabase* BotBuyEnv::card_db() const { return cards; }
const HeroDatabase* BotBuyEnv::hero_db() const { return heroes; }

std::string BotBuyEnv::resolve_faction(const std::string& raw) const {
  return FactionDatabase::resolve_in(factions, raw);
}

// ------------------------------------------------------------------ set-up

std::string BotBuySeat::normalize_difficulty(const std::string& difficulty) {
  // " Hard " becomes "hard" here, and the later comparisons rely on that exact spelling.
  const std::string d = text::lower(text::trim(difficulty));
  for (const char* known : AIPolicy::DIFFICULTIES)
    if (d == known) return d;
  return "normal";
}

// Compares exact lower-case names, so pass a normalized difficulty: "Hard" would fall through to
// 0.
int BotBuySeat::gold_edge_for(const std::string& difficulty, int starting_income) {
  if (difficulty == "easy") return starting_income > 0 ? -1 : 0;
  if (difficulty == "hard") return 1;
  return 0;
}

int BotBuySeat::gold_edge() const { return gold_edge_for(ai_difficulty, rules->starting_income()); }

void BotBuySeat::reset_economy() {
  // An empty seat at the rules' start, until the match's first view.
  shown = OwnSeatView{};
  shown.economy.gold = rules->starting_gold();
  shown.economy.income = rules->starting_income();
  shown.hero.skill_points = rules->starting_skill_points();
  // Has to come after the view is replaced, which would wipe the hero's health again. The bound
  // hero itself survives a reset.
  if (bound_hero) show_hero(*bound_hero);
  _buy_actions_done = false;
  buy_turns_taken = 0;
  build = Dict::object();
  is_alive = true;
}

// The faction is held outside the view as well, so it is copied separately; this overrides
// whatever choose_faction() picked.
void BotBuySeat::take_view(const OwnSeatView& own) {
  shown = own;
  faction = own.faction;
}

void BotBuySeat::follow_seat(std::optional<SeatPort> port) { followed = port; }

// Sets full health and clears the bonus, so calling it once a fight has cost the hero health would
// undo that loss in the record.
void BotBuySeat::show_hero(const HeroData& hero) {
  shown.hero.hero_id = hero.id;
  shown.hero.base_max_hp = hero.max_health;
  shown.hero.max_hp_bonus = 0;
  shown.hero.hp = hero.max_health;
}

void BotBuySeat::choose_faction(const std::string& player_faction, const std::string& forced_faction) {
  const std::string forced = text::trim(forced_faction);
  // A forced faction returns before any draw and leaves the generator untouched.
  if (!forced.empty()) {
    faction = env.resolve_faction(forced);
    return;
  }
  const std::string player_id = env.resolve_faction(player_faction);
  std::vector<std::string> options;
  std::vector<std::string> others;
  const FactionDatabase* db = env.factions;
  if (db) {
    for (const Dict& entry : db->get_selectable_factions()) {
      const std::string raw = text::trim(dict_str(entry, "id", ""));
      if (raw.empty()) continue;
      const std::string id = db->resolve_id(raw);
      // Neutral is tested on the resolved id, so an entry that resolves to it is dropped too.
      if (id.empty() || id == "neutral") continue;
      options.push_back(id);
      if (id != player_id) others.push_back(id);
    }
  }
  // With A, B and C selectable and B the player's, the draw is between A and C. If B is the only
  // option the bot shares it.
  const std::vector<std::string>& pick_from = others.empty() ? options : others;
  if (!pick_from.empty()) {
    faction = pick_from[static_cast<size_t>(rng.randi_range(0, static_cast<int64_t>(pick_from.size()) - 1))];
  } else {
    // Reached when there is no catalogue or it offers nothing usable: the bot takes the player's
    // faction, or humans if that resolves to nothing.
    faction = player_id.empty() ? "humans" : player_id;
  }
}

void BotBuySeat::initialize(const std::string& player_faction, const std::string& forced_faction,
                            const std::string& difficulty) {
  reset_economy();
  ai_difficulty = normalize_difficulty(difficulty);
  choose_faction(player_faction, forced_faction);
  _initialized = true;
}

// ------------------------------------------------------------------ rounds

void BotBuySeat::bind_random_hero() {
  // A bound hero is kept and no number is drawn, so repeated calls do not shift the generator.
  if (bound_hero) return;
  const HeroDatabase* heroes = env.hero_db();
  if (!heroes) return;
  std::vector<HeroData> all = heroes->drawable_hero_data();
  if (all.empty()) return;
  bound_hero = all[static_cast<size_t>(rng.randi_range(0, static_cast<int64_t>(all.size()) - 1))];
  // Brings the shown id and health in line with the hero just drawn.
  show_hero(*bound_hero);
}

// ------------------------------------------------------------------ hero and skills

std::vector<Dict> BotBuySeat::get_unlocked_passives() const {
  // The port's passives already include the comeback, so the host is not asked and it cannot be
  // added twice.
  if (followed) return CompiledSkill::records(followed->passives());
  std::vector<Dict> out;
  for (const SkillHandle& skill : unlocked_skills())
    if (skill->type_raw == "passive") out.push_back(skill->record());
  // The host receives the whole list and returns the one to use, with an empty hero id when no
  // hero is bound.
  if (env.host) out = env.host->with_comeback(std::move(out), hero_level(), bound_hero ? bound_hero->id : "");
  return out;
}

std::vector<SkillHandle> BotBuySeat::get_unlocked_actives(const std::string& phase) const {
  std::vector<SkillHandle> out;
  for (const SkillHandle& skill : unlocked_skills())
    if (skill->type_raw == "active" && skill->phase_raw == phase) out.push_back(skill);
  return out;
}

// Adds up matching skills, so values of 1 and 2 for one effect give 3; no match gives 0.
int BotBuySeat::get_modifier(const std::string& effect) const {
  int total = 0;
  for (const SkillHandle& skill : unlocked_skills())
    if (skill->trigger_raw == "MODIFIER" && skill->fx_effect == effect) total += skill->value_int;
  return total;
}

// ------------------------------------------------------------------ board

CardPtr BotBuySeat::card_of(const std::string& card_id) const {
  const CardDatabase* cards = env.card_db();
  // Null without a catalogue, so callers must check the result.
  return cards ? cards->get_card(card_id) : nullptr;
}

std::vector<BoardRow> BotBuySeat::board_rows() const {
  std::vector<BoardRow> rows;
  rows.reserve(shown.board.size());
  for (const CombatUnit& u : shown.board) {
    // Goes through the unit's own Dict because the row needs the statuses in that form; the other
    // fields are read directly.
    const Dict d = u.to_dict();
    BoardRow row = Dict::object();
    row["card_id"] = u.card_id;
    row["attack"] = u.attack;
    row["health"] = u.health;
    row["statuses"] = dict_obj(d, "statuses");
    row["stack_count"] = u.stack_count;
    rows.push_back(std::move(row));
  }
  return rows;
}

RoyaleSeat BotBuySeat::fight_seat(bool is_ghost) const {
  RoyaleSeat seat = Dict::object();
  Dict units = Dict::array();
  // The rows are fresh copies of the board, so moving them out leaves the shown view intact.
  for (BoardRow& row : board_rows()) units.push_back(std::move(row));
  seat["units"] = std::move(units);
  seat["hero_hp"] = hero_hp();
  seat["hero_max_hp"] = max_hero_hp();
  // Taken from the bound hero while the health above comes from the view; without a bound hero the
  // id is empty.
  seat["hero_id"] = bound_hero ? bound_hero->id : "";
  seat["gold"] = gold();
  seat["tally"] = tally().to_dict();
  Dict passives = Dict::array();
  for (const Dict& p : get_unlocked_passives()) passives.push_back(p);
  seat["passives"] = std::move(passives);
  seat["is_ghost"] = is_ghost;
  seat["difficulty"] = ai_difficulty;
  seat["participant_id"] = participant_id;
  seat["name"] = display_name;
  return seat;
}

void BotBuySeat::announce(const std::string& action_type, const Dict& payload) const {
  // Without a host the action is dropped silently.
  if (env.host) env.host->announce_action(action_type, payload);
}
