// The registration table of the effect interpreter: every effect key with a
// branch, and the handler that carries it out. A new effect family adds its
// header and its rows here; nothing else in the interpreter changes.
#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "model/combat/combat_effects.h"
#include "model/combat/combat_effects_damage.h"
#include "model/combat/combat_effects_devour.h"
#include "model/combat/combat_effects_inherit.h"
#include "model/combat/combat_effects_mutations.h"
#include "model/combat/combat_effects_summons.h"

namespace {

// A marker acts where the rule it changes looks it up (CombatEffects::has_effect);
// running it changes nothing.
void passive_marker(CombatEngine&, CombatUnit&, const EffectRecord&) {}

using Row = std::pair<std::string_view, EffectHandler>;

constexpr std::array kPassiveMarkers = {
    std::string_view("ENTHRALL_VICTIM"),
    std::string_view("POISON_HEALS_HERO"),
    std::string_view("RETURN_FED"),
    std::string_view("REFORGE_ALLY"),
    std::string_view("DEVOUR_STRUCK"),
    std::string_view("SACRIFICE_STRUCK"),
    std::string_view("GRAFT_STRUCK"),
    std::string_view("DOUBLE_DAMAGE_VS_DEFENDERS"),
    std::string_view("AMBUSH"),
    std::string_view("OVERFLOW_STRIKE"),
    std::string_view("SCORCH_DEFENDERS"),
    std::string_view("POISON_ANY_HIT"),
    std::string_view("TEMPER_FROM_ENEMIES"),
    std::string_view("TEMPER_SELF_FROM_ENEMIES"),
    std::string_view("DOUBLE_BATTLE_START"),
    std::string_view("DOUBLE_TRIGGER"),
    std::string_view("DOUBLE_SUMMONS"),
    std::string_view("DOUBLE_LEGACY"),
    std::string_view("DOUBLE_STREAK"),
    std::string_view("DOUBLE_FALLEN"),
    std::string_view("DOUBLE_BLOOD"),
    std::string_view("FIRST_STRIKE_SWIFT"),
    std::string_view("ADJACENT_AURA"),
    std::string_view("VEIL_ALLIES"),
    std::string_view("KEEP_COMBAT_BUFFS"),
    std::string_view("FUSE_COPIES"),
    std::string_view("FUSE_ALLIES"),
    std::string_view("GRAFT_ALLIES"),
    std::string_view("SELL_VALUE"),
    std::string_view("DRAFT_MUTATIONS"),
};

std::vector<Row> acting_rows() {
  using namespace effect_handlers;
  return {
      // Stats, healing, statuses, damage, attacks.
      {"ADD_STATS", buff_stats},
      {"ADD_STATS_TO_ALLIES", buff_stats},
      {"BUFF_STATS", buff_stats},
      {"MODIFY_STAT", buff_stats},
      {"ADD_MAX_HP", add_max_hp},
      {"COMBAT_BUFF", effect_handlers::combat_buff},
      {"CHILL", chill},
      {"HEAL", heal},
      {"HEAL_HERO_MAX_HP", heal_hero_max_hp},
      {"APPLY_STATUS", apply_status},
      {"COMBAT_STATUS", combat_status},
      {"COMBAT_LOSE_STATUS", combat_lose_status},
      {"DEAL_DAMAGE", deal_damage},
      {"KILL", kill},
      {"ECHO_STRIKE", echo_strike},
      {"GRANT_ATTACK", grant_attack},
      {"ALLY_DEATH_HITS_HERO", ally_death_hits_hero},
      // Summons, squads, transformations, creatures, gold.
      {"SUMMON", summon},
      {"SPAWN_TOKEN", summon},
      {"JOIN_SQUAD", effect_handlers::join_squad},
      {"TRANSFORM", transform},
      {"TRANSFORM_INTO_VICTIM", transform_into_victim},
      {"ADD_CREATURES", add_creatures},
      {"ADD_GOLD", add_gold},
      {"GIVE_GOLD", add_gold},
      {"UPGRADE_DISCOUNT", upgrade_discount},
      // Devouring, sacrifice, hunger, growth, volleys.
      {"DEVOUR_ALLY", devour_ally},
      {"DEVOUR_SOUL", devour_soul},
      {"HALVE_OTHERS_HEALTH", halve_others_health},
      {"HASTEN_GROWTH", hasten_growth},
      {"VOLLEY", volley},
      // Inheritance, absorption, carapaces.
      {"INHERIT_STATS", inherit_stats},
      {"ABSORB_ALLY", absorb_ally},
      {"ABSORB_VICTIM", absorb_victim},
      {"RESTORE_CARAPACE", restore_carapace},
      // Mutations.
      {"MUTATE_SELF", mutate_self},
      {"MUTATE_ALLIES", mutate_allies},
  };
}

// Sorted once for lookups by key; the order of the rows above does not matter.
const std::vector<Row>& table() {
  static const std::vector<Row> kTable = [] {
    std::vector<Row> rows = acting_rows();
    for (std::string_view marker : kPassiveMarkers) rows.emplace_back(marker, passive_marker);
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.first < b.first; });
    return rows;
  }();
  return kTable;
}

}  // namespace

EffectHandler CombatEffects::handler_for(std::string_view effect_key) {
  const std::vector<Row>& rows = table();
  auto it = std::lower_bound(rows.begin(), rows.end(), effect_key,
                             [](const Row& row, std::string_view key) { return row.first < key; });
  return it != rows.end() && it->first == effect_key ? it->second : nullptr;
}

bool CombatEffects::is_passive_marker(std::string_view effect_key) {
  return std::find(kPassiveMarkers.begin(), kPassiveMarkers.end(), effect_key) != kPassiveMarkers.end();
}
