// The rule-text scan finds what a player must never see, the same finds the
// earlier pattern set gave, and stays a plain pass on a very long text.
#include <gtest/gtest.h>

#include <random>
#include <regex>

#include "rule_text_check.h"

namespace {

// The pattern set the scan replaces, kept here as the reference for short texts.
std::vector<std::string> reference_flaws(const std::string& text) {
  static const std::vector<std::regex> patterns = {
      std::regex(R"(\b(ability|card|keyword|faction|hero|skill)\.[A-Za-z0-9_]+(\.[A-Za-z0-9_]+)*)"),
      std::regex(R"(\b[A-Z][A-Z0-9_]{3,}\b)"),
      std::regex(R"(\b[a-z_]+:[A-Za-z0-9_])"),
      std::regex(R"(\b(new_)?card_[A-Za-z0-9_]+)"),
      std::regex(R"(\{[A-Za-z_][A-Za-z0-9_]*\})"),
      std::regex(R"(\|)"),
  };
  std::vector<std::string> out;
  std::string rest = text;
  for (const std::regex& pattern : patterns) {
    const std::string scanned = rest;
    for (auto it = std::sregex_iterator(scanned.begin(), scanned.end(), pattern); it != std::sregex_iterator(); ++it) {
      const std::string found = it->str();
      rest.replace(static_cast<size_t>(it->position()), found.size(), found.size(), ' ');
      if (std::find(out.begin(), out.end(), found) == out.end()) out.push_back(found);
    }
  }
  return out;
}

TEST(RuleTextFlaws, FindsEachKindOnceAndMatchesTheReference) {
  struct Case {
    std::string text;
    std::vector<std::string> flaws;
  };
  const std::vector<Case> cases = {
      {"Deals 3 damage to a random enemy.", {}},
      {"Shows ability.effect.HEAL and card.card_x.name.", {"ability.effect.HEAL", "card.card_x.name"}},
      {"On ON_PLAY: gain PASSIVE, not ABC or ONE1x.", {"ON_PLAY", "PASSIVE"}},
      {"Needs streak:4 and limit:x:round.", {"streak:4", "limit:x"}},
      {"Summons card_7001 or new_card_dragon; cards_x stays.", {"card_7001", "new_card_dragon"}},
      {"Gain {value} gold, not {1x} or { v}.", {"{value}"}},
      {"Gains 1 creature|creatures.", {"|"}},
      {"Карта card_abc и ON_DEATH: {n}|", {"ON_DEATH", "card_abc", "{n}", "|"}},
      {"hero.x.name then hero.x.name again, ab.card.y", {"hero.x.name", "card.y"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RuleTextCheck::flaws(c.text), c.flaws) << c.text;
    EXPECT_EQ(RuleTextCheck::flaws(c.text), reference_flaws(c.text)) << c.text;
  }
  // Random texts over the characters the patterns care about.
  const std::string alphabet = "abcdrtABCDON_P.:|{}0123 \xd0\x9a";
  std::mt19937 rng(11);
  for (int n = 0; n < 2000; ++n) {
    std::string text;
    const int length = static_cast<int>(rng() % 40);
    for (int i = 0; i < length; ++i) text += alphabet[rng() % alphabet.size()];
    for (const char* piece : {"card_", "ability.", "hero.", "new_card_", "ON_"})
      if (rng() % 4 == 0) text.insert(rng() % (text.size() + 1), piece);
    ASSERT_EQ(RuleTextCheck::flaws(text), reference_flaws(text)) << text;
  }
}

TEST(RuleTextFlaws, AVeryLongTextIsScannedWithoutRecursion) {
  // Fifty thousand characters once overflowed the stack inside the pattern engine.
  const std::string key(50000, 'A');
  EXPECT_EQ(RuleTextCheck::flaws(key), std::vector<std::string>{key});
  const std::string words = std::string(50000, 'x') + " card_" + std::string(50000, 'y');
  EXPECT_EQ(RuleTextCheck::flaws(words), std::vector<std::string>{"card_" + std::string(50000, 'y')});
  EXPECT_EQ(RuleTextCheck::flaws(std::string(50000, '|')), std::vector<std::string>{"|"});
}

}  // namespace
