/*
 * Feeds tables of ability qualifier strings to AbilityText and compares the phrase that comes
 * back. The tests hand a table and a pointer to one of its text methods to expect_all, which
 * builds the object on a null pointer, so the result doesn't depend on a loaded language. The
 * tables mix complete qualifiers with broken ones, and broken input is expected to give an empty
 * string, not an error.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/data/ability_text.h"

// The qualifier languages with the built-in English fallbacks (no locale tables installed).
namespace {

class AbilityQualifierTest : public ::testing::Test {};

struct TextCase {
  std::string input;
  std::string expected;
};

// Takes a member pointer, so one loop serves the methods with this signature; the name must come
// separately in what, because a failure message can't get it from the pointer.
void expect_all(const std::vector<TextCase>& cases, std::string (AbilityText::*fn)(const std::string&) const,
                const char* what) {
  const AbilityText untranslated(nullptr);
  for (const TextCase& c : cases) EXPECT_EQ((untranslated.*fn)(c.input), c.expected) << what << "('" << c.input << "')";
}

}  // namespace

TEST_F(AbilityQualifierTest, ConditionPhrases) {
  // An incomplete condition such as "streak" or "streak:  " gives an empty string, while a
  // complete one without a text comes back untouched, even with its leading space. Limits give
  // nothing here because limit_text handles them.
  expect_all(
      {
          {"stealth_strike", "Out of Invisibility"},
          {" stealth_strike:1 ", "Out of Invisibility"},
          // Without a text for the kind, the condition shows as written.
          {"streak:3", "streak:3"},
          {" squad:2", " squad:2"},
          {"ally_alive:tag:defender", "ally_alive:tag:defender"},
          {"", ""},
          {"streak", ""},
          {"streak:  ", ""},
          {":3", ""},
          {"limit:1:round", ""},
          {"limit:2:combat:volley", ""},
      },
      &AbilityText::condition_text, "condition_text");
}

TEST_F(AbilityQualifierTest, UseLimitPhrases) {
  // A limit needs a numeric count and a scope after it, so "limit:x:round" and "limit:2" are
  // rejected.
  expect_all(
      {
          {"limit:1:round", "limit:1:round"},
          {"LIMIT:2:Combat:volley", "LIMIT:2:Combat:volley"},
          {"limit:x:round", ""},
          {"limit:2", ""},
          {"streak:3", ""},
          {"", ""},
      },
      &AbilityText::limit_text, "limit_text");
}

TEST_F(AbilityQualifierTest, FilterPhrases) {
  // Terms are split at commas and trimmed, and unknown ones drop out. When no term is left, the
  // "(only: ...)" wrapper goes too.
  expect_all(
      {
          {"ally, tag:defender", "(only: your creatures, «Defender»)"},
          {"enemy,adjacent", "(only: enemy creatures, next to it)"},
          {"tag:long_distance", "(only: «Ranged»)"},
          {"faction:undeads", "(only: undeads)"},
          {"card:Card_Imp", "(only: «card_imp»)"},
          // Texts the tables lack show their keys.
          {"!tag:poison", "(only: ability.filter.no_tag)"},
          {"!card:card_imp", "(only: ability.filter.not_card)"},
          {"max_tier:2", "(only: ability.filter.max_tier)"},
          {"wounded, !ally, wobble", ""},
          {" , ,", ""},
          {"", ""},
      },
      &AbilityText::filter_text, "filter_text");
  EXPECT_EQ(AbilityText(nullptr).filter_names("ally,wobble,enemy"),
            (std::vector<std::string>{"your creatures", "enemy creatures"}));
}

TEST_F(AbilityQualifierTest, PerCountPhrases) {
  // A count of zero or one that isn't a number becomes 1, and a cap of zero means no cap:
  // "fallen:x:0" reads "for every 1" with no "at most".
  expect_all(
      {
          {"", ""},
          {" Elements ", "for each different element on your board"},
          {"keywords", "for each different keyword on your board"},
          {"ally", "for each other creature of yours"},
          {"fusion_shared", "ability.per.fusion_shared"},
          {"own_elements", "ability.per.own_elements"},
          {"fallen:3:2", "for every 3 of your fallen creatures, at most 2 times"},
          {"fallen:0", "for every 1 of your fallen creatures"},
          {"fallen:x:0", "for every 1 of your fallen creatures"},
          {"blood:4", "for every 4 blood your hero spilled"},
          {"heart:2:5", "for every 2 Heart charges, at most 5 times"},
          {"cards:card_a + card_b++", "for each other one of them on your board: card_a, card_b"},
          {"adjacent", ""},
          {"adjacent:", "for each neighbour"},
          {"adjacent:wounded", "for each neighbour"},
          {"adjacent:tag:lifesteal", "for each neighbour with Vampirism"},
          {"adjacent:faction:humans", "for each humans neighbour"},
          {"gold:5", "for every 5 gold you have"},
          {"gold:0:3", "for every 1 gold you have, at most 3 times"},
          {"faction:evolphs", "for each other evolphs creature you have"},
          {"tag:ranged", "for each other creature of yours with Ranged"},
          {"card:card_imp", "for each other card_imp you have"},
          {"moons", ""},
      },
      &AbilityText::per_text, "per_text");
}
