/*
 * Checks how card, ability and hero records interpret their own fields: matching tags and
 * keywords, choosing a name to show, validating a faction, and turning a dictionary into an
 * ability and back. Records are filled by hand or parsed from a Dict, then queried, often over a
 * table of cases. Tests of names take their texts from make_locale, or pass a null pointer to
 * reach the fallbacks that work without texts.
 */
#include <gtest/gtest.h>

#include "data_test_support.h"
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/data/ability_data.h"
#include "model/data/card_data.h"
#include "model/data/faction_database.h"
#include "model/data/hero_data.h"
#include "model/data/i18n_manager.h"

namespace {

// The settings file name carries the process id, so test processes running side by side don't
// share one file in the temp directory. The caller owns the manager and must keep it alive while
// using a pointer from get().
std::unique_ptr<I18nManager> make_locale(const std::string& lang) {
  return data_test::make_i18n(
      std::string(QUORVAL_FIXTURES) + "/cards/locale",
      (std::filesystem::temp_directory_path() / ("quorval_card_data_" + std::to_string(::getpid()) + ".cfg")).string(),
      SystemLocale{lang, lang});
}

// Fills the fields directly and bypasses from_dictionary, so an untrimmed " SELF " or a lower-case
// label reaches the keyword check as written. The check has to do its own trimming and case
// folding.
AbilityData ability(const std::string& effect, const std::string& target, const std::string& value) {
  AbilityData a;
  a.trigger_label = "ON_PLAY";
  a.effect_label = effect;
  a.target_type = target;
  a.string_value = value;
  return a;
}

class CardRecordTest : public ::testing::Test {
 protected:
};

}  // namespace

// ---- tags and keywords ----

TEST_F(CardRecordTest, TagsCompareTrimmedAndCaseFreeWithoutMappingSpellings) {
  CardData card;
  card.tags = {"long_distance", " Defender "};
  struct Case {
    std::string tag;
    bool expected;
  };
  // "ranged" is false although the card has "long_distance": has_tag compares only the text, while
  // is_ranged below accepts both spellings. A blank query matches nothing.
  const std::vector<Case> cases = {
      {"defender", true},      {"  DEFENDER ", true}, {"ranged", false},
      {"long_distance", true}, {"", false},           {"   ", false},
  };
  for (const auto& c : cases) EXPECT_EQ(card.has_tag(c.tag), c.expected) << "'" << c.tag << "'";
  EXPECT_TRUE(card.is_ranged());
  EXPECT_TRUE(card.has_keyword_status(" Long_Distance"));
  EXPECT_FALSE(card.has_keyword_status(""));
}

TEST_F(CardRecordTest, SelfTargetedApplyStatusCountsAsKeyword) {
  struct Case {
    std::string effect;
    std::string target;
    std::string value;
    bool ranged;
  };
  // An empty target counts as the card itself. The effect must be APPLY_STATUS, so COMBAT_STATUS
  // doesn't make a card ranged even when aimed at SELF.
  const std::vector<Case> cases = {
      {"APPLY_STATUS", "self", "Ranged", true},
      {"APPLY_STATUS", " SELF ", " ranged ", true},
      {"APPLY_STATUS", "", "ranged", true},
      {"apply_status", "SELF", "long_distance", true},
      {"APPLY_STATUS", "ALL_ALLIES", "Ranged", false},
      {"COMBAT_STATUS", "SELF", "ranged", false},
      {"APPLY_STATUS", "SELF", "swift", false},
  };
  for (const auto& c : cases) {
    CardData card;
    card.abilities.push_back(ability(c.effect, c.target, c.value));
    EXPECT_EQ(card.is_ranged(), c.ranged) << c.effect << " " << c.target << " " << c.value;
    // The keyword is worked out from the abilities when asked for; the tag list of a card built by
    // hand stays as it was.
    EXPECT_FALSE(card.has_tag("ranged"));
  }
}

TEST_F(CardRecordTest, KeywordStatusFromAbilityUsesOlderEffectWhenLabelIsEmpty) {
  CardData card;
  AbilityData a;
  a.effect = AbilityData::EffectType::APPLY_STATUS;  // no label: the member's name answers
  // No target is set either, so the default target must also count as the card itself.
  a.string_value = "Poison";
  card.abilities.push_back(a);
  EXPECT_TRUE(card.has_keyword_status("poison"));
  EXPECT_FALSE(card.has_keyword_status("swift"));
}

