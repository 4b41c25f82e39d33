// The effect catalogue and the resolvers from combat facts.
#include <gtest/gtest.h>

#include <set>

#include "screens/vfx/vfx_defaults.h"
#include "screens/vfx/vfx_recipe.h"

namespace {
// Builds the record a card carries for its own effect. The position key is written only when
// given, so a call with a path alone reaches the fallback: authored("assets/vfx/library/x")
// resolves to TARGET.
Dict authored(const std::string& path, const std::string& position = "") {
  Dict d = Dict::object();
  d["path"] = path;
  if (!position.empty()) d["position"] = position;
  return d;
}
}  // namespace

TEST(VfxDefaults, CatalogueHasDistinctIdsEachWithARecipe) {
  std::set<std::string> ids;
  for (const auto& e : VFXDefaults::catalogue()) {
    // insert reports false in second when the id is already in the set, so a duplicate is named
    // here and not just seen as a wrong size below.
    EXPECT_TRUE(ids.insert(e.id).second) << e.id;
    EXPECT_TRUE(VFXRecipe::table().count(e.id)) << e.id;
    const std::string pos = e.position;
    EXPECT_TRUE(pos == "TARGET" || pos == "TRAVEL") << e.id;
  }
  // Pinned on purpose: adding or removing a catalogue entry means changing this number, and the
  // recipe table must change with it, as 38 ids go with 39 recipes.
  EXPECT_EQ(ids.size(), 38u);
  // The table holds the catalogue plus the one recipe only a scene names.
  EXPECT_EQ(VFXRecipe::table().size(), ids.size() + 1);
  EXPECT_TRUE(VFXRecipe::table().count(VFXRecipe::EXTRA_RECIPE));
}

// library_path trims first and then adds the folder, and a blank name gives an empty path, not the
// bare folder. Authored records are read by the same blank rule.
TEST(VfxDefaults, LibraryPathsAndAuthoredRecords) {
  EXPECT_EQ(VFXDefaults::library_path(""), "");
  EXPECT_EQ(VFXDefaults::library_path("   "), "");
  EXPECT_EQ(VFXDefaults::library_path("  hit_slash "), "assets/vfx/library/hit_slash");
  EXPECT_EQ(VFXDefaults::library_path("hit_slash"), VFXDefaults::library_path(" hit_slash"));

  // An authored effect is known by its path alone, so its id stays empty, and its position comes
  // back in capitals whatever case was stored.
  ResolvedEffect a = VFXDefaults::authored_or_empty(authored("assets/vfx/library/necrarch_blobs", "travel"));
  EXPECT_EQ(a.id, "");
  EXPECT_EQ(a.path, "assets/vfx/library/necrarch_blobs");
  EXPECT_EQ(a.position, "TRAVEL");
  EXPECT_EQ(VFXDefaults::authored_or_empty(authored("assets/vfx/library/x")).position, "TARGET");
  // "None" as the editor stores it, and malformed records, are no override.
  EXPECT_TRUE(VFXDefaults::authored_or_empty(authored("", "TARGET")).empty());
  // A path of spaces counts as no path, which lets the strike and ability resolvers fall back to
  // their own rules for such a record.
  EXPECT_TRUE(VFXDefaults::authored_or_empty(authored("   ")).empty());
  Dict numeric = Dict::object();
  // A path that is a number is refused, not turned into the text "5".
  numeric["path"] = 5;
  EXPECT_TRUE(VFXDefaults::authored_or_empty(numeric).empty());
  EXPECT_TRUE(VFXDefaults::authored_or_empty(Dict::array()).empty());
  EXPECT_TRUE(VFXDefaults::authored_or_empty(Dict("text")).empty());
  // Empty effects stay empty through to_dict, so a reader can test the dictionary itself; a
  // resolved effect has its position in it.
  EXPECT_TRUE(ResolvedEffect{}.to_dict().empty());
  EXPECT_EQ(VFXDefaults::resolve_death().to_dict()["position"], "TARGET");
}

