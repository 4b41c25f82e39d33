// The rules files as the admin panel writes them: the deep merge keeps every
// key the form does not edit, the tavern cost rows, and the tournaments file
// keeping its key order and line ending.
#include <gtest/gtest.h>

#include "core/dict.h"
#include "screens/admin/admin_panel.h"
#include "screens/admin/admin_rules_tab.h"

namespace {

Dict parsed(const std::string& text) {
  Dict out;
  EXPECT_TRUE(parse_dict(text, out)) << text;
  return out;
}

TEST(AdminRulesFiles, MergeKeepsUneditedKeysAtEveryDepthAndReplacesArraysWhole) {
  struct Case {
    const char* existing;
    const char* edits;
    const char* merged;
  } cases[] = {
      {R"({"a": {"b": 1, "c": 2}, "d": [1, 2]})", R"({"a": {"b": 3}, "d": [5]})", R"({"a": {"b": 3, "c": 2}, "d": [5]})"},
      // The keys only the server or other services read survive a save.
      {R"({"fatigue_from_round": 25, "rating": {"qualifying_games": 5, "k": 40}, "timers": {"extra": 7}})",
       R"({"rating": {"k": 32}, "timers": {"buy_phase_sec": 45}, "starting_gold": 3})",
       R"({"fatigue_from_round": 25, "rating": {"qualifying_games": 5, "k": 32},
           "timers": {"extra": 7, "buy_phase_sec": 45}, "starting_gold": 3})"},
      // An object replaced by a plain value, and a plain value by an object.
      {R"({"royale": 1, "x": {"y": 1}})", R"({"royale": {"bot_mmr": 900}, "x": 2})", R"({"royale": {"bot_mmr": 900}, "x": 2})"},
      {R"({})", R"({"rank_tiers": [{"id": "bronze", "min_mmr": 0}]})", R"({"rank_tiers": [{"id": "bronze", "min_mmr": 0}]})"},
  };
  for (const Case& c : cases) {
    const Dict existing = parsed(c.existing), edits = parsed(c.edits);
    const Dict existing_before = existing, edits_before = edits;
    EXPECT_EQ(AdminRulesTab::merge_rules(existing, edits), parsed(c.merged)) << c.existing << " + " << c.edits;
    EXPECT_EQ(existing, existing_before);
    EXPECT_EQ(edits, edits_before);
  }
}

TEST(AdminRulesFiles, CostRowsShowEntriesTwoToSixAndSaveSixEntriesStartingWithZero) {
  struct Case {
    const char* stored;
    std::vector<int> rows;
  } cases[] = {
      {"[0, 4, 6]", {4, 6, 0, 0, 0}},
      {"[3, 1, 2, 3, 4, 5, 6, 7]", {1, 2, 3, 4, 5}},
      {"[0, 4.0, 6.4]", {4, 6, 0, 0, 0}},
      {"null", {5, 7, 9, 12, 15}},  // no list: the built-in costs
      {"[]", {0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const std::vector<int> rows = AdminRulesTab::_cost_rows_of(parsed(c.stored));
    EXPECT_EQ(rows, c.rows) << c.stored;
    const std::vector<int> saved = AdminRulesTab::_costs_of_rows(rows);
    ASSERT_EQ(saved.size(), 6u);
    EXPECT_EQ(saved[0], 0) << c.stored;  // a stored first entry of 3 is written back as 0
    EXPECT_EQ(std::vector<int>(saved.begin() + 1, saved.end()), c.rows);
  }
  EXPECT_EQ(AdminRulesTab::_costs_of_rows({0, 4, 6}), (std::vector<int>{0, 0, 4, 6, 0, 0}));
}

TEST(AdminRulesFiles, TournamentsTextKeepsKeyOrderPutsSpectatorsInPlaceOrLastAndEndsWithCrLf) {
  const std::string with = AdminRulesTab::tournaments_json_text(
      parsed(R"({"zeta": 1.0, "spectators": {"delay_sec": 30, "max_per_match": 20, "note": "x"}, "alpha": [2.0, 2.5]})"), 45,
      20);
  EXPECT_EQ(with,
            "{\n\t\"zeta\": 1,\n\t\"spectators\": {\n\t\t\"delay_sec\": 45,\n\t\t\"max_per_match\": 20\n\t},\n"
            "\t\"alpha\": [\n\t\t2,\n\t\t2.5\n\t]\n}\r\n");
  const std::string without = AdminRulesTab::tournaments_json_text(parsed(R"({"b": 1, "a": 2})"), 60, 50);
  EXPECT_EQ(without, "{\n\t\"b\": 1,\n\t\"a\": 2,\n\t\"spectators\": {\n\t\t\"delay_sec\": 60,\n\t\t\"max_per_match\": 50\n\t}\n}\r\n");
  // Out-of-range values are brought into range.
  const Dict clamped = parsed(AdminRulesTab::tournaments_json_text(parsed(R"({"a": 1})"), 900, 0));
  EXPECT_EQ(clamped["spectators"]["delay_sec"], 600);
  EXPECT_EQ(clamped["spectators"]["max_per_match"], 1);
}

}  // namespace