TEST_F(CardRecordTest, NormalizeTagAndInnateStatuses) {
  // Only the whole word is mapped: "  CLIEF " is trimmed, lowered and becomes "cleave", while
  // "cliefs" passes through unchanged.
  const std::vector<std::pair<std::string, std::string>> tags = {
      {"  CLIEF ", "cleave"}, {"Clief", "cleave"}, {"Poison", "poison"}, {" cleave", "cleave"}, {"", ""},
      {"cliefs", "cliefs"},
  };
  for (const auto& [raw, expected] : tags) EXPECT_EQ(CardData::normalize_tag(raw), expected) << raw;

  const std::vector<std::pair<std::string, bool>> innate = {
      {"ranged", true},
      {" Long_Distance ", true},
      {"defender", false},
      {"", false},
  };
  for (const auto& [status, expected] : innate) EXPECT_EQ(CardData::is_innate_status(status), expected) << status;
  // Pins the size of the keyword list, so adding or removing a keyword means changing this number
  // as well.
  EXPECT_EQ(CardData::UNIT_KEYWORDS.size(), 16u);
}

// ---- texts ----

TEST_F(CardRecordTest, DisplayNameFallsBackToCardNameThenId) {
  CardData nameless;
  nameless.id = "card_nameless";
  EXPECT_EQ(nameless.get_display_name(nullptr), "card_nameless");
  nameless.card_name = "Designer Name";
  EXPECT_EQ(nameless.get_display_name(nullptr), "Designer Name");
  EXPECT_EQ(nameless.get_lore_text(nullptr), "");
}

TEST_F(CardRecordTest, DisplayNameAndLoreComeFromTheLocaleChain) {
  // i18n owns the manager and texts only borrows it, so i18n has to stay in scope for the whole
  // test.
  auto i18n = make_locale("ru");
  const I18nManager* texts = i18n.get();
  CardData named;
  named.id = "card_named";
  named.card_name = "Designer Name";
  // A locale text wins over card_name, the reverse of heroes, where name_override wins over the
  // locale.
  EXPECT_EQ(named.get_display_name(texts), "Рыцарь");
  EXPECT_EQ(named.get_lore_text(texts), "Старый воин.");

  CardData english;  // only the English table names it: found through the fallback chain
  english.id = "card_english_only";
  english.card_name = "Designer Name";
  EXPECT_EQ(english.get_display_name(texts), "Only English");
  // Lore doesn't fall back to the card's name or id; without a text it is empty.
  EXPECT_EQ(english.get_lore_text(texts), "");

  CardData unnamed;
  unnamed.id = "card_unnamed";
  EXPECT_EQ(unnamed.get_display_name(texts), "card_unnamed");
}

TEST_F(CardRecordTest, FactionValidityFollowsTheGivenCatalogue) {
  CardData card;
  // With a null catalogue the built-in factions apply, compared trimmed and without regard to
  // case.
  const std::vector<std::pair<std::string, bool>> builtin = {
      {"Neutral", true}, {"humans", true}, {" Undeads ", true}, {"pirates", false}, {"", false},
  };
  for (const auto& [faction, expected] : builtin) {
    card.faction = faction;
    EXPECT_EQ(card.is_faction_valid(nullptr), expected) << "built-in: " << faction;
  }

  FactionDatabase custom;
  // A given catalogue replaces the built-in factions and doesn't extend them, so "humans" stops
  // being valid below.
  custom.set_factions({Dict{{"id", "pirates"}, {"selectable", true}}});
  const FactionDatabase* faction_db = &custom;
  card.faction = "pirates";
  EXPECT_TRUE(card.is_faction_valid(faction_db));
  card.faction = "humans";
  EXPECT_FALSE(card.is_faction_valid(faction_db));
}

// ---- abilities ----