// The first rule that matches wins: the card's own effect, then cleave, then the ranged keywords,
// then the damage. Keywords are trimmed and compared without case.
TEST(VfxDefaults, StrikeRulesInOrder) {
  struct Case {
    std::vector<std::string> keywords;
    Dict own;
    int damage;
    std::string id, position;
  };
  // Damage 7 and 8 sit on either side of the step from hit_slash to hit_heavy. The long_distance
  // row has damage 9, so it also proves that a keyword beats a heavy hit.
  const std::vector<Case> cases = {
      {{"Cleave", "ranged"}, Dict(), 1, "cleave_arc", "TARGET"},  // cleave first, any case
      {{"long_distance"}, Dict(), 9, "projectile_arrow", "TRAVEL"},
      {{" RANGED "}, Dict(), 0, "projectile_arrow", "TRAVEL"},
      {{"poison"}, authored("", "TARGET"), 8, "hit_heavy", "TARGET"},  // blank authored effect: defaults
      {{}, authored("  "), 7, "hit_slash", "TARGET"},
      {{}, Dict(), 0, "hit_slash", "TARGET"},
  };
  for (const Case& c : cases) {
    ResolvedEffect r = VFXDefaults::resolve_strike(c.keywords, c.own, c.damage);
    EXPECT_EQ(r.id, c.id) << c.id;
    EXPECT_EQ(r.position, c.position) << c.id;
    EXPECT_EQ(r.path, VFXDefaults::library_path(c.id));
  }
  // Both the cleave keyword and the damage of 9 would choose a library effect here; the authored
  // one must beat them, seen by the empty id and the TRAVEL position.
  ResolvedEffect own = VFXDefaults::resolve_strike({"cleave"}, authored("assets/vfx/library/necrarch_blobs", "travel"), 9);
  EXPECT_EQ(own.id, "");
  EXPECT_EQ(own.position, "TRAVEL");
}

TEST(VfxDefaults, DamageStatsAndStatuses) {
  // Kinds match without case. The rows with an empty id are kinds that resolve to no effect, among
  // them "attack" and the blank kind.
  const std::vector<std::pair<std::string, std::string>> damage = {
      {"retaliation", "hit_slash"}, {"Cleave", "cleave_arc"}, {"splash", "hit_heavy"},
      {"POISON", "poison_splash"},  {"ability", "spell_bolt"}, {"attack", ""},
      {"overflow", ""},             {"", ""},                  {"fatigue", ""},
  };
  for (const auto& [kind, id] : damage) {
    EXPECT_EQ(VFXDefaults::resolve_damage(kind, 12).id, id) << kind;
    EXPECT_EQ(VFXDefaults::resolve_damage(kind, 0).id, id) << kind;  // the amount does not matter
  }
  EXPECT_EQ(VFXDefaults::resolve_damage("ability").position, "TRAVEL");

  // One rising value is enough for buff_up, whatever the other does: (-2, 1) sums to -1 and still
  // counts as a gain. debuff_down needs a loss with no gain beside it, and (0, 0) ends in buff_up.
  EXPECT_EQ(VFXDefaults::resolve_stats_change(2, -1).id, "buff_up");
  EXPECT_EQ(VFXDefaults::resolve_stats_change(-2, 1).id, "buff_up");
  EXPECT_EQ(VFXDefaults::resolve_stats_change(0, -3).id, "debuff_down");
  EXPECT_EQ(VFXDefaults::resolve_stats_change(-1, 0).id, "debuff_down");
  EXPECT_EQ(VFXDefaults::resolve_stats_change(0, 0).id, "buff_up");

  // Status names are trimmed and matched without case, and several share one effect. A blank name
  // gives buff_up, not an empty result.
  const std::vector<std::pair<std::string, std::string>> statuses = {
      {"drowned", "drown_splash"},  {"Invisible", "stealth_veil"}, {"defender", "shield_up"},
      {"carapace", "shield_up"},    {"poison", "poison_splash"},   {"poisoned", "poison_splash"},
      {"infected", "poison_splash"}, {"madness", "debuff_down"},   {"frozen", "debuff_down"},
      {" stunned ", "debuff_down"}, {"swift", "buff_up"},          {"", "buff_up"},
  };
  for (const auto& [status, id] : statuses) EXPECT_EQ(VFXDefaults::resolve_status(status).id, id) << status;

  // These resolvers take no arguments, so id and position are checked together as one string. Only
  // vampirism travels; the others play on the target.
  const std::vector<std::pair<ResolvedEffect, std::string>> fixed = {
      {VFXDefaults::resolve_vampirism(), "vampire_drain TRAVEL"}, {VFXDefaults::resolve_heal(), "heal_glow TARGET"},
      {VFXDefaults::resolve_poison_applied(), "poison_splash TARGET"},
      {VFXDefaults::resolve_carapace_break(), "carapace_break TARGET"},
      {VFXDefaults::resolve_death(), "death_burst TARGET"},      {VFXDefaults::resolve_summon(), "summon_portal TARGET"},
      {VFXDefaults::resolve_gold(), "gold_coins TARGET"},
  };
  for (const auto& [r, want] : fixed) EXPECT_EQ(r.id + " " + r.position, want);
}