TEST_F(CardRecordTest, AbilityReadsAliasesAndNormalisesCase) {
  Dict data = {{"effect", "apply_status"}, {"target_type", "all_allies"}, {"status", "poison"}};
  AbilityData a = AbilityData::from_dictionary(data);
  EXPECT_EQ(a.get_effect_label(), "APPLY_STATUS");
  EXPECT_EQ(a.effect, AbilityData::EffectType::APPLY_STATUS);
  EXPECT_EQ(a.string_value, "poison");
  // The value was read from "target_type" but is written under "target": whichever alias came in,
  // readers of the result need just one key.
  EXPECT_EQ(a.to_effect_dictionary()["target"], "ALL_ALLIES");

  struct Case {
    Dict data;
    int value;
    std::string string_value;
    std::string target;
  };
  // "value" beats "effect_value" and "string_value" beats "status", but a blank string_value gives
  // way to the status. Numbers in text are read, 2.9 is cut to 2, and unreadable text gives 0. The
  // target is only trimmed here, so " enemy " becomes "enemy"; upper case is applied when
  // to_effect_dictionary writes it.
  const std::vector<Case> cases = {
      {{{"value", 2}, {"effect_value", 5}}, 2, "", "SELF"},
      {{{"effect_value", 5}}, 5, "", "SELF"},
      {{{"value", "7"}}, 7, "", "SELF"},
      {{{"value", 2.9}}, 2, "", "SELF"},
      {{{"value", "lots"}}, 0, "", "SELF"},
      {{{"string_value", "  "}, {"status", " Swift "}}, 0, "Swift", "SELF"},
      {{{"string_value", "card_a"}, {"status", "swift"}}, 0, "card_a", "SELF"},
      {{{"target", " enemy "}, {"target_type", "SELF"}}, 0, "", "enemy"},
      {{{"target", Dict::array()}}, 0, "", "SELF"},
  };
  for (const auto& c : cases) {
    AbilityData parsed = AbilityData::from_dictionary(c.data);
    EXPECT_EQ(parsed.effect_value, c.value) << c.data.dump();
    EXPECT_EQ(parsed.string_value, c.string_value) << c.data.dump();
    EXPECT_EQ(parsed.target_type, c.target) << c.data.dump();
  }
}

TEST_F(CardRecordTest, AbilityWithoutLabelsActsAsAttackDamage) {
  AbilityData a = AbilityData::from_dictionary(Dict::object());
  EXPECT_EQ(a.trigger, AbilityData::TriggerType::ON_ATTACK);
  EXPECT_EQ(a.effect, AbilityData::EffectType::DEAL_DAMAGE);
  EXPECT_EQ(a.get_trigger_label(), "ON_ATTACK");
  EXPECT_EQ(a.get_effect_label(), "DEAL_DAMAGE");
  EXPECT_EQ(a.target_type, "SELF");

  // Setting the enum members directly leaves the labels empty, so the getters must derive the
  // label from the member.
  AbilityData built;
  built.trigger = AbilityData::TriggerType::ON_PLAY;
  built.effect = AbilityData::EffectType::SPAWN_TOKEN;
  EXPECT_EQ(built.get_trigger_label(), "ON_PLAY");
  EXPECT_EQ(built.get_effect_label(), "SPAWN_TOKEN");
}

TEST_F(CardRecordTest, TriggerLabelsMapToOlderMembersButStayAsWritten) {
  using T = AbilityData::TriggerType;
  struct Case {
    std::string label;
    std::string expected_label;
    T member;
  };
  // The label is trimmed, upper-cased and kept, while the member is the closest older value.
  // "ON_ALLY_FUSED" has no older counterpart and lands on ON_ATTACK, the same member as an empty
  // label, so code that must tell them apart has to read the label.
  const std::vector<Case> cases = {
      {"on_battle_start", "ON_BATTLE_START", T::ON_COMBAT_START},
      {"ON_COMBAT_START", "ON_COMBAT_START", T::ON_COMBAT_START},
      {"ON_STORE_START", "ON_STORE_START", T::ON_BUY_PHASE_START},
      {"on_buy_start", "ON_BUY_START", T::ON_BUY_PHASE_START},
      {"ON_PHASE_END", "ON_PHASE_END", T::ON_BUY_PHASE_END},
      {"ON_STORE_END", "ON_STORE_END", T::ON_BUY_PHASE_END},
      {" on_death ", "ON_DEATH", T::ON_DEATH},
      {"ON_HERO_ABILITY", "ON_HERO_ABILITY", T::ON_HERO_ABILITY},
      {"ON_ALLY_FUSED", "ON_ALLY_FUSED", T::ON_ATTACK},
      {"", "ON_ATTACK", T::ON_ATTACK},
  };
  for (const auto& c : cases) {
    AbilityData a = AbilityData::from_dictionary(Dict{{"trigger", c.label}});
    EXPECT_EQ(a.get_trigger_label(), c.expected_label) << c.label;
    EXPECT_EQ(a.trigger, c.member) << c.label;
  }
}

TEST_F(CardRecordTest, EffectLabelsMapToOlderMembersButStayAsWritten) {
  using E = AbilityData::EffectType;
  struct Case {
    std::string label;
    std::string expected_label;
    E member;
  };
  // Several labels share one member: SUMMON, TRANSFORM and SPAWN_TOKEN all give E::SPAWN_TOKEN,
  // and the unmapped JOIN_SQUAD falls to DEAL_DAMAGE. Going back from member to label would lose
  // the difference, hence the check that the label survives.
  const std::vector<Case> cases = {
      {"kill", "KILL", E::DEAL_DAMAGE},
      {"DEAL_DAMAGE", "DEAL_DAMAGE", E::DEAL_DAMAGE},
      {"ADD_MAX_HP", "ADD_MAX_HP", E::HEAL},
      {"heal", "HEAL", E::HEAL},
      {"ADD_GOLD", "ADD_GOLD", E::GIVE_GOLD},
      {"GIVE_GOLD", "GIVE_GOLD", E::GIVE_GOLD},
      {"MODIFY_STAT", "MODIFY_STAT", E::BUFF_STATS},
      {"add_stats", "ADD_STATS", E::BUFF_STATS},
      {"ADD_STATS_TO_ALLIES", "ADD_STATS_TO_ALLIES", E::BUFF_STATS},
      {"SUMMON", "SUMMON", E::SPAWN_TOKEN},
      {"TRANSFORM", "TRANSFORM", E::SPAWN_TOKEN},
      {"SPAWN_TOKEN", "SPAWN_TOKEN", E::SPAWN_TOKEN},
      {" apply_status ", "APPLY_STATUS", E::APPLY_STATUS},
      {"JOIN_SQUAD", "JOIN_SQUAD", E::DEAL_DAMAGE},
      {"", "DEAL_DAMAGE", E::DEAL_DAMAGE},
  };
  for (const auto& c : cases) {
    AbilityData a = AbilityData::from_dictionary(Dict{{"effect", c.label}});
    EXPECT_EQ(a.effect, c.member) << c.label;
    EXPECT_EQ(a.get_effect_label(), c.expected_label) << c.label;
  }
}

TEST_F(CardRecordTest, EffectDictionaryHasFixedKeysAndOwnsItsVfx) {
  Dict data = {{"trigger", "on_play"},
               {"effect", "summon"},
               {"value", 3},
               {"string_value", "card_x"},
               {"target", "random_ally"},
               {"filter", " ally "},
               {"recipient_filter", "tag:machine"},
               {"per", "allies"},
               {"condition", "limit:1:round"},
               {"vfx", {{"path", "fx/boom"}, {"position", "TARGET"}}}};
  AbilityData a = AbilityData::from_dictionary(data);
  Dict d = a.to_effect_dictionary();
  // Collects the keys in iteration order, so the comparison fixes their order as well as their
  // names.
  std::vector<std::string> keys;
  for (const auto& [k, v] : d.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"trigger", "effect", "value", "string_value", "target", "filter",
                                            "recipient_filter", "per", "condition", "vfx"}));
  EXPECT_EQ(d["trigger"], "ON_PLAY");
  EXPECT_EQ(d["effect"], "SUMMON");
  EXPECT_EQ(d["value"], 3);
  EXPECT_EQ(d["target"], "RANDOM_ALLY");
  EXPECT_EQ(d["filter"], "ally");
  EXPECT_EQ(d["condition"], "limit:1:round");

  // The exported dictionary must hold its own copy of vfx. If it shared the data, this edit would
  // change the ability and each later export.
  d["vfx"]["path"] = "changed";
  EXPECT_EQ(a.vfx["path"], "fx/boom");
  EXPECT_EQ(a.to_effect_dictionary()["vfx"]["path"], "fx/boom");

  // Values of the wrong type become empty ones of the right type, so a reader can index vfx
  // without checking it first.
  AbilityData no_vfx = AbilityData::from_dictionary(Dict{{"vfx", "not an object"}, {"filter", Dict::object()}});
  EXPECT_TRUE(no_vfx.to_effect_dictionary()["vfx"].is_object());
  EXPECT_TRUE(no_vfx.to_effect_dictionary()["vfx"].empty());
  EXPECT_EQ(no_vfx.filter, "");
}

// ---- heroes ----

TEST_F(CardRecordTest, HeroNameOverrideBeatsLocaleAndIdIsTheLastFallback) {
  HeroData hero;
  hero.id = "hero_named";
  // Without texts or an override only the id is left. The full order is override, then locale,
  // then id.
  EXPECT_EQ(hero.get_display_name(nullptr), "hero_named");

  auto i18n = make_locale("en");
  const I18nManager* texts = i18n.get();
  EXPECT_EQ(hero.hero_name(texts), "Sir Named");
  hero.name_override = "Story Character";
  EXPECT_EQ(hero.get_display_name(texts), "Story Character");

  HeroData unnamed;
  unnamed.id = "hero_unnamed";
  EXPECT_EQ(unnamed.hero_name(texts), "hero_unnamed");
}