// The order under test is status, effect, keywords, the card's elements, faction, and last
// spell_bolt. Moving a rule changes which bolt flies when a row fits two of them.
TEST(VfxDefaults, ProjectileRulesInOrder) {
  struct Case {
    std::string effect, status;
    std::vector<std::string> keywords;
    std::string faction, card, id;
  };
  // Many rows fit more than one rule. SACRIFICE_AOE with humans gives shadow_bolt although the
  // faction alone would give radiant_bolt, and card_7002 gives lightning_bolt although its faction
  // elementals alone gives prismatic_bolt.
  const std::vector<Case> cases = {
      {"HEAL", "poison", {}, "", "", "poison_bolt"},  // status before effect
      {"heal", "drowned", {}, "", "", "water_bolt"},
      {"HEAL", "", {}, "", "", "heal_bolt"},
      {"heal_hero_max_hp", "", {"ranged"}, "", "", "heal_bolt"},
      {"APPLY_STATUS", "", {}, "undeads", "", "buff_bolt"},
      {"", "defender", {}, "", "", "buff_bolt"},
      {"SACRIFICE_AOE", "", {}, "humans", "", "shadow_bolt"},
      {"GRAFT_STRUCK", "", {}, "", "", "heal_bolt"},
      {"OVERFLOW_STRIKE", "", {}, "", "", "fire_bolt"},
      {"DEAL_DAMAGE", "", {"Poison", "ranged"}, "humans", "", "poison_bolt"},
      {"DEAL_DAMAGE", "", {"ranged"}, "humans", "card_7001", "projectile_arrow"},  // keywords before elements
      {"DEAL_DAMAGE", "", {}, "humans", "card_49035004", "prismatic_bolt"},       // fire + water
      {"DEAL_DAMAGE", "", {}, "elementals", "card_7002", "lightning_bolt"},       // air
      {"DEAL_DAMAGE", "", {}, "", "card_7006", "frost_bolt"},
      {"DEAL_DAMAGE", "", {}, "", "card_7008", "shadow_bolt"},
      {"DEAL_DAMAGE", "", {}, "Demons", "", "fire_bolt"},
      {"DEAL_DAMAGE", "", {}, "underwater", "", "water_bolt"},
      {"DEAL_DAMAGE", "", {}, "humans", "card_not_elemental", "radiant_bolt"},
      {"DEAL_DAMAGE", "", {}, "elves", "", "nature_bolt"},
      {"DEAL_DAMAGE", "", {}, "dwarves", "", "lightning_bolt"},
      {"DEAL_DAMAGE", "", {}, "elementals", "", "prismatic_bolt"},
      {"DEAL_DAMAGE", "", {}, "neutral", "", "spell_bolt"},
  };
  for (const Case& c : cases) {
    ResolvedEffect r = VFXDefaults::resolve_projectile(c.effect, c.status, c.keywords, c.faction, c.card);
    EXPECT_EQ(r.id, c.id) << c.effect << "/" << c.status << "/" << c.faction << "/" << c.card;
    EXPECT_EQ(r.position, "TRAVEL");
  }
  // Asked on its own, the element rule answers with an empty effect for a blank or non-elemental
  // card. In the table above the same non-elemental card ends with the faction's radiant_bolt.
  EXPECT_TRUE(VFXDefaults::resolve_essence_projectile("").empty());
  EXPECT_TRUE(VFXDefaults::resolve_essence_projectile("card_not_elemental").empty());
  EXPECT_EQ(VFXDefaults::resolve_essence_projectile("card_7003").id, "nature_bolt");
  EXPECT_EQ(VFXDefaults::resolve_essence_projectile("card_7007").id, "radiant_bolt");
}

// The second argument turns the default from the travelling bolt into the aura; a blank authored
// record leaves that choice as it is.
TEST(VfxDefaults, AbilityEffects) {
  EXPECT_EQ(VFXDefaults::resolve_ability_fx().id + VFXDefaults::resolve_ability_fx().position, "spell_boltTRAVEL");
  EXPECT_EQ(VFXDefaults::resolve_ability_fx(Dict(), true).id, "spell_aura");
  EXPECT_EQ(VFXDefaults::resolve_ability_fx(authored("", "TARGET"), true).id, "spell_aura");
  // The authored effect wins even with the aura asked for. Its position is trimmed and put in
  // capitals, and it may be something other than TARGET or TRAVEL.
  ResolvedEffect own = VFXDefaults::resolve_ability_fx(authored("assets/vfx/library/frost", " center "), true);
  EXPECT_EQ(own.path, "assets/vfx/library/frost");
  EXPECT_EQ(own.position, "CENTER");
}
